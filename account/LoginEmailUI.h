#pragma once
// The e-mail login form: address, password, the show-password switch and the forgotten-password
// link. What was typed is checked before anything is asked of the account side; each problem is a
// notice (and the form's validation prompt shows them), and the form stays with what was typed.
// Handing over to a sign-in, the form hides itself and empties its password fields: the password
// goes to the shell for that one sign-in and nowhere else.
//
// The show-password choice is the stored ShowLoginPassword, shared with the sign-up form and applied
// whenever a form is shown. Password fields refuse whitespace as it is typed.

#include <string>
#include <vector>

#include "platform/runtime/Component.h"
#include "platform/runtime/Widgets.h"

class VORN_ValidationPrompt;

class LoginEmailUI : public platform::Cloneable<LoginEmailUI> {
public:
    platform::Toggle* SwitchShowPassword = nullptr;
    platform::InputField* EmailInput = nullptr;
    platform::InputField* PasswordInput = nullptr;

    // The show-password toggle: plain or masked password fields; the choice is stored at once.
    virtual void OnSwitchShowPassword(bool selected);

    // The login button: the button sound; both fields are required (each missing one a notice);
    // then LoginWithEmailPassword with the trimmed address and password.
    void OnLogin();
    // This form hidden, the sign-up form shown.
    void OnSignUp();
    // The forgotten-password link: the address is required; the reset mail's outcome is a notice.
    void OnForgetPassword();
    // The "ClosePop" sound, this form hidden, the landing screen shown.
    void BackToLanding();
    // The address and password to the shell, this form hidden and emptied of its passwords, then the
    // shell's EMAIL sign-in (on the main thread).
    void LoginWithEmailPassword(const std::string& email, const std::string& password);
    // The password fields' character filter: whitespace is refused (0), anything else kept.
    static char32_t ValidatePassword(char32_t addedChar);

    void Start() override;
    void OnEnable() override;
    void RemapReferences(const platform::CloneMap& map) override;
    std::string TypeName() const override { return "LoginEmailUI"; }

protected:
    // The text without blanks at either end.
    static std::string Trimmed(const std::string& text);
    // A notice format with every "{0}" replaced by the address.
    static std::string WithAddress(std::string format, const std::string& address);
    // A form's notices, shown one after the other and together in its validation prompt; none hides
    // the prompt.
    void ShowInputErrors(const std::vector<std::string>& notices);
    void SetPasswordShown(platform::InputField* field, bool shown);
    virtual void ClearPasswordFields();
    VORN_ValidationPrompt* Prompt() const;
};
