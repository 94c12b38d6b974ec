/*
 * Runs jobs on one thread, fed by a queue under a mutex. Post fills the queue directly, while Hold
 * parks jobs that ReleaseHeld later moves into it. Run takes one job at a time and signals m_idle
 * when the queue is empty, which is what Flush waits for.
 */
#include "platform/sdk/SdkWorker.h"

#include "platform/core/Diagnostics.h"
#include "platform/runtime/Player.h"

namespace platform::sdk::detail {

SdkWorker::SdkWorker() : m_thread([this] { Run(); }) {}

SdkWorker::~SdkWorker() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        m_held.clear();
    }
    m_wake.notify_all();
    if (m_thread.joinable()) m_thread.join();
}

void SdkWorker::Post(std::function<void()> job) {
    {
        std::lock_guard lock(m_mutex);
        // Once stopping, new jobs are dropped, including those a completion posts during shutdown.
        if (m_stopping) return;
        // Current() is read here, on the calling thread, because the job itself runs on another.
        m_jobs.push_back({platform::Player::Current(), std::move(job)});
    }
    m_wake.notify_one();
}

void SdkWorker::Hold(std::function<void()> job) {
    std::lock_guard lock(m_mutex);
    if (m_stopping) return;
    m_held.push_back({platform::Player::Current(), std::move(job)});
}

void SdkWorker::ReleaseHeld() {
    {
        std::lock_guard lock(m_mutex);
        for (auto& j : m_held) m_jobs.push_back(std::move(j));
        m_held.clear();
    }
    m_wake.notify_one();
}

int SdkWorker::HeldCount() const {
    std::lock_guard lock(m_mutex);
    return static_cast<int>(m_held.size());
}

void SdkWorker::Flush() {
    std::unique_lock lock(m_mutex);
    // m_busy covers the job already taken off the queue. Held jobs are not waited for.
    m_idle.wait(lock, [this] { return m_jobs.empty() && !m_busy; });
}

void SdkWorker::Run() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
        if (m_jobs.empty()) {
            // Stops only once the queue is drained.
            if (m_stopping) break;
            continue;
        }
        Job job = std::move(m_jobs.front());
        m_jobs.pop_front();
        m_busy = true;
        lock.unlock();
        {
            platform::PlayerScope scope(job.issuer);
            try {
                job.fn();
            } catch (...) {
                // A failing completion is the app's fault; the SDK goes on answering.
                platform::Diagnostics::ReportSwallowed("sdk callback");
            }
        }
        // Frees the job's captures outside the lock and before Flush can return.
        job.fn = nullptr;
        lock.lock();
        m_busy = false;
        if (m_jobs.empty()) m_idle.notify_all();
    }
    m_busy = false;
    m_idle.notify_all();
}

}  // namespace platform::sdk::detail
