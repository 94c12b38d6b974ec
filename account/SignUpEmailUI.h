#pragma once
// The e-mail sign-up form: the login form with the password typed twice. Creating the account
// checks the address and both passwords first (each problem a notice; nothing is sent while one
// remains), then asks the sign-in controller to make the account. Without address verification the
// new account is signed in at once; with it, the verification mail is sent and the form stays.

#include <string>

#include "account/LoginEmailUI.h"

class SignUpEmailUI : public platform::Cloneable<SignUpEmailUI, LoginEmailUI> {
public:
    static constexpr size_t kMinPasswordLength = 6;  // characters, counted after trimming

    platform::InputField* PwdCheckInput = nullptr;  // the password typed again

    // The create-account button.
    void OnCreateAccount();
    // Both password fields plain or masked; the choice is stored at once.
    void OnSwitchShowPassword(bool selected) override;

    void Start() override;
    void RemapReferences(const platform::CloneMap& map) override;
    std::string TypeName() const override { return "SignUpEmailUI"; }

protected:
    void ClearPasswordFields() override;
};
