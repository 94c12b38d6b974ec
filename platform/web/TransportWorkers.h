#pragma once
// Internal: the worker threads of a transport, one per request. A worker marks itself finished under
// the transport's mutex as it ends; finished ones are joined when the next request is sent, and Stop
// asks every worker to stop and joins them all.

#include <list>
#include <mutex>
#include <thread>

namespace platform::web::detail {

// Worker: a struct with `std::jthread thread` and `bool finished`. Called under the transport's mutex.
template <class Worker>
void ReapFinished(std::list<Worker>& workers) {
    for (auto it = workers.begin(); it != workers.end();) {
        if (it->finished) {
            if (it->thread.joinable()) it->thread.join();
            it = workers.erase(it);
        } else {
            ++it;
        }
    }
}

// Marks the transport stopped, asks each worker to stop (cut(worker) may cut its connection too) and
// joins them outside the lock, since a worker takes the mutex once more as it ends.
template <class Worker, class Cut>
void StopWorkers(std::mutex& mutex, bool& stopped, std::list<Worker>& workers, Cut cut) {
    {
        std::lock_guard lock(mutex);
        stopped = true;
        for (Worker& w : workers) {
            w.thread.request_stop();
            cut(w);
        }
    }
    for (Worker& w : workers)
        if (w.thread.joinable() && w.thread.get_id() != std::this_thread::get_id()) w.thread.join();
    std::lock_guard lock(mutex);
    workers.clear();
}

}  // namespace platform::web::detail
