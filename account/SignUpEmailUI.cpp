/*
 * Extends the e-mail login form with a repeated password and creates the account. OnCreateAccount
 * collects all input problems at once, and only a clean check leads to SignUp on the controller.
 * Its answer then either signs in through the inherited LoginWithEmailPassword or, when addresses
 * must be verified, requests the verification mail. The overrides handle the second password field
 * and leave the rest to the base class, so both fields are masked and emptied together.
 */
#include "account/SignUpEmailUI.h"

#include <exception>
#include <vector>

#include "account/VORN_AuthController.h"
#include "foundation/audio/VORN_SoundBase.h"
#include "foundation/core/ScriptLocalization.h"
#include "foundation/core/VORN_ConfigController.h"
#include "foundation/core/VORN_FormatHelper.h"
#include "foundation/shell/GameManager.h"

namespace {

// Characters, not bytes: a UTF-8 continuation byte does not start one.
size_t CharacterCount(const std::string& text) {
    // UTF-8 continuation bytes have the bit form 10xxxxxx, so the two bytes C3 A9 of "é" count as
    // one character.
    size_t n = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

}  // namespace

void SignUpEmailUI::Start() {
    LoginEmailUI::Start();
    if (PwdCheckInput) {
        PwdCheckInput->keyboardType = platform::TouchScreenKeyboardType::ASCIICapable;
        PwdCheckInput->onValidateInput = [](const std::string&, size_t, char32_t c) {
            return ValidatePassword(c);
        };
    }
}

// The base class also calls this when the form is enabled, so the stored choice reaches the second
// field as well. Storing the choice is left to the base.
void SignUpEmailUI::OnSwitchShowPassword(bool selected) {
    SetPasswordShown(PwdCheckInput, selected);
    LoginEmailUI::OnSwitchShowPassword(selected);
}

// Reached through the virtual call in LoginWithEmailPassword, which empties both fields before the
// sign-in.
void SignUpEmailUI::ClearPasswordFields() {
    LoginEmailUI::ClearPasswordFields();
    if (PwdCheckInput) PwdCheckInput->SetText("");
}

void SignUpEmailUI::OnCreateAccount() {
    VORN_SoundBase::PlayEffect(&VORN_SoundBase::Button);
    try {
        const std::string email = Trimmed(EmailInput ? EmailInput->text() : "");
        const std::string password = Trimmed(PasswordInput ? PasswordInput->text() : "");
        const std::string again = Trimmed(PwdCheckInput ? PwdCheckInput->text() : "");
        std::vector<std::string> notices;
        if (email.empty()) notices.push_back(ScriptLocalization::ERROR_EMAIL_REQUIRED());
        // An empty password gets only the "required" notice, not the length one on top.
        if (password.empty())
            notices.push_back(ScriptLocalization::ERROR_PASSWORD_REQUIRED());
        else if (CharacterCount(password) < kMinPasswordLength)
            notices.push_back(ScriptLocalization::ERROR_PASSWORD_TOO_SHORT());
        if (again.empty()) notices.push_back(ScriptLocalization::ERROR_PASSWORD_ENTER_AGAIN());
        // Compared only when both were entered: with both empty the user sees the two
        // missing-value notices and no mismatch.
        if (!password.empty() && !again.empty() && password != again)
            notices.push_back(ScriptLocalization::ERROR_PASSWORD_CHECK_AGAIN());
        ShowInputErrors(notices);
        if (!notices.empty()) return;

        VORN_AuthController* auth = VORN_AuthController::Instance();
        if (!auth) {
            GameManager::ShowErrorMessage(WithAddress(ScriptLocalization::MSG_CREATE_ACCOUNT_FAIL(), email));
            return;
        }
        // The answer may come after the form is destroyed, so the form is held weakly, and the
        // credentials are copied because the locals are gone by then.
        platform::Weak<SignUpEmailUI> self(this);
        auth->SignUp(email, password, [self, email, password](bool isSuccess) {
            if (!isSuccess) {
                GameManager::ShowErrorMessage(
                    WithAddress(ScriptLocalization::MSG_CREATE_ACCOUNT_FAIL(), email));
                return;
            }
            // Without verification the new account is signed in at once. If the form no longer
            // exists, the success notice still appears but no sign-in follows.
            if (!VORN_ConfigController::VERIFY_EMAIL_ACCOUNT()) {
                GameManager::ShowErrorMessage(ScriptLocalization::MSG_CREATE_ACCOUNT_OK());
                if (SignUpEmailUI* form = self.get()) form->LoginWithEmailPassword(email, password);
                return;
            }
            // Looked up again, since the controller may have changed between the request and its
            // answer.
            VORN_AuthController* controller = VORN_AuthController::Instance();
            if (!controller) {
                GameManager::ShowErrorMessage(ScriptLocalization::ERROR_EMAIL_VALIDATION_FAIL());
                return;
            }
            // No sign-in follows on this path, and the form stays open with its input; the user
            // only learns whether the mail was sent.
            controller->VerifyEmail([](bool sent) {
                GameManager::ShowErrorMessage(sent ? ScriptLocalization::MSG_EMAIL_VALIDATION()
                                                   : ScriptLocalization::ERROR_EMAIL_VALIDATION_FAIL());
            });
        });
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "OnCreateAccount");
    }
}

// The base call covers the inherited widgets; just the added field is handled here.
void SignUpEmailUI::RemapReferences(const platform::CloneMap& map) {
    LoginEmailUI::RemapReferences(map);
    map.RemapInPlace(PwdCheckInput);
}
