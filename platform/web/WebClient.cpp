/*
 * Passes requests to a transport and wraps each completion so that it runs under the client's gate
 * and is dropped after Stop. The gate, the stop flag and the count of requests under way live in a
 * shared State, which the wrapped completions keep alive. As they share one gate, the callbacks of
 * a client run one at a time.
 */
#include "platform/web/WebClient.h"

#include <atomic>
#include <mutex>
#include <utility>

#include "platform/web/ServiceHandler.h"

namespace platform::web {

const char* MethodName(Method method) {
    return method == Method::Post ? "POST" : "GET";
}

std::string PathOfUrl(const std::string& url) {
    const size_t scheme = url.find("://");
    if (scheme == std::string::npos || scheme == 0) return {};
    const size_t hostStart = scheme + 3;
    size_t pathStart = url.find('/', hostStart);
    if (pathStart == hostStart) return {};
    std::string path = pathStart == std::string::npos ? std::string() : url.substr(pathStart + 1);
    const size_t cut = path.find_first_of("?#");
    if (cut != std::string::npos) path.resize(cut);
    return path;
}

struct WebClient::State {
    std::recursive_mutex gate;  // held while a callback runs (which may send again), and by Stop
    bool stopped = false;
    std::atomic<size_t> inFlight{0};
};

WebClient::WebClient(std::unique_ptr<ITransport> transport, WebOptions options)
    : m_options(options), m_state(std::make_shared<State>()), m_transport(std::move(transport)) {
    if (m_options.timeout.count() <= 0) m_options.timeout = WebOptions{}.timeout;
}

WebClient::~WebClient() {
    Stop();
}

bool WebClient::Send(Request request, Completion done) {
    if (!m_transport) return false;
    {
        std::lock_guard lock(m_state->gate);
        if (m_state->stopped) return false;
        // Counted before the transport gets the request, because the completion may run on a
        // worker before the transport's Send returns.
        ++m_state->inFlight;
    }
    if (request.timeout.count() <= 0) request.timeout = m_options.timeout;
    std::shared_ptr<State> state = m_state;
    m_transport->Send(std::move(request), [state, done = std::move(done)](const Response& response) {
        std::lock_guard lock(state->gate);
        // Stop has already set the count to zero, so a late completion must not lower it: the
        // unsigned count would wrap.
        if (state->stopped) return;
        if (done) done(response);
        --state->inFlight;
    });
    return true;
}

bool WebClient::Get(std::string url, Completion done) {
    // The empty last field is a zero time-out, which Send replaces with the client's default.
    return Send(Request{Method::Get, std::move(url), {}, {}}, std::move(done));
}

bool WebClient::Post(std::string url, std::vector<FormField> form, Completion done) {
    return Send(Request{Method::Post, std::move(url), std::move(form), {}}, std::move(done));
}

void WebClient::Stop() {
    {
        std::lock_guard lock(m_state->gate);
        if (m_state->stopped) return;
        m_state->stopped = true;
        m_state->inFlight = 0;
    }
    // Called without the gate: the transport joins its workers, and one that is about to run a
    // completion needs the gate to finish.
    if (m_transport) m_transport->Stop();
}

bool WebClient::Stopped() const {
    std::lock_guard lock(m_state->gate);
    return m_state->stopped;
}

size_t WebClient::InFlight() const {
    return m_state->inFlight.load();
}

}  // namespace platform::web
