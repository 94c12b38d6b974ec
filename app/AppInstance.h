#pragma once
// One complete app, as a phone runs it: a Player on its own root folder, its connections to the shared
// services (a cloud Client on the shared backend, a realtime Client on the shared room service), the
// process' card-text host, its web client on the shared web service, the native alert plugin's stand-in, the
// sign-in SDK stand-ins, and the main scene loaded. `vorn`, the end-to-end tests and the World of the
// multi-app tests all build the app this way.
//
//     SharedServices services = SharedServices::Embedded(dataFolder);
//     AppInstance app(services, {.root = dataFolder, .name = "vorn", .wallClock = true});
//     platform::PlayerScope scope(app.player());
//     app.player().Step(dt); ...
//
// The constructor leaves no Player current; the caller makes it current while it drives it. The app
// is destroyed in the reverse order: the web and cloud connections end first (their workers stop, so
// no completion is on its way while the scene goes), then the Player with its scene, then the realtime
// client.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/runtime/Player.h"

namespace platform::cloud {
class Backend;
struct BackendOptions;
}  // namespace platform::cloud
namespace platform::realtime {
class Client;
class Service;
}  // namespace platform::realtime
namespace platform::web {
class HttpServer;
class ITransport;
class WebClient;
class WebService;
}  // namespace platform::web

class AlertJavaFake;
class IAccountService;
namespace platform::sdk {
class FacebookLogin;
class GoogleSignIn;
}  // namespace platform::sdk

// The services every app of one world talks to. The caller makes them: `vorn` embedded ones under its
// data folder, the tests in a temporary folder with a simulated clock.
struct SharedServices {
    std::shared_ptr<platform::cloud::Backend> cloud;
    std::shared_ptr<platform::realtime::Service> realtime;
    // The web service stand-in; null: the apps get no web client.
    std::shared_ptr<platform::web::WebService> web;
    // Makes each app's web transport; empty: in process, straight to `web`'s handler.
    std::function<std::unique_ptr<platform::web::ITransport>()> webTransport;
    // Where the apps address the web service; empty: the settings file's base address.
    std::string webBaseAddress;
    // Serves `web` over HTTP when UseWebOverHttp was called; declared after it, so it goes first.
    std::shared_ptr<platform::web::HttpServer> webServer;

    // A backend at folder/cloud with the source tree's settings and the system clock, an in-process
    // room service on the steady clock that verifies sign-ins with that backend, and a web service at
    // folder/web on the system clock that mints its tokens with the backend, reached in process.
    static SharedServices Embedded(const std::filesystem::path& folder);

    // Serves `web` over HTTP on 127.0.0.1:port (0: a free port) and makes the apps made afterwards
    // reach it through the HTTP transport. Throws std::runtime_error when there is no web service or
    // the port cannot be bound.
    void UseWebOverHttp(int port = 0);

    // A token minter for a web service: custom tokens of `cloud` while it lives.
    static std::function<std::optional<std::string>(const std::string&)> MintWith(
        const std::shared_ptr<platform::cloud::Backend>& cloud);
    // A room service whose clients connect with the ID tokens (cloud Auth::GetIdToken) of this
    // backend's users; it holds the backend weakly.
    static std::shared_ptr<platform::realtime::Service> VerifiedRealtime(
        const std::shared_ptr<platform::cloud::Backend>& cloud);
};

struct AppInstanceOptions {
    std::filesystem::path root;  // the Player's own folder (preferences, data, cache)
    std::string name = "app";    // the Player's name, in logs
    bool wallClock = false;      // false: the virtual clock, moved only by Step's dt
    uint64_t randomSeed = 0;     // 0: seeded from the clock
    int targetFrameRate = -1;
    // Names the device at the cloud (its signed-in user is kept for it); empty: the name.
    std::string installationId;
    // Replaces the scene's account service in the shell (tests of the shell alone); not owned.
    IAccountService* accountService = nullptr;
    // The read-only text assets; empty: the source tree's.
    std::filesystem::path assets;
    // The scene to load; empty: the main scene. Tests of one subsystem load a scene of their own.
    std::function<void(platform::Player&)> scene;
};

class AppInstance {
public:
    AppInstance(const SharedServices& services, AppInstanceOptions options);
    ~AppInstance();
    AppInstance(const AppInstance&) = delete;
    AppInstance& operator=(const AppInstance&) = delete;

    platform::Player& player() { return *m_player; }
    const AppInstanceOptions& options() const { return m_options; }
    const SharedServices& services() const { return m_services; }
    // The realtime connection, dispatched at the Player's dispatch step.
    platform::realtime::Client& realtime() { return *m_realtime; }
    // The Java side of the native alert plugin.
    AlertJavaFake& alerts() { return *m_alerts; }
    // The Player's web client (VORN_WebConnection's); null without a web service or once detached.
    platform::web::WebClient* web();
    // The sign-in SDK stand-ins of this app (their answers are scripted through these).
    platform::sdk::FacebookLogin& facebook() { return *m_facebook; }
    platform::sdk::GoogleSignIn& google() { return *m_google; }

    // Ends the cloud connection and makes a fresh one on the same backend and installation, as when
    // the app reconnects: answers still due to the old one never come.
    void ReconnectCloud();

private:
    void AttachCloud();
    void DetachCloud();
    void AttachWeb();
    void DetachWeb();

    SharedServices m_services;
    AppInstanceOptions m_options;
    // Declared first, destroyed last: the scene may still talk to it while it goes.
    std::unique_ptr<platform::realtime::Client> m_realtime;
    std::unique_ptr<platform::Player> m_player;
    std::shared_ptr<AlertJavaFake> m_alerts;
    std::shared_ptr<platform::sdk::FacebookLogin> m_facebook;
    std::shared_ptr<platform::sdk::GoogleSignIn> m_google;
};
