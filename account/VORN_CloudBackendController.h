#pragma once
// Readies the cloud backend when the scene starts: sets the backend library's log level to warnings,
// asks it to check (and fix) the device's dependencies, and when they are available keeps the
// default app and raises OnInitialization, which the sign-in controller handles. Any other answer
// leaves the backend uninitialised for the rest of the run (sign-ins then end with false).
//
// A scene-resident singleton. OnInitialization is raised on the worker thread of the dependency
// check; its listeners queue their work on the main thread. Subscribing and unsubscribing are safe
// from any thread.

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>

#include "platform/cloud/Client.h"
#include "platform/runtime/Component.h"

class VORN_CloudBackendController : public platform::Component {
public:
    using InitializationHandler = std::function<void(VORN_CloudBackendController* sender)>;

    // The recorded instance, else the first found in the current Player's scene; null without one.
    static VORN_CloudBackendController* Instance();

    // The backend's default app, kept while the controller lives; none until it is ready.
    std::optional<platform::cloud::App> m_App;

    // ---- OnInitialization ----
    uint64_t AddInitializationListener(InitializationHandler handler);
    void RemoveInitializationListener(uint64_t id);
    // Keeps the default app and raises OnInitialization with this controller as sender.
    void InitializeCloudBackend();
    bool IsInitialized() const;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    mutable std::mutex m_Lock;
    std::map<uint64_t, InitializationHandler> m_Listeners;
    uint64_t m_NextListener = 0;
    bool m_Initialized = false;
};
