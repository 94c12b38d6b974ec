#pragma once
// The current Player's connection to the maker's web service: its WebClient (platform/web) and the
// service settings every request needs, the base address and the service game code. The web-service
// client reaches the service only through here.
//
// Settings: the "web" member of assets/config/services.json (VORN_WebSettings::Load):
//     "web": {"base_address": "https://host/", "game_code": "vorn", "timeout_seconds": 15}
// A request's address is the base address followed directly by the operation's path.
//
// AppInstance (app/AppInstance.h) attaches each Player before its scene loads and detaches it before
// the Player ends: Detach stops the client, so no completion is still on its way while the Player
// takes down its scene. Completions arrive on the transport's worker threads; the caller hands them
// to the main thread (Loom). Main thread.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/web/WebClient.h"

struct VORN_WebSettings {
    // Ends with "/".
    std::string baseAddress = "https://service.vorn.example/";
    // Names this game at the service (and its game-configuration file).
    std::string gameCode = "vorn";
    int timeoutSeconds = 15;

    // assets/config/services.json of the source tree.
    static std::filesystem::path DefaultFile();
    // The "web" member of the settings file; members it lacks keep their defaults. Throws
    // std::runtime_error when the file cannot be read, or a member has the wrong type or form (a base
    // address without a scheme or not ending in "/", a game code that is not 1 to 64 of
    // [A-Za-z0-9_-], a time-out outside 1 to 600 seconds).
    static VORN_WebSettings Load(const std::filesystem::path& file = DefaultFile());
};

class VORN_WebConnection {
public:
    VORN_WebConnection() = delete;

    // Makes the current Player's WebClient on the transport, with the settings' time-out (a client
    // made before is stopped first).
    static void Attach(std::unique_ptr<platform::web::ITransport> transport, VORN_WebSettings settings);
    // Stops the current Player's client: requests under way end without their callbacks.
    static void Detach();

    // Sends one request on the current Player's client; `onMainThread` runs once on that Player's main
    // thread (through Loom, in a frame update after the answer came), with the response. False, and
    // no call, when the Player has no client or it was stopped.
    static bool Send(platform::web::Request request, platform::web::Completion onMainThread);

    // Null while not attached (or without a current Player).
    static platform::web::WebClient* CurrentClient();
    // The settings of the current attachment (the defaults while not attached).
    static VORN_WebSettings CurrentSettings();
    // The base address followed by `path` ("token/auth.php").
    static std::string AddressOf(const std::string& path);
    // Counts the Attach calls of the current Player, as VORN_CloudConnection does.
    static uint64_t CurrentGeneration();
};
