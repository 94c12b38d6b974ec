/*
 * Reads the form's two inputs, turns each missing value into a notice, and otherwise passes the
 * trimmed credentials to the shell. OnLogin checks the input and calls LoginWithEmailPassword,
 * which stores the credentials in the GameManager and then queues the hiding of the form and the
 * lobby sign-in on the main thread. Widgets, prompt and singletons are tested for null at each
 * use, so a partly wired scene skips a step instead of crashing. The trimming, notice and masking
 * helpers are also used by the sign-up form, which overrides the virtual ones to cover its extra
 * password field.
 */
#include "account/LoginEmailUI.h"

#include <exception>
#include <memory>

#include "account/VORN_AuthController.h"
#include "account/VORN_ValidationPrompt.h"
#include "foundation/audio/VORN_SoundBase.h"
#include "foundation/core/AUTH_ACCOUNT_TYPE.h"
#include "foundation/core/Loom.h"
#include "foundation/core/ScriptLocalization.h"
#include "foundation/core/VORN_ConfigController.h"
#include "foundation/core/VORN_FormatHelper.h"
#include "foundation/shell/GameManager.h"
#include "platform/runtime/GameObject.h"

std::string LoginEmailUI::Trimmed(const std::string& text) {
    const char* blanks = " \t\r\n\v\f";
    const size_t b = text.find_first_not_of(blanks);
    if (b == std::string::npos) return "";
    return text.substr(b, text.find_last_not_of(blanks) - b + 1);
}

std::string LoginEmailUI::WithAddress(std::string format, const std::string& address) {
    const std::string slot = "{0}";
    for (size_t at = format.find(slot); at != std::string::npos; at = format.find(slot, at + address.size()))
        format.replace(at, slot.size(), address);
    return format;
}

void LoginEmailUI::Start() {
    if (EmailInput) EmailInput->keyboardType = platform::TouchScreenKeyboardType::EmailAddress;
    if (PasswordInput) {
        PasswordInput->keyboardType = platform::TouchScreenKeyboardType::ASCIICapable;
        PasswordInput->onValidateInput = [](const std::string&, size_t, char32_t c) {
            return ValidatePassword(c);
        };
    }
}

void LoginEmailUI::OnEnable() {
    // A form shown again starts without the problems of its last use.
    if (VORN_ValidationPrompt* prompt = Prompt()) prompt->HidePrompt();
    VORN_ConfigController* config = VORN_ConfigController::Instance();
    if (!SwitchShowPassword || !config) return;
    // Set without notifying, then applied by the explicit call below, so the handler does not
    // depend on the toggle's own event. The call is virtual and therefore also masks fields added
    // by a derived form.
    SwitchShowPassword->SetIsOnWithoutNotify(config->ShowLoginPassword());
    OnSwitchShowPassword(SwitchShowPassword->isOn());
}

void LoginEmailUI::SetPasswordShown(platform::InputField* field, bool shown) {
    if (!field) return;
    field->contentType = shown ? platform::ContentType::Standard : platform::ContentType::Password;
    // Text already in the field has to be drawn again to follow the new content type.
    field->ForceLabelUpdate();
}

void LoginEmailUI::OnSwitchShowPassword(bool selected) {
    SetPasswordShown(PasswordInput, selected);
    if (VORN_ConfigController* config = VORN_ConfigController::Instance())
        config->SetShowLoginPassword(selected);
}

char32_t LoginEmailUI::ValidatePassword(char32_t c) {
    // These are Unicode whitespace code points, not just ASCII: for example 0xA0 is the no-break
    // space and 0x3000 the ideographic space. Trimmed knows only the six ASCII blanks, so the
    // wider set is stopped here, at typing.
    const bool blank = (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
                       (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
                       c == 0x205F || c == 0x3000;
    return blank ? 0 : c;
}

// Searched for at each call and not cached; the result can be null, which callers test.
VORN_ValidationPrompt* LoginEmailUI::Prompt() const {
    return gameObject()->GetComponentInChildren<VORN_ValidationPrompt>(true);
}

void LoginEmailUI::ShowInputErrors(const std::vector<std::string>& notices) {
    std::string all;
    for (const std::string& n : notices) {
        GameManager::ShowErrorMessage(n);
        // The line break goes only between notices: "A" and "B" become two lines, a single notice
        // stays as it is.
        all += all.empty() ? n : "\n" + n;
    }
    if (VORN_ValidationPrompt* prompt = Prompt()) {
        if (all.empty())
            prompt->HidePrompt();
        else
            prompt->ShowPrompt(all);
    }
}

void LoginEmailUI::OnLogin() {
    VORN_SoundBase::PlayEffect(&VORN_SoundBase::Button);
    // A standard exception from the check or the hand-over is logged here and does not leave the
    // button handler.
    try {
        const std::string email = Trimmed(EmailInput ? EmailInput->text() : "");
        const std::string password = Trimmed(PasswordInput ? PasswordInput->text() : "");
        std::vector<std::string> notices;
        if (email.empty()) notices.push_back(ScriptLocalization::ERROR_EMAIL_REQUIRED());
        if (password.empty()) notices.push_back(ScriptLocalization::ERROR_PASSWORD_REQUIRED());
        // Called for an empty list too, since that is what hides the prompt left by an earlier
        // failed attempt.
        ShowInputErrors(notices);
        if (notices.empty()) LoginWithEmailPassword(email, password);
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "OnLogin");
    }
}

void LoginEmailUI::LoginWithEmailPassword(const std::string& email, const std::string& password) {
    GameManager* gm = GameManager::Instance();
    // Leaving before the fields are cleared keeps the typed password when there is no shell to
    // take it.
    if (!gm) return;
    // Stored before the sign-in is queued, because LoginLobby is given only the account type.
    gm->CurrentLoginEmail = email;
    gm->CurrentLoginPassword = password;
    ClearPasswordFields();
    // The form may be destroyed before the queued work runs. The weak reference then yields null
    // and neither the hiding nor the sign-in takes place.
    platform::Weak<LoginEmailUI> self(this);
    Loom::QueueOnMainThread([self] {
        LoginEmailUI* form = self.get();
        GameManager* shell = GameManager::Instance();
        if (!form || !shell) return;
        shell->ShowUI(form->gameObject(), false);
        shell->LoginLobby(AUTH_ACCOUNT_TYPE::EMAIL);
    });
}

void LoginEmailUI::ClearPasswordFields() {
    if (PasswordInput) PasswordInput->SetText("");
}

void LoginEmailUI::OnForgetPassword() {
    VORN_SoundBase::PlayEffect(&VORN_SoundBase::Button);
    const std::string email = Trimmed(EmailInput ? EmailInput->text() : "");
    if (email.empty()) {
        ShowInputErrors({ScriptLocalization::ERROR_EMAIL_REQUIRED()});
        return;
    }
    ShowInputErrors({});
    // Captures the address by value and not the form, so the answer can arrive after the form is
    // gone.
    const auto answer = [email](bool isSuccess) {
        GameManager::ShowErrorMessage(isSuccess
                                          ? ScriptLocalization::MSG_EMAIL_REST_PASSWORD()
                                          : WithAddress(ScriptLocalization::ERROR_ACCOUNT_EMAIL(), email));
    };
    VORN_AuthController* auth = VORN_AuthController::Instance();
    if (!auth) {
        // Without a controller the user gets the same failure notice as for a refused reset.
        answer(false);
        return;
    }
    auth->ResetPassword(email, answer);
}

void LoginEmailUI::OnSignUp() {
    VORN_SoundBase::PlayEffect(&VORN_SoundBase::Button);
    if (GameManager* gm = GameManager::Instance()) {
        gm->ShowUI(gameObject(), false);
        gm->ShowSignUp(true);
    }
}

void LoginEmailUI::BackToLanding() {
    VORN_SoundBase::PlayEffect(&VORN_SoundBase::ClosePop);
    if (GameManager* gm = GameManager::Instance()) {
        gm->ShowUI(gameObject(), false);
        gm->ShowLogin(true);
    }
}

// A widget pointer added to this class needs its own line here, or it is left out of the remapping
// when the form is cloned.
void LoginEmailUI::RemapReferences(const platform::CloneMap& map) {
    map.RemapInPlace(SwitchShowPassword);
    map.RemapInPlace(EmailInput);
    map.RemapInPlace(PasswordInput);
}
