#pragma once
// Signs the user in to and out of the cloud backend and brings the signed-in user's record into
// memory. Five sign-in kinds: guest (a custom token of the web service for a stored guest id), e-mail
// and password, and the three provider legs (Apple through the backend's federated provider, Facebook
// through VORN_FbController, Google through the Google sign-in SDK). Every sign-in signs out first,
// signs in with the chosen kind, loads the user record (creating it on the account's first sign-in,
// with the web service's account conversion and the first-time bonus), then the balance, the VIP end
// and the missions, and reports once. Also the e-mail account operations (sign-up, reset mail,
// verification mail), sign-out and the deletion of the cloud sign-in account.
//
// A scene-resident singleton; main thread. Completions of the backend and the SDKs arrive on worker
// threads and are handed to the main thread (the flows are MainTasks) before they touch any state.
// Each sign-in has a generation: an answer that comes after a newer sign-in or sign-out began is
// dropped, so a late reply never lands in the record of the user signed in since.
//
// Until the backend is ready (VORN_CloudBackendController raised its start-up event), `auth` is null
// and every sign-in ends with false. Callbacks are called through VORN_ActionHelper (optional,
// failures swallowed).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "foundation/core/AUTH_ACCOUNT_TYPE.h"
#include "foundation/core/MainTask.h"
#include "foundation/core/VORN_ActionHelper.h"
#include "platform/cloud/CloudTypes.h"
#include "platform/core/Value.h"
#include "platform/runtime/Component.h"
#include "platform/runtime/Routine.h"
#include "platform/runtime/SystemInfo.h"

namespace platform::cloud {
class Auth;
}

class VORN_CloudBackendController;
class VORN_User;

class VORN_AuthController : public platform::Component {
public:
    using Action = VORN_ActionHelper::Action;
    using BoolAction = VORN_ActionHelper::BoolAction;

    // Chips granted at the end of an account's first sign-in when its balance is still 0.
    static constexpr int32_t FIRST_TIME_BONUS = 3000;
    // The provider legs start this long after the choice.
    static constexpr float PROVIDER_START_DELAY = 0.2f;
    // How deep a provider's profile is walked for "email" and "url"; a deeper profile is not read
    // further, so a hostile one cannot make the walk run long.
    static constexpr int MAX_PROFILE_DEPTH = 8;
    // The guest failure notice stays this long, with an "OK" button.
    static constexpr float GUEST_NOTICE_SECONDS = 30.0f;

    // The recorded instance, else the first found in the current Player's scene; null without one.
    static VORN_AuthController* Instance();

    // ---- fields ----
    platform::cloud::Auth* auth = nullptr;  // null until the backend is ready
    std::string prevUserId;                 // the last cloud user the state handler saw
    AUTH_ACCOUNT_TYPE m_CurrentLoginType = AUTH_ACCOUNT_TYPE::NONE;
    BoolAction AfterUserLoadedAction;           // the completion of the sign-in in progress
    std::optional<platform::cloud::User> user;  // the backend's current user, as last seen
    std::string GuestNickname;
    int32_t GuestPhotoIndex = 0;
    std::string GuestPhotoUri;
    bool IsNewGuest = false;

    // ---- what the shell and the sign-in screens call ----
    // The whole sign-in of that kind; true once the user record, balance and VIP end are loaded.
    void Login(AUTH_ACCOUNT_TYPE type, BoolAction finishAction);
    // Signs out (providers and backend) and clears the user record, the game logs, the table's
    // local player and the e-mail password; synchronous. false when a step threw.
    void Logout(BoolAction finishAction);
    // Deletes the signed-in cloud account; false at once without one. On success the previous
    // version's preferences file is deleted and the backend signed out.
    void DeleteUser(BoolAction finishAction);
    // Creates an e-mail account (and signs it in at the backend). Result on the main thread.
    void SignUp(const std::string& email, const std::string& password, BoolAction finishAction);
    // The backend's password-reset mail to the address. Result on the main thread.
    void ResetPassword(const std::string& email, BoolAction finishAction);
    // The backend's verification mail to the signed-in cloud user. Result on the main thread.
    void VerifyEmail(BoolAction finishAction);
    bool IsUserEmailVerified() const;
    // The signed-in cloud user's id; "" without one.
    std::string CurrentUserId() const;

    // Signs in to the backend with a provider credential and copies the provider's profile into the
    // user record: "email" into Email, the first "url" (to MAX_PROFILE_DEPTH) into SnsPhotoUri, then
    // UserId and SnsDisplayName of the signed-in cloud user. false when refused, cancelled, or when a
    // newer sign-in began meanwhile.
    void LinkAccount(platform::cloud::Credential credential, BoolAction finishAction);
    // Facebook log-out, Google sign-out and backend sign-out; each failure swallowed.
    void SignOut();

    // The two steps LoadUser runs (VORN_RealtimeDbController::LoadUser).
    void OnFirstTimeLogin(VORN_User* user, const Action& finishAction);
    void OnFinishLogin(VORN_User* user, bool isUserLoaded);

    // The backend controller's start-up event: DoInitialization on the main thread.
    void InitializeCloudBackend(VORN_CloudBackendController* sender);
    void DoInitialization();

    // ---- provider legs ----
    // Each starts its leg PROVIDER_START_DELAY later.
    void DoLoginApple(BoolAction finishAction);
    void DoLoginFacebook(BoolAction finishAction);
    void DoLoginGoogle(BoolAction finishAction);
    // The backend's federated provider sign-in (scope "name", "language" by the system language).
    void LoginApple(BoolAction finishAction);
    // The Google SDK's sign-in, whose ID token goes to LinkAccount.
    void LoginGoogle(BoolAction finishAction);
    // Gives the Google SDK its configuration when it has none yet.
    void PrepareGoogleSignInConfiguration();
    // Signs out of the Google SDK; failures swallowed.
    void LogoutGoogle();
    // "zh_TW" for Chinese without a script and Traditional Chinese, "zh_CN" for Simplified Chinese,
    // "en_US" for every other language.
    static std::string AppleLanguage(platform::SystemLanguage language);

    // ---- steps ----
    // The number of the sign-in under way; raised by every Login and Logout.
    uint64_t SignInGeneration() const { return m_SignInGeneration; }
    // false when the request was cancelled or failed (logged under `name`), true otherwise.
    static bool LogTaskCompletion(const platform::cloud::Outcome& outcome, const std::string& name);
    void AuthStateChanged();
    void ChangeUser(const std::string& userId);
    // Walks a profile map: "email" sets Email, "url" at any level sets SnsPhotoUri; nested maps are
    // walked no deeper than MAX_PROFILE_DEPTH levels (the top level is 1).
    void DumpDictionary(const platform::Table& profile, int depth = 1);
    // Stores the guest identity (id, token, the Guest* fields) in the preferences store.
    void SaveGuest(const std::string& guestId, const std::string& token);

    // A sign-in ended with true and no sign-out came since.
    bool IsSignedIn() const { return m_IsSignedIn; }

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    MainTask<> LoginInternal(AUTH_ACCOUNT_TYPE type, BoolAction finishAction);
    MainTask<bool> SignInGuest(uint64_t generation);
    MainTask<bool> AskTokenToSignInGuest(std::string guestId, uint64_t generation);
    bool HandleSigninResult(const platform::cloud::Outcome& outcome);
    MainTask<bool> SignInWithEmailPassword(std::string email, std::string password, uint64_t generation);
    MainTask<bool> LinkAccountTask(platform::cloud::Credential credential, uint64_t generation);
    MainTask<bool> LoginAppleTask(uint64_t generation);
    MainTask<bool> LoginGoogleTask(uint64_t generation);
    MainTask<bool> FinishLoginTask(VORN_User* user, bool isUserLoaded, uint64_t generation);
    MainTask<> FirstTimeLoginTask(VORN_User* user, Action finishAction, uint64_t generation);
    MainTask<> DeleteUserTask(BoolAction finishAction);
    MainTask<> MailTask(int kind, std::string email, std::string password, BoolAction finishAction);
    // Runs a leg as its own task, reporting its result.
    static MainTask<> Report(MainTask<bool> task, BoolAction finishAction);
    platform::Routine DelayedStart(AUTH_ACCOUNT_TYPE type, BoolAction finishAction);
    bool IsCurrent(uint64_t generation) const { return generation == m_SignInGeneration; }
    // The backend's auth of the current connection (taken again after a reconnection); null until
    // the backend is ready.
    platform::cloud::Auth* Auth();
    void ListenToAuth();
    // `a` is the auth of the current Player's cloud connection.
    bool IsLive(const platform::cloud::Auth* a) const;
    void ClearLoginPassword();
    void GuestFailureNotice();
    static void NetworkNotice(const std::string& onlineMessage);

    uint64_t m_SignInGeneration = 0;
    bool m_IsSignedIn = false;
    bool m_IsBackendReady = false;
    uint64_t m_AuthConnection = 0;  // the cloud connection `auth` belongs to
    int m_StateListener = -1;
    uint64_t m_BackendListener = 0;
};
