#include "app/AppInstance.h"

#include <stdexcept>
#include <utility>

#include "account/VORN_CloudConnection.h"
#include "foundation/core/AppCardsHost.h"
#include "foundation/native/AlertJavaFake.h"
#include "foundation/shell/GameManager.h"
#include "platform/cloud/Backend.h"
#include "platform/realtime/Client.h"
#include "platform/realtime/Service.h"
#include "scene/MainScene.h"

SharedServices SharedServices::Embedded(const std::filesystem::path& folder) {
    platform::cloud::BackendOptions options;
    options.dataDir = folder / "cloud";
    auto cloud = std::make_shared<platform::cloud::Backend>(std::move(options));
    auto realtime = VerifiedRealtime(cloud);
    return SharedServices{std::move(cloud), std::move(realtime)};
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
    if (!m_services.cloud || !m_services.realtime)
        throw std::invalid_argument("AppInstance needs the shared cloud backend and realtime service");
    if (m_options.installationId.empty()) m_options.installationId = m_options.name;

    // Card and bet records name their texts through the app, whichever app is current.
    AppCardsHost::InstallForProcess();

    platform::PlayerOptions p;
    p.root = m_options.root;
    p.name = m_options.name;
    p.wallClock = m_options.wallClock;
    p.targetFrameRate = m_options.targetFrameRate;
    p.randomSeed = m_options.randomSeed;
    m_realtime = std::make_unique<platform::realtime::Client>(m_services.realtime);
    m_player = std::make_unique<platform::Player>(std::move(p));
    platform::PlayerScope scope(*m_player);

    // Off a phone, the native alert plugin's Java side is the stand-in (toasts reach the device
    // record).
    m_alerts = AlertJavaFake::Install(*m_player);
    AttachCloud();
    m_player->AddDispatcher(m_realtime.get());
    // The web client (platform/web) and the SDK stand-ins (sign-in, ads, consent, store, gallery;
    // platform/sdk) are attached here, before the scene loads, once they exist.

    try {
        if (m_options.scene) {
            m_player->LoadScene("App", m_options.scene);
        } else {
            MainScene::Register(*m_player);
            m_player->LoadScene(MainScene::kName);
        }
    } catch (...) {
        // The destructor does not run: end the connections before the Player goes.
        DetachCloud();
        m_player->RemoveDispatcher(m_realtime.get());
        throw;
    }
    if (m_options.accountService)
        if (GameManager* shell = GameManager::Instance(); shell && !shell->AccountService)
            shell->AccountService = m_options.accountService;
}

AppInstance::~AppInstance() {
    platform::PlayerScope scope(*m_player);
    DetachCloud();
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
