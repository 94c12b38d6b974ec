/*
 * Stores the client in the statics of the current Player, so each Player sees its own connection.
 * Detach and CurrentClient accept a missing Player, while Attach goes through the current statics
 * directly.
 */
#include "rooms/VORN_RealtimeConnection.h"

#include "platform/runtime/Player.h"

namespace {

struct Connection {
    platform::realtime::Client* client = nullptr;
};

}  // namespace

void VORN_RealtimeConnection::Attach(platform::realtime::Client* client) {
    platform::CurrentStatics<Connection>().client = client;
}

void VORN_RealtimeConnection::Detach() {
    if (platform::Player* p = platform::Player::Current()) p->Statics<Connection>().client = nullptr;
}

platform::realtime::Client* VORN_RealtimeConnection::CurrentClient() {
    platform::Player* p = platform::Player::Current();
    return p ? p->Statics<Connection>().client : nullptr;
}
