#pragma once
// A transport that hands each request straight to a service handler (ServiceHandler.h) on a worker
// thread of its own, as if it had crossed the network: the completion never runs inside Send. The
// handler is given the request's deadline (in real time, or on a clock of the caller's) and a stop
// signal; an answer that comes after the deadline
// is reported as a time-out, a refused call as a failed connection.

#include <cstdint>
#include <functional>
#include <list>
#include <mutex>
#include <thread>

#include "platform/web/ServiceHandler.h"
#include "platform/web/WebClient.h"

namespace platform::web {

class InProcessTransport : public ITransport {
public:
    // clockMs: when set, time-outs are told on this clock (milliseconds; a simulated clock that tests
    // move), not in real time.
    explicit InProcessTransport(Handler handler, std::function<int64_t()> clockMs = {});
    ~InProcessTransport() override;

    void Send(Request request, Completion done) override;
    void Stop() override;

private:
    Handler m_handler;
    std::function<int64_t()> m_clockMs;
    std::mutex m_mutex;
    bool m_stopped = false;
    struct Worker {
        std::jthread thread;
        bool finished = false;
    };
    std::list<Worker> m_workers;
};

}  // namespace platform::web
