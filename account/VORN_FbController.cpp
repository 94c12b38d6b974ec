#include "account/VORN_FbController.h"

#include "platform/runtime/Player.h"

VORN_FbController* VORN_FbController::Instance() {
    return platform::CurrentInstance<VORN_FbController>();
}
void VORN_FbController::Connect(BoolAction finishAction) {
    VORN_ActionHelper::CallNextAction(finishAction, false);
}
void VORN_FbController::Logout() {}
void VORN_FbController::InitFB(uint64_t) {}
void VORN_FbController::CallFBLogin(uint64_t) {}
void VORN_FbController::AuthCallback(const platform::sdk::LoginResult&, uint64_t) {}
void VORN_FbController::LinkFbAccount(const std::string&, uint64_t) {}
void VORN_FbController::GetMe(uint64_t) {}
void VORN_FbController::GetMeResult(const platform::sdk::GraphResult&, uint64_t) {}
void VORN_FbController::Awake() {
    m_self = platform::Weak<VORN_FbController>(this);
    player().Registry().SetInstance<VORN_FbController>(this);
}
void VORN_FbController::OnDestroy() {
    player().Registry().ClearInstance<VORN_FbController>(this);
}
void VORN_FbController::Finish(bool) {}
bool VORN_FbController::IsCurrent(uint64_t) {
    return false;
}
