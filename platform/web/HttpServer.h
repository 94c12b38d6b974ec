#pragma once
// Serves a service handler (ServiceHandler.h) over HTTP on 127.0.0.1, on a thread of its own; tests
// ask for a free port (0). A refused call is answered by closing the connection before the body.
// Stop releases the handler's waits (its stop signal), stops listening and joins the threads.

#include <memory>
#include <stop_token>
#include <string>
#include <thread>

#include "platform/web/ServiceHandler.h"

namespace httplib {
class Server;
}

namespace platform::web {

class HttpServer {
public:
    explicit HttpServer(Handler handler);
    // Stop().
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Binds 127.0.0.1:port (0: a free port) and starts serving; returns the port. Throws
    // std::runtime_error when the port cannot be bound or the server is already started.
    int Start(int port = 0);
    // Idempotent.
    void Stop();

    bool Running() const;
    int Port() const { return m_port; }
    // "http://127.0.0.1:{port}/".
    std::string BaseAddress() const;

private:
    Handler m_handler;
    std::unique_ptr<httplib::Server> m_server;
    std::stop_source m_stop;
    std::thread m_thread;
    int m_port = 0;
};

}  // namespace platform::web
