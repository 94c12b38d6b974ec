#pragma once
// The Facebook sign-in leg: initialises the social SDK (once), logs in with the read permissions
// "public_profile" and "email", hands the access token's credential to
// VORN_AuthController::LinkAccount, and once that has answered asks the SDK for the person's profile
// (id, name, 200x200 picture), which it copies into the user record (saved when the record is
// loaded). The SDK answers on its worker thread; every answer is handed to the main thread first.
//
// Every answer belongs to the sign-in that asked for it (VORN_AuthController::SignInGeneration): one
// that comes after another sign-in or a sign-out began changes nothing. A scene-resident singleton;
// main thread.

#include <cstdint>
#include <string>

#include "foundation/core/VORN_ActionHelper.h"
#include "platform/runtime/Component.h"

namespace platform::sdk {
class FacebookLogin;
struct LoginResult;
struct GraphResult;
}  // namespace platform::sdk

class VORN_FbController : public platform::Component {
public:
    using BoolAction = VORN_ActionHelper::BoolAction;

    static constexpr const char* PROFILE_QUERY = "/me?fields=id,name,picture.width(200).height(200),gender";

    // The recorded instance, else the first found in the current Player's scene; null without one.
    static VORN_FbController* Instance();

    // The completion of the leg in progress; a new Connect replaces it.
    BoolAction m_FinishLoginAction;

    // The Facebook leg; finishAction(true) once the backend accepted the credential.
    void Connect(BoolAction finishAction);
    // Logs out of the SDK; failures swallowed.
    static void Logout();

    // ---- steps ----
    void InitFB(uint64_t generation);
    void CallFBLogin(uint64_t generation);
    void AuthCallback(const platform::sdk::LoginResult& result, uint64_t generation);
    void LinkFbAccount(const std::string& accessToken, uint64_t generation);
    void GetMe(uint64_t generation);
    void GetMeResult(const platform::sdk::GraphResult& result, uint64_t generation);

    void Awake() override;
    void OnDestroy() override;

private:
    // Ends the leg in progress with `isSuccess` (once).
    void Finish(bool isSuccess);
    // Whether the answers of `generation` still count.
    static bool IsCurrent(uint64_t generation);
    platform::Weak<VORN_FbController> m_self;
};
