/*
 * Serves HTTP on the loopback address from a background thread, passing requests to the handler as
 * a ServiceCall and sending its ServiceReply back as the response. Start binds and then launches
 * the thread, Stop ends it, and both take a non-null m_server as the mark of a started server.
 */
#include "platform/web/HttpServer.h"

#include <httplib.h>

#include <chrono>
#include <stdexcept>
#include <utility>

#include "platform/core/Diagnostics.h"
#include "platform/web/WebCodec.h"

namespace platform::web {

HttpServer::HttpServer(Handler handler) : m_handler(std::move(handler)) {}

HttpServer::~HttpServer() {
    Stop();
}

int HttpServer::Start(int port) {
    if (m_server) throw std::runtime_error("web server already started");
    m_stop = std::stop_source();  // a server started again after Stop lets its calls wait again
    auto server = std::make_unique<httplib::Server>();
    auto serve = [this](Method method) {
        return [this, method](const httplib::Request& req, httplib::Response& res) {
            ServiceCall call;
            call.method = method;
            // The handler sees "/a/b" as "a/b".
            call.path = req.path.starts_with("/") ? req.path.substr(1) : req.path;
            if (method == Method::Post) {
                auto form = detail::FormDecode(req.body);
                if (!form) {
                    res.status = 400;
                    res.set_content("malformed form", "text/plain");
                    return;
                }
                call.form = std::move(*form);
            }
            ServiceReply reply;
            try {
                // Without a handler the reply is a refusal. The token lets a waiting call notice
                // Stop.
                reply =
                    m_handler ? m_handler(call, CallContext{m_stop.get_token()}) : ServiceReply{0, {}, true};
            } catch (...) {
                Diagnostics::ReportSwallowed("web server");
                reply = ServiceReply{500, "service failed", false};
            }
            if (reply.refuse) {
                // Promise a body and end the connection before it: the caller sees a failed read.
                res.set_content_provider(1, "text/plain",
                                         [](size_t, size_t, httplib::DataSink&) { return false; });
                return;
            }
            res.status = reply.status;
            // Tested before the body is moved away. Only a leading brace counts as JSON; an array
            // or an empty body goes out as plain text.
            const bool json = !reply.body.empty() && reply.body.front() == '{';
            res.set_content(std::move(reply.body), json ? "application/json" : "text/plain");
        };
    };
    server->Get(R"(/.*)", serve(Method::Get));
    server->Post(R"(/.*)", serve(Method::Post));
    // Binding happens on the caller's thread, so a failure throws before m_server is set and Start
    // can be tried again. Port 0 takes a free port, which Start returns.
    const int bound = port == 0 ? server->bind_to_any_port("127.0.0.1")
                                : (server->bind_to_port("127.0.0.1", port) ? port : -1);
    if (bound <= 0) throw std::runtime_error("web server: cannot bind 127.0.0.1:" + std::to_string(port));
    m_port = bound;
    m_server = std::move(server);
    m_thread = std::thread([s = m_server.get()] { s->listen_after_bind(); });
    // Stop only takes once the server runs.
    while (!m_server->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return m_port;
}

void HttpServer::Stop() {
    if (!m_server) return;
    // The order matters: the stop request comes first so that waiting calls can return, then the
    // server stops and the thread is joined. Only then is the server freed, since the thread uses
    // a raw pointer to it.
    m_stop.request_stop();
    m_server->stop();
    if (m_thread.joinable()) m_thread.join();
    m_server.reset();
}

bool HttpServer::Running() const {
    return m_server && m_server->is_running();
}

std::string HttpServer::BaseAddress() const {
    return "http://127.0.0.1:" + std::to_string(m_port) + "/";
}

}  // namespace platform::web
