#include "account/VORN_AuthController.h"

#include "platform/runtime/Player.h"

VORN_AuthController* VORN_AuthController::Instance() {
    return platform::CurrentInstance<VORN_AuthController>();
}

void VORN_AuthController::Login(AUTH_ACCOUNT_TYPE, BoolAction finishAction) {
    VORN_ActionHelper::CallNextAction(finishAction, false);
}
void VORN_AuthController::Logout(BoolAction finishAction) {
    VORN_ActionHelper::CallNextAction(finishAction, true);
}
void VORN_AuthController::DeleteUser(BoolAction finishAction) {
    VORN_ActionHelper::CallNextAction(finishAction, false);
}
void VORN_AuthController::SignUp(const std::string&, const std::string&, BoolAction finishAction) {
    VORN_ActionHelper::CallNextActionOnMainThread(finishAction, false);
}
void VORN_AuthController::ResetPassword(const std::string&, BoolAction finishAction) {
    VORN_ActionHelper::CallNextActionOnMainThread(finishAction, false);
}
void VORN_AuthController::VerifyEmail(BoolAction finishAction) {
    VORN_ActionHelper::CallNextActionOnMainThread(finishAction, false);
}
bool VORN_AuthController::IsUserEmailVerified() const {
    return false;
}
std::string VORN_AuthController::CurrentUserId() const {
    return {};
}
void VORN_AuthController::LinkAccount(platform::cloud::Credential, BoolAction finishAction) {
    VORN_ActionHelper::CallNextAction(finishAction, false);
}
void VORN_AuthController::SignOut() {}
void VORN_AuthController::OnFirstTimeLogin(VORN_User*, const Action& finishAction) {
    VORN_ActionHelper::CallNextAction(finishAction);
}
void VORN_AuthController::OnFinishLogin(VORN_User*, bool) {}
void VORN_AuthController::InitializeCloudBackend(VORN_CloudBackendController*) {}
void VORN_AuthController::DoInitialization() {}
void VORN_AuthController::DoLoginApple(BoolAction finishAction) {
    VORN_ActionHelper::CallNextAction(finishAction, false);
}
void VORN_AuthController::DoLoginFacebook(BoolAction finishAction) {
    VORN_ActionHelper::CallNextAction(finishAction, false);
}
void VORN_AuthController::DoLoginGoogle(BoolAction finishAction) {
    VORN_ActionHelper::CallNextAction(finishAction, false);
}
void VORN_AuthController::LoginApple(BoolAction finishAction) {
    VORN_ActionHelper::CallNextAction(finishAction, false);
}
void VORN_AuthController::LoginGoogle(BoolAction finishAction) {
    VORN_ActionHelper::CallNextAction(finishAction, false);
}
void VORN_AuthController::PrepareGoogleSignInConfiguration() {}
void VORN_AuthController::LogoutGoogle() {}
std::string VORN_AuthController::AppleLanguage(platform::SystemLanguage) {
    return "en_US";
}
bool VORN_AuthController::LogTaskCompletion(const platform::cloud::Outcome& outcome, const std::string&) {
    return outcome.Ok();
}
void VORN_AuthController::AuthStateChanged() {}
void VORN_AuthController::ChangeUser(const std::string& userId) {
    prevUserId = userId;
}
void VORN_AuthController::DumpDictionary(const platform::Table&, int) {}
void VORN_AuthController::SaveGuest(const std::string&, const std::string&) {}
void VORN_AuthController::Awake() {
    player().Registry().SetInstance<VORN_AuthController>(this);
}
void VORN_AuthController::Start() {}
void VORN_AuthController::OnDestroy() {
    player().Registry().ClearInstance<VORN_AuthController>(this);
}
void VORN_AuthController::ClearLoginPassword() {}
