// The e-mail sign-up form: address, password twice and the show-password switch, and back to the
// landing screen. Creating the account comes with the e-mail sign-in flow.

#include "foundation/GameManager.h"
#include "foundation/ScriptLocalization.h"
#include "foundation/VORN_SoundBase.h"
#include "scene/SceneKit.h"
#include "scene/ScreenBuilders.h"

void BuildSignUpScreen(MainSceneParts& parts) {
    platform::GameObject* screen = SceneKit::Screen(parts.screens, "SignUpEmailUI", false);
    parts.shell->SignUpEmailUI = screen;

    SceneKit::Label(screen, "Title", "Sign Up");
    SceneKit::Input(screen, "EmailInput", platform::ContentType::EmailAddress, "E-mail");
    SceneKit::Input(screen, "PasswordInput", platform::ContentType::Password, "Password");
    SceneKit::Input(screen, "PwdCheckInput", platform::ContentType::Password, "Password again");
    SceneKit::Toggle(screen, "SwitchShowPassword", "Show password", false);
    SceneKit::Bind(SceneKit::Button(screen, "Back", "Back"), &VORN_SoundBase::ClosePop, [screen] {
        if (GameManager* gm = GameManager::Instance()) {
            gm->ShowUI(screen, false);
            gm->ShowLogin(true);
        }
    });
}
