/*
 * Readies the cloud backend once per scene start and tells its subscribers. Start asks the client
 * for a dependency check; a good answer is queued to the main thread, where InitializeCloudBackend
 * stores the app, sets the flag and calls the listeners. The mutex guards the listener map and the
 * flag. A listener added after that call is not called for it, so a late subscriber has to ask
 * IsInitialized.
 */
#include "account/VORN_CloudBackendController.h"

#include <exception>
#include <vector>

#include "account/VORN_CloudConnection.h"
#include "foundation/core/Loom.h"
#include "foundation/core/VORN_FormatHelper.h"
#include "platform/runtime/Player.h"

VORN_CloudBackendController* VORN_CloudBackendController::Instance() {
    return platform::CurrentInstance<VORN_CloudBackendController>();
}

void VORN_CloudBackendController::Awake() {
    player().Registry().SetInstance<VORN_CloudBackendController>(this);
}

void VORN_CloudBackendController::Start() {
    try {
        platform::cloud::Client* client = VORN_CloudConnection::CurrentClient();
        // The throw lands in the catch below: a missing connection is logged and the controller
        // stays uninitialised.
        if (!client) throw std::logic_error("no cloud connection");
        client->SetLogLevel(platform::cloud::LogLevel::Warning);
        // The check can outlast the scene. The weak handle then yields null and the answer is
        // dropped.
        platform::Weak<VORN_CloudBackendController> self(this);
        client->CheckAndFixDependencies([self](platform::cloud::DependencyStatus status) {
            if (status != platform::cloud::DependencyStatus::Available) return;
            // The answer comes on the backend's worker; the controller is touched on the main thread.
            Loom::QueueOnMainThread([self] {
                if (VORN_CloudBackendController* c = self.get()) c->InitializeCloudBackend();
            });
        });
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "VORN_CloudBackendController");
    }
}

void VORN_CloudBackendController::OnDestroy() {
    {
        std::lock_guard lock(m_Lock);
        m_Listeners.clear();
    }
    m_App.reset();
    player().Registry().ClearInstance<VORN_CloudBackendController>(this);
}

uint64_t VORN_CloudBackendController::AddInitializationListener(InitializationHandler handler) {
    std::lock_guard lock(m_Lock);
    // Ids start at 1, so 0 can stand for no subscription. The map is ordered by id, so listeners
    // are called in the order they subscribed.
    m_Listeners.emplace(++m_NextListener, std::move(handler));
    return m_NextListener;
}

void VORN_CloudBackendController::RemoveInitializationListener(uint64_t id) {
    std::lock_guard lock(m_Lock);
    m_Listeners.erase(id);
}

void VORN_CloudBackendController::InitializeCloudBackend() {
    std::vector<InitializationHandler> listeners;
    {
        std::lock_guard lock(m_Lock);
        if (platform::cloud::Client* client = VORN_CloudConnection::CurrentClient())
            m_App = client->DefaultApp();
        m_Initialized = true;
        // The handlers are copied so that they run without the lock. One that subscribes,
        // unsubscribes or asks IsInitialized would otherwise block on the mutex its own thread
        // holds.
        for (const auto& [id, handler] : m_Listeners) listeners.push_back(handler);
    }
    for (const auto& handler : listeners) {
        // One try per handler: a listener that throws is logged and the later ones still run.
        try {
            if (handler) handler(this);
        } catch (const std::exception& e) {
            VORN_FormatHelper::LogException(e, "OnInitialization");
        }
    }
}

bool VORN_CloudBackendController::IsInitialized() const {
    std::lock_guard lock(m_Lock);
    return m_Initialized;
}
