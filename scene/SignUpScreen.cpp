// The e-mail sign-up form: address, password twice and the show-password switch; create the
// account, and back to the landing screen. The form checks what was typed, one notice per problem;
// creating the account itself comes with the account subsystem's e-mail sign-in.

#include <cstddef>

#include "foundation/audio/VORN_SoundBase.h"
#include "foundation/core/ScriptLocalization.h"
#include "foundation/shell/GameManager.h"
#include "scene/SceneKit.h"
#include "scene/ScreenBuilders.h"

namespace {

constexpr size_t kMinPasswordLength = 6;

// Characters, not bytes: a UTF-8 continuation byte does not start one.
size_t CharacterCount(const std::string& text) {
    size_t n = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

void OnCreateAccount(platform::InputField* email, platform::InputField* password,
                     platform::InputField* again) {
    const std::string address = SceneKit::Trimmed(email->text());
    const std::string secret = SceneKit::Trimmed(password->text());
    const std::string repeated = SceneKit::Trimmed(again->text());
    int errors = 0;
    const auto notice = [&errors](const std::string& message) {
        GameManager::ShowErrorMessage(message);
        ++errors;
    };
    if (address.empty()) notice(ScriptLocalization::ERROR_EMAIL_REQUIRED());
    if (secret.empty())
        notice(ScriptLocalization::ERROR_PASSWORD_REQUIRED());
    else if (CharacterCount(secret) < kMinPasswordLength)
        notice(ScriptLocalization::ERROR_PASSWORD_TOO_SHORT());
    if (repeated.empty()) notice(ScriptLocalization::ERROR_PASSWORD_ENTER_AGAIN());
    if (!secret.empty() && !repeated.empty() && secret != repeated) {
        GameManager::ShowErrorMessage(ScriptLocalization::ERROR_PASSWORD_CHECK_AGAIN());
        return;
    }
    if (errors > 0) return;
    GameManager::ShowErrorMessage(ScriptLocalization::ERROR_SYSTEM_BUSY());
}

}  // namespace

void BuildSignUpScreen(MainSceneParts& parts) {
    platform::GameObject* screen = SceneKit::Screen(parts.screens, "SignUpEmailUI", false);
    parts.shell->SignUpEmailUI = screen;

    SceneKit::Label(screen, "Title", ScriptLocalization::UI_SIGN_UP());
    platform::InputField* email = SceneKit::Input(screen, "EmailInput", platform::ContentType::EmailAddress,
                                                  ScriptLocalization::UI_EMAIL());
    platform::InputField* password = SceneKit::Input(screen, "PasswordInput", platform::ContentType::Password,
                                                     ScriptLocalization::UI_PASSWORD());
    platform::InputField* again = SceneKit::Input(screen, "PwdCheckInput", platform::ContentType::Password,
                                                  ScriptLocalization::UI_PASSWORD_AGAIN());
    SceneKit::Toggle(screen, "SwitchShowPassword", ScriptLocalization::UI_SHOW_PASSWORD(), false);
    SceneKit::Bind(SceneKit::Button(screen, "CreateAccount", ScriptLocalization::UI_CREATE_ACCOUNT()),
                   &VORN_SoundBase::Button,
                   [email, password, again] { OnCreateAccount(email, password, again); });
    SceneKit::Bind(SceneKit::Button(screen, "Back", ScriptLocalization::UI_BACK()), &VORN_SoundBase::ClosePop,
                   [screen] {
                       if (GameManager* gm = GameManager::Instance()) {
                           gm->ShowUI(screen, false);
                           gm->ShowLogin(true);
                       }
                   });
}
