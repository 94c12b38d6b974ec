#include "account/VORN_CloudBackendController.h"

#include "platform/runtime/Player.h"

VORN_CloudBackendController* VORN_CloudBackendController::Instance() {
    return platform::CurrentInstance<VORN_CloudBackendController>();
}
uint64_t VORN_CloudBackendController::AddInitializationListener(InitializationHandler handler) {
    std::lock_guard lock(m_Lock);
    m_Listeners.emplace(++m_NextListener, std::move(handler));
    return m_NextListener;
}
void VORN_CloudBackendController::RemoveInitializationListener(uint64_t id) {
    std::lock_guard lock(m_Lock);
    m_Listeners.erase(id);
}
void VORN_CloudBackendController::InitializeCloudBackend() {}
bool VORN_CloudBackendController::IsInitialized() const {
    std::lock_guard lock(m_Lock);
    return m_Initialized;
}
void VORN_CloudBackendController::Awake() {
    player().Registry().SetInstance<VORN_CloudBackendController>(this);
}
void VORN_CloudBackendController::Start() {}
void VORN_CloudBackendController::OnDestroy() {
    player().Registry().ClearInstance<VORN_CloudBackendController>(this);
}
