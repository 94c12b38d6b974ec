#include "platform/web/InProcessTransport.h"

#include <utility>

#include "platform/core/Diagnostics.h"

namespace platform::web {

InProcessTransport::InProcessTransport(Handler handler) : m_handler(std::move(handler)) {}

InProcessTransport::~InProcessTransport() {
    Stop();
}

void InProcessTransport::Send(Request request, Completion done) {
    std::lock_guard lock(m_mutex);
    if (m_stopped) return;
    Reap();
    Worker& worker = m_workers.emplace_back();
    worker.thread = std::jthread(
        [this, &worker, request = std::move(request), done = std::move(done)](std::stop_token stop) {
            const auto deadline = std::chrono::steady_clock::now() + request.timeout;
            Response response;
            try {
                ServiceCall call{request.method, PathOfUrl(request.url), request.form};
                ServiceReply reply =
                    m_handler ? m_handler(call, CallContext{stop, deadline}) : ServiceReply{.refuse = true};
                if (stop.stop_requested()) {
                    response.error = "stopped";
                } else if (std::chrono::steady_clock::now() > deadline) {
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
                response = Response{false, 500, {}, "service failed"};
            }
            if (!stop.stop_requested()) {
                try {
                    if (done) done(response);
                } catch (...) {
                    Diagnostics::ReportSwallowed("web completion");
                }
            }
            std::lock_guard lock(m_mutex);
            worker.finished = true;
        });
}

void InProcessTransport::Stop() {
    std::list<Worker> workers;
    {
        std::lock_guard lock(m_mutex);
        m_stopped = true;
        for (Worker& w : m_workers) w.thread.request_stop();
    }
    // Joined outside the lock: a worker takes it once more as it ends.
    for (Worker& w : m_workers) {
        if (w.thread.joinable() && w.thread.get_id() != std::this_thread::get_id()) w.thread.join();
    }
    std::lock_guard lock(m_mutex);
    m_workers.clear();
}

void InProcessTransport::Reap() {
    for (auto it = m_workers.begin(); it != m_workers.end();) {
        if (it->finished) {
            if (it->thread.joinable()) it->thread.join();
            it = m_workers.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace platform::web
