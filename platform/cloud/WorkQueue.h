#pragma once
// Internal: one worker thread that runs posted jobs one at a time, in the order they were posted.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace platform::cloud::detail {

class WorkQueue {
public:
    WorkQueue();
    // Stop().
    ~WorkQueue();
    WorkQueue(const WorkQueue&) = delete;
    WorkQueue& operator=(const WorkQueue&) = delete;

    // False when the job was dropped (posted after Stop()). A job that throws is reported as a
    // swallowed fault (platform/core/Diagnostics.h) and skipped; the worker goes on.
    bool Post(std::function<void()> job);
    // Waits until every job posted before the call has run. Not from the worker itself.
    void Flush();
    // Runs the jobs still queued, then ends the worker. Idempotent.
    void Stop();
    bool OnWorker() const { return std::this_thread::get_id() == m_thread.get_id(); }

private:
    void Run();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<std::function<void()>> m_jobs;
    bool m_stopping = false;
    bool m_busy = false;
    std::thread m_thread;
};

}  // namespace platform::cloud::detail
