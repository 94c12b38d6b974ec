/*
 * One thread drains the job deque: m_mutex guards the deque and both flags, m_wake signals work or
 * a stop, and m_idle signals Flush() that nothing is queued or running.
 */
#include "platform/cloud/WorkQueue.h"

#include "platform/core/Diagnostics.h"

namespace platform::cloud::detail {

// m_thread is declared last, so the mutex, conditions and flags exist before Run() touches them.
WorkQueue::WorkQueue() : m_thread([this] { Run(); }) {}

WorkQueue::~WorkQueue() {
    Stop();
}

bool WorkQueue::Post(std::function<void()> job) {
    {
        std::lock_guard lock(m_mutex);
        if (m_stopping) return false;
        m_jobs.push_back(std::move(job));
    }
    m_wake.notify_one();
    return true;
}

void WorkQueue::Flush() {
    std::unique_lock lock(m_mutex);
    m_idle.wait(lock, [this] { return m_jobs.empty() && !m_busy; });
}

void WorkQueue::Stop() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    // A job may call Stop() too; a thread cannot join itself, so the worker only sets the flag.
    if (m_thread.joinable() && !OnWorker()) m_thread.join();
}

void WorkQueue::Run() {
    std::unique_lock lock(m_mutex);
    while (true) {
        m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
        if (m_jobs.empty()) break;  // stopping, and nothing left to run
        auto job = std::move(m_jobs.front());
        m_jobs.pop_front();
        m_busy = true;
        // Unlocked so that a job can Post() more; m_busy keeps Flush() waiting meanwhile.
        lock.unlock();
        try {
            job();
        } catch (...) {
            // A failing job must not end the worker; what it dropped is a fault all the same.
            Diagnostics::ReportSwallowed("cloud worker");
        }
        lock.lock();
        m_busy = false;
        if (m_jobs.empty()) m_idle.notify_all();
    }
    m_idle.notify_all();
}

}  // namespace platform::cloud::detail
