// The e-mail login form: address, password, the show-password switch and the validation prompt;
// login, the forgotten password, sign-up and back.

#include "account/LoginEmailUI.h"
#include "account/VORN_ValidationPrompt.h"
#include "foundation/core/ScriptLocalization.h"
#include "foundation/shell/GameManager.h"
#include "scene/SceneKit.h"
#include "scene/ScreenBuilders.h"

// The form starts hidden under parts.screens, and its root object goes to the shell, so both
// parts.screens and parts.shell must be set before this runs; MainScene::Build fills them first.
// The form component keeps the two inputs and the switch, while the buttons are only bound to it
// and not stored.
void BuildLoginEmailScreen(MainSceneParts& parts) {
    platform::GameObject* screen = SceneKit::Screen(parts.screens, "LoginEmailUI", false);
    LoginEmailUI* form = screen->AddComponent<LoginEmailUI>();
    parts.shell->LoginEmailUI = screen;

    SceneKit::Label(screen, "Title", ScriptLocalization::ACCOUNT_TYPE_EMAIL());
    form->EmailInput = SceneKit::Input(screen, "EmailInput", platform::ContentType::EmailAddress,
                                       ScriptLocalization::UI_EMAIL());
    form->PasswordInput = SceneKit::Input(screen, "PasswordInput", platform::ContentType::Password,
                                          ScriptLocalization::UI_PASSWORD());
    // The switch starts off, which matches the password field made with the Password content type.
    // Its listener is added after the start state is set, so building the form does not call
    // OnSwitchShowPassword.
    form->SwitchShowPassword =
        SceneKit::Toggle(screen, "SwitchShowPassword", ScriptLocalization::UI_SHOW_PASSWORD(), false);
    form->SwitchShowPassword->onValueChanged.AddPersistentListener<LoginEmailUI>(
        form, &LoginEmailUI::OnSwitchShowPassword);
    BuildValidationPrompt(screen);

    SceneKit::Bind(SceneKit::Button(screen, "Login", ScriptLocalization::UI_LOGIN()), form,
                   &LoginEmailUI::OnLogin);
    SceneKit::Bind(SceneKit::Button(screen, "ForgetPassword", ScriptLocalization::UI_FORGOT_PASSWORD()), form,
                   &LoginEmailUI::OnForgetPassword);
    SceneKit::Bind(SceneKit::Button(screen, "SignUp", ScriptLocalization::UI_SIGN_UP()), form,
                   &LoginEmailUI::OnSignUp);
    SceneKit::Bind(SceneKit::Button(screen, "Back", ScriptLocalization::UI_BACK()), form,
                   &LoginEmailUI::BackToLanding);
}

// The prompt component and its text share one object, so switching that object on or off affects
// both. It starts inactive, and nothing is returned: the caller gets no pointer to the prompt.
void BuildValidationPrompt(platform::GameObject* form) {
    platform::GameObject* o = form->CreateChild("ValidationPrompt");
    VORN_ValidationPrompt* prompt = o->AddComponent<VORN_ValidationPrompt>();
    prompt->promptText = o->AddComponent<platform::Text>();
    o->SetActive(false);
}
