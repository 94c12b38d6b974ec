/*
 * Sends each web request from a thread of its own through a cpp-httplib client and hands the
 * outcome to the request's completion. Send adds a worker to the list, and Run does the exchange
 * there, turning failures and standard exceptions into a Response. One mutex guards the stop flag,
 * the worker list and the client pointers, through which Stop cuts an exchange that is blocked on
 * the network.
 */
#include "platform/web/HttpTransport.h"

#include <httplib.h>

#include <utility>

#include "platform/core/Diagnostics.h"
#include "platform/web/TransportWorkers.h"
#include "platform/web/WebCodec.h"

namespace platform::web {

namespace {

// "scheme://host[:port]" and the rest ("/path?query"), or none.
std::optional<std::pair<std::string, std::string>> SplitUrl(const std::string& url) {
    const size_t scheme = url.find("://");
    if (scheme == std::string::npos) return std::nullopt;
    const std::string name = url.substr(0, scheme);
    if (name != "http" && name != "https") return std::nullopt;
    const size_t pathStart = url.find('/', scheme + 3);
    if (pathStart == scheme + 3) return std::nullopt;
    if (pathStart == std::string::npos) return std::make_pair(url, std::string("/"));
    return std::make_pair(url.substr(0, pathStart), url.substr(pathStart));
}

}  // namespace

HttpTransport::HttpTransport() = default;

HttpTransport::~HttpTransport() {
    Stop();
}

void HttpTransport::Send(Request request, Completion done) {
    std::lock_guard lock(m_mutex);
    if (m_stopped) return;
    detail::ReapFinished(m_workers);
    Worker& worker = m_workers.emplace_back();
    // The lock is held until the thread is stored in the worker. A request that ends at once must
    // wait for the mutex to mark itself finished, so ReapFinished cannot meet a finished worker
    // without its thread.
    worker.thread = std::jthread(
        [this, &worker, request = std::move(request), done = std::move(done)](std::stop_token stop) {
            Run(worker, request, done, stop);
            std::lock_guard lock(m_mutex);
            worker.finished = true;
        });
}

void HttpTransport::Run(Worker& worker, const Request& request, const Completion& done,
                        std::stop_token stop) {
    Response response;
    try {
        auto parts = SplitUrl(request.url);
        if (!parts) {
            response.error = "bad address";
        } else {
#ifndef CPPHTTPLIB_OPENSSL_SUPPORT
            if (parts->first.starts_with("https:")) throw std::runtime_error("https is not in this build");
#endif
            httplib::Client client(parts->first);
#ifdef CPPHTTPLIB_OPENSSL_SUPPORT
            client.enable_server_certificate_verification(true);
#endif
            client.set_connection_timeout(request.timeout);
            client.set_read_timeout(request.timeout);
            client.set_write_timeout(request.timeout);
            client.set_keep_alive(false);
            {
                std::lock_guard lock(m_mutex);
                // Stop requests the stop and reads the client pointer under this same mutex. So
                // either the stop is seen here, or the pointer is set in time for Stop to cut the
                // connection.
                if (stop.stop_requested()) return;
                worker.client = &client;
            }
            httplib::Result result =
                request.method == Method::Post
                    ? client.Post(parts->second.c_str(), detail::FormEncode(request.form),
                                  "application/x-www-form-urlencoded")
                    : client.Get(parts->second.c_str());
            {
                std::lock_guard lock(m_mutex);
                worker.client = nullptr;
            }
            if (!result) {
                response.error = httplib::to_string(result.error());
            } else {
                response.status = result->status;
                response.body = std::move(result->body);
                // An answer such as 404 keeps its status and body beside the error text; a failed
                // exchange leaves the status at 0.
                response.ok = result->status >= 200 && result->status < 300;
                if (!response.ok) response.error = "HTTP status " + std::to_string(result->status);
            }
        }
    } catch (const std::exception& e) {
        response = Response{false, 0, {}, e.what()};
    }
    // A connection cut by Stop comes back as an ordinary error, which must not reach the
    // completion.
    if (stop.stop_requested()) return;
    try {
        if (done) done(response);
    } catch (...) {
        Diagnostics::ReportSwallowed("web completion");
    }
}

void HttpTransport::Stop() {
    detail::StopWorkers(m_mutex, m_stopped, m_workers, [](Worker& w) {
        if (w.client) w.client->stop();
    });
}

}  // namespace platform::web
