/*
 * Runs the Facebook sign-in as a chain: ready the SDK, show its login, link the token to the cloud
 * account, then fetch the profile. Each SDK answer is queued to the main thread before it touches
 * the controller or the user record. The chain carries the sign-in generation taken in Connect,
 * and a step that finds it outdated stops without reporting. The one stored completion is called
 * through Finish.
 */
#include "account/VORN_FbController.h"

#include <exception>
#include <utility>

#include <nlohmann/json.hpp>

#include "account/VORN_AuthController.h"
#include "account/VORN_SdkConnection.h"
#include "account/VORN_User.h"
#include "foundation/core/Loom.h"
#include "foundation/core/ScriptLocalization.h"
#include "foundation/core/VORN_FormatHelper.h"
#include "foundation/shell/GameManager.h"
#include "platform/cloud/CloudTypes.h"
#include "platform/runtime/Player.h"
#include "platform/sdk/FacebookLogin.h"

namespace {

using H = VORN_ActionHelper;

// The text member of a JSON object, "" when absent or not a text.
std::string TextOf(const nlohmann::json& object, const char* key) {
    // The type check matters because get throws on a value that is not a string.
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

VORN_FbController* VORN_FbController::Instance() {
    return platform::CurrentInstance<VORN_FbController>();
}

void VORN_FbController::Awake() {
    // The SDK callbacks hold copies of this weak handle instead of the raw pointer, so an answer
    // after destruction finds null. It has to be set before Connect is called.
    m_self = platform::Weak<VORN_FbController>(this);
    player().Registry().SetInstance<VORN_FbController>(this);
}

void VORN_FbController::OnDestroy() {
    m_FinishLoginAction = nullptr;
    player().Registry().ClearInstance<VORN_FbController>(this);
}

// Without a sign-in controller no generation is current, so pending answers are dropped then too.
bool VORN_FbController::IsCurrent(uint64_t generation) {
    const VORN_AuthController* auth = VORN_AuthController::Instance();
    return auth && auth->SignInGeneration() == generation;
}

// The completion is taken out of the field before it is called. A callback that starts another
// Connect can store its own completion without losing it, and a second Finish finds nothing to
// call.
void VORN_FbController::Finish(bool isSuccess) {
    BoolAction action = std::move(m_FinishLoginAction);
    m_FinishLoginAction = nullptr;
    H::CallNextAction(action, isSuccess);
}

// There is one slot, so a new Connect replaces an unfinished completion without calling it. The
// generation is fixed here: if it is 4 and a sign-out raises it to 5, all later steps of this leg
// see 4 as outdated.
void VORN_FbController::Connect(BoolAction finishAction) {
    m_FinishLoginAction = std::move(finishAction);
    const VORN_AuthController* auth = VORN_AuthController::Instance();
    InitFB(auth ? auth->SignInGeneration() : 0);
}

void VORN_FbController::InitFB(uint64_t generation) {
    try {
        platform::sdk::FacebookLogin* fb = VORN_SdkConnection::Facebook();
        if (!fb) throw std::logic_error("no social login SDK");
        const auto self = m_self;
        // Shared by both paths: called directly when the SDK is already initialised, otherwise
        // queued after Init. The controller, the generation and the SDK are looked up again
        // because time may have passed.
        const auto initialized = [self, generation] {
            VORN_FbController* c = self.get();
            if (!c || !IsCurrent(generation)) return;
            platform::sdk::FacebookLogin* sdk = VORN_SdkConnection::Facebook();
            // The Init callback carries no result, so success is read from the SDK's own state.
            if (!sdk || !sdk->IsInitialized()) {
                GameManager::ShowErrorMessage(ScriptLocalization::ERROR_UNABLE_LOGIN_FACEBOOK());
                c->Finish(false);
                return;
            }
            sdk->ActivateApp();
            c->CallFBLogin(generation);
        };
        if (fb->IsInitialized()) {
            initialized();
            return;
        }
        fb->Init(
            [fb, initialized] {
                // On the SDK's worker, which lives as long as the SDK: its own settings first.
                fb->SetAutoLogAppEventsEnabled(false);
                fb->SetAdvertiserIdCollectionEnabled(false);
                Loom::QueueOnMainThread(initialized);
            },
            [](bool isGameShown) {
                // The SDK's own screen covers the game: the game stands still meanwhile.
                Loom::QueueOnMainThread([isGameShown] {
                    // A time scale of 0 halts scaled game time and 1 resumes it. The Player is
                    // looked up when the queued work runs, since it may have ended by then.
                    if (platform::Player* p = platform::Player::Current())
                        p->SetTimeScale(isGameShown ? 1.0f : 0.0f);
                });
            });
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "InitFB");
        GameManager::ShowErrorMessage(ScriptLocalization::ERROR_UNABLE_LOGIN_FACEBOOK());
        Finish(false);
    }
}

void VORN_FbController::CallFBLogin(uint64_t generation) {
    try {
        platform::sdk::FacebookLogin* fb = VORN_SdkConnection::Facebook();
        if (!fb) throw std::logic_error("no social login SDK");
        const auto self = m_self;
        // The e-mail address needs its own permission; public_profile covers the name and the
        // picture that GetMe asks for later.
        fb->LogInWithReadPermissions({"public_profile", "email"},
                                     [self, generation](const platform::sdk::LoginResult& result) {
                                         // The result is captured by value because the reference
                                         // need not outlive the SDK's callback.
                                         Loom::QueueOnMainThread([self, generation, result] {
                                             if (VORN_FbController* c = self.get())
                                                 c->AuthCallback(result, generation);
                                         });
                                     });
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "CallFBLogin");
        Finish(false);
    }
}

void VORN_FbController::AuthCallback(const platform::sdk::LoginResult& result, uint64_t generation) {
    if (!IsCurrent(generation)) return;  // the leg was given up: its answer changes nothing
    try {
        // The access token is read only past this check. A result that is not Ok ends the leg with
        // false and shows no message from here.
        if (!result.Ok()) {
            Finish(false);
            return;
        }
        VORN_User* user = VORN_User::CurrentUser();
        if (!user) throw std::logic_error("no user record");
        user->SnsUid = result.accessToken->userId;
        LinkFbAccount(result.accessToken->tokenString, generation);
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "AuthCallback");
        Finish(false);
    }
}

// Must be called inside a try: a missing controller throws, and AuthCallback turns that into a
// logged failure and a false result.
void VORN_FbController::LinkFbAccount(const std::string& accessToken, uint64_t generation) {
    VORN_AuthController* auth = VORN_AuthController::Instance();
    if (!auth) throw std::logic_error("no sign-in controller");
    const auto self = m_self;
    auth->LinkAccount(platform::cloud::Credential::Facebook(accessToken), [self, generation](bool isSuccess) {
        VORN_FbController* c = self.get();
        if (!c) return;
        // The sign-in is reported first, so its completion does not wait for the profile request.
        // That completion may itself start another sign-in or a sign-out, which is why GetMe tests
        // the generation again.
        if (IsCurrent(generation)) c->Finish(isSuccess);
        c->GetMe(generation);
    });
}

// Failures here are only logged and never reach Finish, because the profile is an addition to a
// sign-in whose result has already been given.
void VORN_FbController::GetMe(uint64_t generation) {
    try {
        if (!IsCurrent(generation)) return;
        platform::sdk::FacebookLogin* fb = VORN_SdkConnection::Facebook();
        if (!fb) return;
        const auto self = m_self;
        fb->API(PROFILE_QUERY, platform::sdk::HttpMethod::GET,
                [self, generation](const platform::sdk::GraphResult& result) {
                    Loom::QueueOnMainThread([self, generation, result] {
                        if (VORN_FbController* c = self.get()) c->GetMeResult(result, generation);
                    });
                });
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "GetMe");
    }
}

void VORN_FbController::GetMeResult(const platform::sdk::GraphResult& result, uint64_t generation) {
    // A reply for a sign-in that has ended (another one or a sign-out came since) is not this user's.
    if (!IsCurrent(generation)) return;
    // An error or an empty body leaves the user record as it was.
    if (!result.error.empty() || result.rawResult.empty()) return;
    try {
        // Malformed text throws here, before any field is written, and is logged below.
        const nlohmann::json reply = nlohmann::json::parse(result.rawResult);
        if (!reply.is_object()) return;
        VORN_User* user = VORN_User::CurrentUser();
        if (!user) return;
        user->AccountType = AUTH_ACCOUNT_TYPE::FACEBOOK;
        user->SnsUid = TextOf(reply, "id");
        user->SnsDisplayName = TextOf(reply, "name");
        // The photo address sits two levels down. A reply with {"picture":{"data":{"url":"u"}}}
        // sets SnsPhotoUri to "u", while a picture that is plain text leaves the earlier address
        // in place.
        if (const auto picture = reply.find("picture"); picture != reply.end() && picture->is_object()) {
            const auto data = picture->find("data");
            if (data != picture->end() && data->is_object()) user->SnsPhotoUri = TextOf(*data, "url");
        }
        // While the record is not loaded yet, the new fields stay in memory and nothing is written
        // to the cloud from here.
        if (user->IsLoaded) user->SaveToCloud(true);
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "GetMeResult");
    }
}

// Ends only the SDK's own session. The stored completion and the sign-in generation are left
// alone.
void VORN_FbController::Logout() {
    try {
        if (platform::sdk::FacebookLogin* fb = VORN_SdkConnection::Facebook()) fb->LogOut();
    } catch (const std::exception&) {
        // A provider never keeps a sign-out from happening.
    }
}
