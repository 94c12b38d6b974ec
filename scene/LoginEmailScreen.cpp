// The e-mail login form: address, password and the show-password switch; login, the forgotten
// password, sign-up and back. The form hides itself when it hands over to another screen or starts
// a sign-in.

#include "foundation/audio/VORN_SoundBase.h"
#include "foundation/core/AUTH_ACCOUNT_TYPE.h"
#include "foundation/core/ScriptLocalization.h"
#include "foundation/shell/GameManager.h"
#include "scene/SceneKit.h"
#include "scene/ScreenBuilders.h"

void BuildLoginEmailScreen(MainSceneParts& parts) {
    platform::GameObject* screen = SceneKit::Screen(parts.screens, "LoginEmailUI", false);
    parts.shell->LoginEmailUI = screen;

    SceneKit::Label(screen, "Title", ScriptLocalization::ACCOUNT_TYPE_EMAIL());
    platform::InputField* email = SceneKit::Input(screen, "EmailInput", platform::ContentType::EmailAddress,
                                                  ScriptLocalization::UI_EMAIL());
    platform::InputField* password = SceneKit::Input(screen, "PasswordInput", platform::ContentType::Password,
                                                     ScriptLocalization::UI_PASSWORD());
    SceneKit::Toggle(screen, "SwitchShowPassword", ScriptLocalization::UI_SHOW_PASSWORD(), false);

    SceneKit::Bind(SceneKit::Button(screen, "Login", ScriptLocalization::UI_LOGIN()), &VORN_SoundBase::Button,
                   [screen, email, password] {
                       const std::string address = SceneKit::Trimmed(email->text());
                       const std::string secret = SceneKit::Trimmed(password->text());
                       if (address.empty())
                           GameManager::ShowErrorMessage(ScriptLocalization::ERROR_EMAIL_REQUIRED());
                       if (secret.empty())
                           GameManager::ShowErrorMessage(ScriptLocalization::ERROR_PASSWORD_REQUIRED());
                       if (address.empty() || secret.empty()) return;
                       GameManager* gm = GameManager::Instance();
                       if (!gm) return;
                       gm->CurrentLoginEmail = address;
                       gm->CurrentLoginPassword = secret;
                       gm->ShowUI(screen, false);
                       gm->LoginLobby(AUTH_ACCOUNT_TYPE::EMAIL);
                   });
    SceneKit::Bind(SceneKit::Button(screen, "ForgetPassword", ScriptLocalization::UI_FORGOT_PASSWORD()),
                   &VORN_SoundBase::Button, [email] {
                       if (SceneKit::Trimmed(email->text()).empty()) {
                           GameManager::ShowErrorMessage(ScriptLocalization::ERROR_EMAIL_REQUIRED());
                           return;
                       }
                       // The reset mail is sent by the account subsystem's e-mail sign-in, which
                       // this form does not reach yet.
                       GameManager::ShowErrorMessage(ScriptLocalization::ERROR_SYSTEM_BUSY());
                   });
    SceneKit::Bind(SceneKit::Button(screen, "SignUp", ScriptLocalization::UI_SIGN_UP()),
                   &VORN_SoundBase::Button, [screen] {
                       if (GameManager* gm = GameManager::Instance()) {
                           gm->ShowUI(screen, false);
                           gm->ShowSignUp(true);
                       }
                   });
    SceneKit::Bind(SceneKit::Button(screen, "Back", ScriptLocalization::UI_BACK()), &VORN_SoundBase::ClosePop,
                   [screen] {
                       if (GameManager* gm = GameManager::Instance()) {
                           gm->ShowUI(screen, false);
                           gm->ShowLogin(true);
                       }
                   });
}
