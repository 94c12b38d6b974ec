// The e-mail sign-up form: address, password twice, the show-password switch and the validation
// prompt; create the account, and back to the landing screen.

#include "account/SignUpEmailUI.h"
#include "foundation/core/ScriptLocalization.h"
#include "foundation/shell/GameManager.h"
#include "scene/SceneKit.h"
#include "scene/ScreenBuilders.h"

// Builds the form on a component that is also a LoginEmailUI, so the show-password and back
// handlers come from that base while creating the account is its own. parts.shell must already be
// set.
void BuildSignUpScreen(MainSceneParts& parts) {
    platform::GameObject* screen = SceneKit::Screen(parts.screens, "SignUpEmailUI", false);
    SignUpEmailUI* form = screen->AddComponent<SignUpEmailUI>();
    parts.shell->SignUpEmailUI = screen;

    SceneKit::Label(screen, "Title", ScriptLocalization::UI_SIGN_UP());
    form->EmailInput = SceneKit::Input(screen, "EmailInput", platform::ContentType::EmailAddress,
                                       ScriptLocalization::UI_EMAIL());
    form->PasswordInput = SceneKit::Input(screen, "PasswordInput", platform::ContentType::Password,
                                          ScriptLocalization::UI_PASSWORD());
    form->PwdCheckInput = SceneKit::Input(screen, "PwdCheckInput", platform::ContentType::Password,
                                          ScriptLocalization::UI_PASSWORD_AGAIN());
    // The switch is created in its off state before the listener is attached, so setting that
    // first value cannot reach the handler.
    form->SwitchShowPassword =
        SceneKit::Toggle(screen, "SwitchShowPassword", ScriptLocalization::UI_SHOW_PASSWORD(), false);
    // The base class is named explicitly because the handler is a member of LoginEmailUI while
    // form points to the derived type.
    form->SwitchShowPassword->onValueChanged.AddPersistentListener<LoginEmailUI>(
        form, &LoginEmailUI::OnSwitchShowPassword);
    // The prompt goes directly under the screen that carries the form component, and no pointer to
    // it comes back.
    BuildValidationPrompt(screen);

    SceneKit::Bind(SceneKit::Button(screen, "CreateAccount", ScriptLocalization::UI_CREATE_ACCOUNT()), form,
                   &SignUpEmailUI::OnCreateAccount);
    SceneKit::Bind<LoginEmailUI>(SceneKit::Button(screen, "Back", ScriptLocalization::UI_BACK()), form,
                                 &LoginEmailUI::BackToLanding);
}
