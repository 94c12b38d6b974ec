#pragma once
// A transport over HTTP and HTTPS (cpp-httplib): one worker thread and one connection per request,
// the request's time-out as the connection, read and write time-out. HTTPS validates the server's
// certificate against the system's trusted roots; a build without OpenSSL fails https requests.
// Stop (or destruction) cuts the connections under way and joins the workers.

#include <list>
#include <mutex>
#include <thread>

#include "platform/web/WebClient.h"

namespace httplib {
class Client;
}

namespace platform::web {

class HttpTransport : public ITransport {
public:
    HttpTransport();
    ~HttpTransport() override;

    void Send(Request request, Completion done) override;
    void Stop() override;

private:
    struct Worker {
        std::jthread thread;
        httplib::Client* client = nullptr;  // while connected; under m_mutex
        bool finished = false;
    };
    void Run(Worker& worker, const Request& request, const Completion& done, std::stop_token stop);

    std::mutex m_mutex;
    bool m_stopped = false;
    std::list<Worker> m_workers;
};

}  // namespace platform::web
