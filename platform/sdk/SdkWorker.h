#pragma once
// Internal: the worker thread a stand-in completes on. Jobs run one at a time in the order posted,
// each with the Player that issued it current; held jobs wait until released; a job that throws is
// reported as a swallowed fault and the worker goes on.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {
class Player;
}

namespace platform::sdk::detail {

class SdkWorker {
public:
    SdkWorker();
    // Runs the jobs still queued (not the held ones), then ends the worker.
    ~SdkWorker();
    SdkWorker(const SdkWorker&) = delete;
    SdkWorker& operator=(const SdkWorker&) = delete;

    // Runs job on the worker with the calling thread's Player current.
    void Post(std::function<void()> job);
    // Keeps job (with the calling thread's Player) until ReleaseHeld.
    void Hold(std::function<void()> job);
    // Posts every held job, oldest first.
    void ReleaseHeld();
    int HeldCount() const;
    // Waits until every job posted before the call has run. Not from the worker itself.
    void Flush();

private:
    struct Job {
        platform::Player* issuer = nullptr;
        std::function<void()> fn;
    };
    void Run();

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<Job> m_jobs;
    std::vector<Job> m_held;
    bool m_stopping = false;
    bool m_busy = false;
    std::thread m_thread;
};

}  // namespace platform::sdk::detail
