/*
 * Keeps one Connection in the statics of each Player and looks it up through the current Player on
 * every call. Attach fills it, Detach empties it, and the getters answer null or 0 when there is
 * no current Player.
 */
#include "account/VORN_CloudConnection.h"

#include "platform/runtime/Player.h"

namespace {

struct Connection {
    std::shared_ptr<platform::cloud::Backend> backend;
    std::unique_ptr<platform::cloud::Client> client;  // after backend: ends first
    uint64_t generation = 0;
};

Connection* CurrentConnection() {
    platform::Player* p = platform::Player::Current();
    return p ? &p->Statics<Connection>() : nullptr;
}

}  // namespace

void VORN_CloudConnection::Attach(std::shared_ptr<platform::cloud::Backend> backend,
                                  platform::cloud::ClientOptions options) {
    Connection& c = platform::CurrentStatics<Connection>();
    // The old client refers to the old backend, so it ends before that backend is released. The
    // count rises even for a null backend: the first Attach gives 1, and 0 means never attached.
    c.client.reset();
    ++c.generation;
    c.backend = std::move(backend);
    if (c.backend) c.client = std::make_unique<platform::cloud::Client>(*c.backend, std::move(options));
}

void VORN_CloudConnection::Detach() {
    if (Connection* c = CurrentConnection()) {
        // Client before backend, as in Attach. The generation stays as it is.
        c->client.reset();
        c->backend.reset();
    }
}

platform::cloud::Client* VORN_CloudConnection::CurrentClient() {
    Connection* c = CurrentConnection();
    return c ? c->client.get() : nullptr;
}

std::shared_ptr<platform::cloud::Backend> VORN_CloudConnection::CurrentBackend() {
    Connection* c = CurrentConnection();
    return c ? c->backend : nullptr;
}

uint64_t VORN_CloudConnection::CurrentGeneration() {
    Connection* c = CurrentConnection();
    return c ? c->generation : 0;
}
