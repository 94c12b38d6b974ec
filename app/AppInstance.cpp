/*
 * Wires one app to the shared services and takes it apart again. The shared struct is filled
 * first, cloud backend before the rest, since the realtime verifier and the web token minter both
 * ask it. The constructor copies that struct, creates the realtime client and the Player, attaches
 * the cloud, web, realtime and SDK connections with the Player current, and then loads the scene.
 * A failed scene load and the destructor both detach those connections while the Player still
 * exists. Later calls such as a reconnect make the Player current again for their own duration.
 */
#include "app/AppInstance.h"

#include <stdexcept>
#include <utility>

#include "account/VORN_CloudConnection.h"
#include "account/VORN_SdkConnection.h"
#include "account/VORN_WebConnection.h"
#include "foundation/core/AppCardsHost.h"
#include "foundation/native/AlertJavaFake.h"
#include "foundation/shell/GameManager.h"
#include "platform/cloud/Backend.h"
#include "platform/realtime/Client.h"
#include "platform/realtime/Service.h"
#include "platform/runtime/ImageLoader.h"
#include "platform/sdk/FacebookLogin.h"
#include "platform/sdk/GoogleSignIn.h"
#include "platform/web/HttpServer.h"
#include "platform/web/HttpTransport.h"
#include "platform/web/InProcessTransport.h"
#include "platform/web/WebService.h"
#include "rooms/VORN_RealtimeConnection.h"
#include "scene/MainScene.h"

SharedServices SharedServices::Embedded(const std::filesystem::path& folder) {
    platform::cloud::BackendOptions cloud;
    cloud.dataDir = folder / "cloud";
    SharedServices s;
    s.cloud = std::make_shared<platform::cloud::Backend>(std::move(cloud));
    // The backend must be stored before this call and the minter below: both take a weak reference
    // from it, and one taken from a null pointer would answer every token request with nothing.
    s.realtime = VerifiedRealtime(s.cloud);
    platform::web::WebServiceOptions web;
    web.dataDir = folder / "web";
    web.mintToken = MintWith(s.cloud);
    s.web = std::make_shared<platform::web::WebService>(std::move(web));
    return s;
}

std::function<std::optional<std::string>(const std::string&)> SharedServices::MintWith(
    const std::shared_ptr<platform::cloud::Backend>& cloud) {
    // Held weakly, so a web service that keeps this function doesn't prolong the backend's life.
    // Once the backend is gone, a request yields no token instead of failing.
    std::weak_ptr<platform::cloud::Backend> weak = cloud;
    return [weak](const std::string& uid) -> std::optional<std::string> {
        if (auto backend = weak.lock()) return backend->MintCustomToken(uid);
        return std::nullopt;
    };
}

void SharedServices::UseWebOverHttp(int port) {
    if (!web) throw std::runtime_error("no web service to serve");
    auto server = std::make_shared<platform::web::HttpServer>(web->AsHandler());
    server->Start(port);
    // Read after Start because port 0 lets the system choose, so the real address is known only
    // then. If Start throws, none of the three fields has changed.
    webBaseAddress = server->BaseAddress();
    webTransport = [] { return std::make_unique<platform::web::HttpTransport>(); };
    webServer = std::move(server);
}

std::shared_ptr<platform::realtime::Service> SharedServices::VerifiedRealtime(
    const std::shared_ptr<platform::cloud::Backend>& cloud) {
    platform::realtime::ServiceOptions options;
    options.verifier = [weak = std::weak_ptr<platform::cloud::Backend>(cloud)](
                           const std::string& token) -> std::optional<std::string> {
        auto backend = weak.lock();
        if (!backend) return std::nullopt;
        return backend->VerifyIdToken(token);
    };
    return std::make_shared<platform::realtime::Service>(std::move(options));
}

AppInstance::AppInstance(const SharedServices& services, AppInstanceOptions options)
    : m_services(services), m_options(std::move(options)) {
    // Runs before anything process-wide is installed, so a throw here leaves nothing to detach.
    // The web service isn't checked because an app can run without one.
    if (!m_services.cloud || !m_services.realtime)
        throw std::invalid_argument("AppInstance needs the shared cloud backend and realtime service");
    // Must precede AttachCloud, which passes this ID on. With name "vorn" and no ID, the
    // installation is "vorn"; two apps sharing a name and giving no ID would share one
    // installation.
    if (m_options.installationId.empty()) m_options.installationId = m_options.name;

    // Card and bet records name their texts through the app, whichever app is current.
    AppCardsHost::InstallForProcess();

    platform::PlayerOptions p;
    p.root = m_options.root;
    p.name = m_options.name;
    p.wallClock = m_options.wallClock;
    p.targetFrameRate = m_options.targetFrameRate;
    p.randomSeed = m_options.randomSeed;
    p.assets = m_options.assets;
    m_realtime = std::make_unique<platform::realtime::Client>(m_services.realtime);
    m_player = std::make_unique<platform::Player>(std::move(p));
    // The connection Attach calls below take no Player, so the right one has to be current. On a
    // throw this local ends before the members do, while the Player still exists.
    platform::PlayerScope scope(*m_player);

    // Off a phone, the native alert plugin's Java side is the stand-in (toasts reach the device
    // record).
    m_alerts = AlertJavaFake::Install(*m_player);
    AttachCloud();
    // Pictures in cloud storage: the backend names only files inside its storage folder.
    const std::weak_ptr<platform::cloud::Backend> cloud = m_services.cloud;
    platform::ImageLoader::SetStorageFetcher(*m_player, [cloud](std::string_view url) {
        const auto backend = cloud.lock();
        return backend ? backend->FileForDownloadUrl(url) : std::optional<std::filesystem::path>();
    });
    AttachWeb();
    // The Player gets a raw pointer, so both teardown paths remove it while the client is alive.
    m_player->AddDispatcher(m_realtime.get());
    VORN_RealtimeConnection::Attach(m_realtime.get());
    // The sign-in SDKs' tokens are the backend's provider tokens.
    platform::sdk::TokenMinter minter = [cloud](
                                            const std::string& provider, const std::string& subject,
                                            const platform::Table& profile) -> std::optional<std::string> {
        const auto backend = cloud.lock();
        return backend ? backend->MintProviderToken(provider, subject, profile) : std::nullopt;
    };
    m_facebook = std::make_shared<platform::sdk::FacebookLogin>(minter);
    m_google = std::make_shared<platform::sdk::GoogleSignIn>(minter);
    VORN_SdkConnection::Attach(m_facebook, m_google);

    try {
        // A scene given in the options is loaded under the name "App", and the main scene is then
        // not even registered.
        if (m_options.scene) {
            m_player->LoadScene("App", m_options.scene);
        } else {
            MainScene::Register(*m_player);
            m_player->LoadScene(MainScene::kName);
        }
    } catch (...) {
        // The destructor does not run: end the connections before the Player goes.
        DetachWeb();
        DetachCloud();
        VORN_SdkConnection::Detach();
        VORN_RealtimeConnection::Detach();
        m_player->RemoveDispatcher(m_realtime.get());
        throw;
    }
    // Set after loading so that it overrides what the scene installed. With no GameManager in the
    // scene, the option has no effect.
    if (m_options.accountService)
        if (GameManager* shell = GameManager::Instance()) shell->AccountService = m_options.accountService;
}

AppInstance::~AppInstance() {
    platform::PlayerScope scope(*m_player);
    DetachWeb();
    DetachCloud();
    VORN_SdkConnection::Detach();
    // Their workers end here, while the Player their completions name still lives.
    m_facebook.reset();
    m_google.reset();
    // The client itself isn't reset here: as a member it outlives this body, and so the Player's
    // reset below.
    m_player->RemoveDispatcher(m_realtime.get());
    m_alerts.reset();
    m_player.reset();
}

void AppInstance::ReconnectCloud() {
    platform::PlayerScope scope(*m_player);
    AttachCloud();
}

void AppInstance::AttachCloud() {
    VORN_CloudConnection::Attach(m_services.cloud, {m_options.installationId});
}

void AppInstance::DetachCloud() {
    VORN_CloudConnection::Detach();
}

void AppInstance::AttachWeb() {
    std::unique_ptr<platform::web::ITransport> transport;
    // A transport factory wins over the in-process route, even when `web` is null. With neither,
    // no web client is attached.
    if (m_services.webTransport)
        transport = m_services.webTransport();
    else if (m_services.web)
        transport = std::make_unique<platform::web::InProcessTransport>(m_services.web->AsHandler());
    if (!transport) return;
    VORN_WebSettings settings = VORN_WebSettings::Load();
    // Replaces just the address; the other loaded settings stay.
    if (!m_services.webBaseAddress.empty()) settings.baseAddress = m_services.webBaseAddress;
    VORN_WebConnection::Attach(std::move(transport), std::move(settings));
}

void AppInstance::DetachWeb() {
    // Also runs when AttachWeb returned early and attached nothing.
    VORN_WebConnection::Detach();
}

platform::web::WebClient* AppInstance::web() {
    platform::PlayerScope scope(*m_player);
    return VORN_WebConnection::CurrentClient();
}
