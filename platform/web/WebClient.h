#pragma once
// Web requests: a GET or a form POST to a full address, with a time-out, sent through a transport that
// completes on a worker thread (never inside the sending call).
//
//     platform::web::WebClient client(std::make_unique<platform::web::HttpTransport>());
//     client.Post("https://host/token/auth.php", {{"n", "0"}, {"m", "..."}},
//                 [](const platform::web::Response& r) { ... });   // on a worker thread
//
// The web layer knows nothing of Players: whoever sends hands each completion to its own main thread.
// WebClient::Stop() ends the transport: once it returns, no callback runs (one already running is
// waited for) and no worker thread is left. Requests still under way then end without their callbacks.

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform::web {

enum class Method { Get, Post };

const char* MethodName(Method method);

struct FormField {
    std::string name;
    std::string value;
    bool operator==(const FormField&) const = default;
};

struct Request {
    Method method = Method::Get;
    // The full address: scheme, host, optional port, path ("https://host/token/auth.php").
    std::string url;
    // POST only: sent URL-encoded (application/x-www-form-urlencoded) in this order.
    std::vector<FormField> form;
    // Connection and read time-out; zero or less: the client's default (WebOptions::timeout).
    std::chrono::milliseconds timeout{0};
};

struct Response {
    // Connected, an answer with a 2xx status, and its body received.
    bool ok = false;
    // The HTTP status; 0 when no answer came (refused, unreachable, timed out, stopped).
    int status = 0;
    std::string body;
    // Why the request failed; empty when ok.
    std::string error;
};

using Completion = std::function<void(const Response&)>;

// Sends requests. Send completes each request exactly once, on a worker thread of the transport, and
// never inside Send itself; after Stop() returns, no completion runs and no worker is left. The request's
// timeout is set (the client fills the default in). Thread-safe.
class ITransport {
public:
    virtual ~ITransport() = default;
    virtual void Send(Request request, Completion done) = 0;
    // Ends every request under way without its completion and joins the workers. Idempotent.
    virtual void Stop() = 0;
};

struct WebOptions {
    // The time-out of a request that names none.
    std::chrono::milliseconds timeout = std::chrono::seconds(15);
};

class WebClient {
public:
    explicit WebClient(std::unique_ptr<ITransport> transport, WebOptions options = {});
    // Stop().
    ~WebClient();
    WebClient(const WebClient&) = delete;
    WebClient& operator=(const WebClient&) = delete;

    // Sends one request; `done` runs once on a worker thread. False (and `done` never runs) after
    // Stop(). Any thread, a callback of this client included.
    bool Send(Request request, Completion done);
    bool Get(std::string url, Completion done);
    bool Post(std::string url, std::vector<FormField> form, Completion done);

    // Ends the transport: afterwards no callback runs and no worker is left; one running while Stop is
    // called is waited for. Idempotent. Not from inside a callback of this client.
    void Stop();
    bool Stopped() const;

    // Requests sent and not yet completed (their callbacks not yet returned).
    size_t InFlight() const;
    const WebOptions& Options() const { return m_options; }

private:
    struct State;
    WebOptions m_options;
    std::shared_ptr<State> m_state;
    std::unique_ptr<ITransport> m_transport;
};

}  // namespace platform::web
