/*
 * Runs a service handler on a worker thread per request and turns its reply into the Response a
 * network transport would give. Send fixes the deadline and starts the worker, which calls the
 * handler, judges the result and runs the completion. The mutex guards the stop flag and the
 * worker list.
 */
#include "platform/web/InProcessTransport.h"

#include <utility>

#include "platform/core/Diagnostics.h"
#include "platform/web/TransportWorkers.h"

namespace platform::web {

InProcessTransport::InProcessTransport(Handler handler, std::function<int64_t()> clockMs)
    : m_handler(std::move(handler)), m_clockMs(std::move(clockMs)) {}

InProcessTransport::~InProcessTransport() {
    Stop();
}

void InProcessTransport::Send(Request request, Completion done) {
    std::lock_guard lock(m_mutex);
    if (m_stopped) return;
    detail::ReapFinished(m_workers);
    Worker& worker = m_workers.emplace_back();
    // The deadline is taken here, when the request is sent, whichever clock tells it.
    CallContext context;
    // On the caller's clock, a request sent at 1000 with a time-out of 250 expires once the clock
    // reads 1250. The real-time deadline then keeps its maximum, so it has no say.
    if (m_clockMs) {
        const int64_t deadlineMs = m_clockMs() + request.timeout.count();
        context.expired = [clock = m_clockMs, deadlineMs] { return clock() >= deadlineMs; };
    } else {
        context.deadline = std::chrono::steady_clock::now() + request.timeout;
    }
    worker.thread = std::jthread([this, &worker, context = std::move(context), request = std::move(request),
                                  done = std::move(done)](std::stop_token stop) mutable {
        context.stop = stop;
        Response response;
        try {
            ServiceCall call{request.method, PathOfUrl(request.url), request.form};
            ServiceReply reply = m_handler ? m_handler(call, context) : ServiceReply{.refuse = true};
            // The order matters: a handler whose wait is cut short may answer with a refusal, and
            // that must be reported as a stop or a time-out, not as a refused connection.
            if (stop.stop_requested()) {
                response.error = "stopped";
            } else if (context.Expired()) {
                response.error = "timed out";
            } else if (reply.refuse) {
                response.error = "connection refused";
            } else {
                response.status = reply.status;
                response.body = std::move(reply.body);
                response.ok = reply.status >= 200 && reply.status < 300;
                if (!response.ok) response.error = "HTTP status " + std::to_string(reply.status);
            }
        } catch (...) {
            Diagnostics::ReportSwallowed("web in-process transport");
            // The whole response is replaced, since the exception may have left it half filled.
            response = Response{false, 500, {}, "service failed"};
        }
        if (!stop.stop_requested()) {
            try {
                if (done) done(response);
            } catch (...) {
                Diagnostics::ReportSwallowed("web completion");
            }
        }
        // Marking the worker is its last step under the mutex, so ReapFinished can join it while
        // holding that mutex.
        std::lock_guard lock(m_mutex);
        worker.finished = true;
    });
}

void InProcessTransport::Stop() {
    detail::StopWorkers(m_mutex, m_stopped, m_workers, [](Worker&) {});
}

}  // namespace platform::web
