#pragma once
// The current Player's connection to the cloud backend: the Backend it shares with every other Player
// on the same data folder, and its own Client (auth, database and storage, one signed-in user). The
// database, storage and sign-in controllers reach the backend only through here.
//
// The app makes one Backend per data folder; AppInstance (app/AppInstance.h) attaches each Player to it
// before the scene loads, and detaches it when the app ends.
// Detach before the Player ends: it waits for the Client's worker, so no completion is still on its way
// while the Player takes down its scene and statics. Main thread.

#include <cstdint>
#include <memory>

#include "platform/cloud/Backend.h"
#include "platform/cloud/Client.h"

class VORN_CloudConnection {
public:
    VORN_CloudConnection() = delete;

    // Makes the current Player's Client on the backend (a Client made before is detached first).
    static void Attach(std::shared_ptr<platform::cloud::Backend> backend,
                       platform::cloud::ClientOptions options = {});
    // Ends the current Player's Client: requests still queued run without their callbacks.
    static void Detach();

    // Null while not attached (or without a current Player).
    static platform::cloud::Client* CurrentClient();
    static std::shared_ptr<platform::cloud::Backend> CurrentBackend();
    // Counts the Attach calls of the current Player: work that waits for answers of an earlier Client
    // (whose callbacks were dropped) can tell that it never hears from it.
    static uint64_t CurrentGeneration();
};
