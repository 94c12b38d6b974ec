#pragma once
// What a web service answers, apart from how the request reached it: one call (method, path, form
// fields) in, one reply (status, body) out. The in-process transport calls a handler directly; the
// HTTP server serves the same handler on loopback.

#include <chrono>
#include <functional>
#include <stop_token>
#include <string>
#include <vector>

#include "platform/web/WebClient.h"

namespace platform::web {

struct ServiceCall {
    Method method = Method::Get;
    // The address' path without its leading "/" and without a query ("token/auth.php").
    std::string path;
    // The form fields of a POST, in the order they came.
    std::vector<FormField> form;
};

struct ServiceReply {
    int status = 200;
    std::string body;
    // The connection is dropped without an answer (the caller sees a failed connection).
    bool refuse = false;
};

// How long a handler may take: it gives up waiting (a slow or a held answer) once `stop` is requested
// or the caller's time-out has passed; the caller then reports the request as failed.
struct CallContext {
    std::stop_token stop;
    std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max();
    // When set, the time-out on the caller's own clock (a simulated one): true once it has passed. A
    // handler that waits looks at it at least every millisecond.
    std::function<bool()> expired;

    bool Expired() const { return std::chrono::steady_clock::now() > deadline || (expired && expired()); }
};

using Handler = std::function<ServiceReply(const ServiceCall&, const CallContext&)>;

// The path part of a full address: what follows "scheme://host[:port]/", without a query or a
// fragment. Empty when the address has no scheme and host.
std::string PathOfUrl(const std::string& url);

}  // namespace platform::web
