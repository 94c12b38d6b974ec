#pragma once
// The current Player's connection to the realtime room service: the Client that AppInstance
// (app/AppInstance.h) makes for each Player and registers as its dispatcher. Room components (the
// event handler, the round state) reach it only through here. Not owned: the app attaches it before
// the scene loads and detaches it when the app ends. Main thread.

namespace platform::realtime {
class Client;
}  // namespace platform::realtime

class VORN_RealtimeConnection {
public:
    VORN_RealtimeConnection() = delete;

    static void Attach(platform::realtime::Client* client);
    static void Detach();
    // Null while not attached (or without a current Player).
    static platform::realtime::Client* CurrentClient();
};
