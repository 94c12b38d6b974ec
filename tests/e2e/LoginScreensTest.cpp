// The sign-in screens as a user meets them: the consent of the device's language zone before any
// sign-in, the e-mail forms' checks and prompts, the password fields' filter and show-password
// switch, and the passwords gone from the fields once a sign-in has them.

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "account/LoginEmailUI.h"
#include "account/VORN_ValidationPrompt.h"
#include "foundation/core/ScriptLocalization.h"
#include "foundation/core/VORN_ConfigController.h"
#include "foundation/shell/VORN_DeleteAccountOption.h"
#include "foundation/ui/VORN_PopupManager.h"
#include "foundation/ui/VORN_SnackBar.h"
#include "platform/runtime/Device.h"
#include "platform/runtime/Preferences.h"
#include "platform/runtime/SystemInfo.h"
#include "platform/runtime/Widgets.h"
#include "scene/MainScene.h"
#include "tests/support/AppFixture.h"
#include "tests/support/TestPlayer.h"
#include "tests/support/World.h"

namespace {

using testing_support::App;
using Notices = std::vector<std::string>;
using L = ScriptLocalization;
using platform::SystemLanguage;

platform::InputField* Field(App& app, const std::string& screen, const std::string& name) {
    platform::GameObject* o = app.Screen(screen)->Find(name);
    return o ? o->GetComponent<platform::InputField>() : nullptr;
}

void Type(App& app, const std::string& path, const std::string& text) {
    ASSERT_TRUE(app.player().Input().Type(path, text)) << path;
    app.Frames(1);
}

// The prompt's message while it is shown, "" while hidden.
std::string PromptOf(App& app, const std::string& screen) {
    platform::GameObject* o = app.Screen(screen)->Find("ValidationPrompt");
    if (!o || !o->activeInHierarchy()) return "";
    return o->GetComponent<VORN_ValidationPrompt>()->PromptMessage();
}

TEST(LoginScreens, TheLandingScreenShowsTheConsentOfTheDeviceZone) {
    struct Case {
        SystemLanguage language;
        const char* panel;
        bool rateImage;
    };
    const Case cases[] = {
        {SystemLanguage::Chinese, "AcceptPolicyPanelTW", true},
        {SystemLanguage::ChineseTraditional, "AcceptPolicyPanelTW", true},
        {SystemLanguage::ChineseSimplified, "AcceptPolicyPanelCN", false},
        {SystemLanguage::English, "AcceptPolicyPanelEN", false},
        {SystemLanguage::French, "AcceptPolicyPanelEN", false},
    };
    const char* const panels[] = {"AcceptPolicyPanelTW", "AcceptPolicyPanelCN", "AcceptPolicyPanelEN"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.panel + std::string(" ") + std::to_string(static_cast<int>(c.language)));
        testing_support::World world;
        AppInstanceOptions options;
        options.scene = [language = c.language](platform::Player& p) {
            p.System().SetLanguage(language);
            MainScene::Build(p);
        };
        AppInstance& app = world.AddApp(std::move(options));
        platform::PlayerScope scope(app.player());
        world.Step();
        platform::GameObject* login = MainScene::Screens(app.player())->Find("LoginUI");
        ASSERT_NE(login, nullptr);
        for (const char* p : panels) EXPECT_EQ(login->Find(p)->activeSelf(), std::string(p) == c.panel) << p;
        EXPECT_EQ(login->Find("RateImage")->activeSelf(), c.rateImage);
        EXPECT_EQ(login->Find("VersionText")->GetComponent<platform::Text>()->text,
                  L::TITLE_GAME_VERSION() + " " + app.player().System().AppVersion());

        // Only the zone's own toggle counts: the other zones' toggles on change nothing.
        for (const char* p : panels)
            if (std::string(p) != c.panel)
                login->Find(p)->GetComponentInChildren<platform::Toggle>(true)->SetIsOn(true);
        ASSERT_TRUE(app.player().Input().Tap("LoginUI/Guest"));
        world.Step();
        VORN_SnackBar* bar = VORN_PopupManager::Instance()->snackBar;
        EXPECT_EQ(bar->Message(), L::ERROR_ACCEPT_USER_AGREEMENT());
    }
}

TEST(LoginScreens, EverySignInAsksForConsentButTheTermsAndHelpDoNot) {
    struct Case {
        const char* button;
        bool needsConsent;
        const char* call;  // what the account side hears once the terms are accepted ("" nothing)
    };
    const Case cases[] = {
        {"LoginUI/Guest", true, "Login 1"},
        {"LoginUI/Apple", true, "Login 11"},
        {"LoginUI/Facebook", true, "Login 12"},
        {"LoginUI/Google", true, "Login 13"},
        {"LoginUI/Email", true, ""},
        {"LoginUI/Terms", false, ""},
        {"LoginUI/Help", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        App app;
        app.AcceptTerms(false);
        app.Tap(c.button);
        if (c.needsConsent) {
            EXPECT_EQ(app.NoticesFor(3), Notices{L::ERROR_ACCEPT_USER_AGREEMENT()});
            EXPECT_TRUE(app.account.calls.empty());
            EXPECT_EQ(app.ShownScreens(), std::vector<std::string>{"LoginUI"});
            EXPECT_TRUE(app.player().Device().OpenedUrls().empty());
            app.AcceptTerms(true);
            app.Tap(c.button);
        } else {
            app.Frames(2);
            EXPECT_FALSE(app.Bar().IsShowing());
            EXPECT_EQ(app.player().Device().OpenedUrls().size(), 1u);
        }
        if (*c.call) {
            EXPECT_EQ(app.account.Count(c.call), 1);
        }
        if (std::string(c.button) == "LoginUI/Email") {
            EXPECT_EQ(app.Top(), "LoginEmailUI");
        }
    }
}

TEST(LoginScreens, TheLoginFormChecksBothFieldsAndPromptsWhatIsMissing) {
    struct Case {
        const char* email;
        const char* password;
        std::vector<std::string (*)()> notices;  // none: the sign-in starts
    };
    const Case cases[] = {
        {"", "", {L::ERROR_EMAIL_REQUIRED, L::ERROR_PASSWORD_REQUIRED}},
        {" \t", "secret1", {L::ERROR_EMAIL_REQUIRED}},
        {"ann@example.com", "", {L::ERROR_PASSWORD_REQUIRED}},
        {"  ann@example.com ", "secret1", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.email) + "|" + c.password);
        App app;
        app.Tap("LoginUI/Email");
        Type(app, "LoginEmailUI/EmailInput", c.email);
        Type(app, "LoginEmailUI/PasswordInput", c.password);
        app.Tap("LoginEmailUI/Login");
        Notices expected;
        for (auto term : c.notices) expected.push_back(term());
        std::string prompt;
        for (const std::string& n : expected) prompt += (prompt.empty() ? "" : "\n") + n;
        EXPECT_EQ(PromptOf(app, "LoginEmailUI"), prompt);
        EXPECT_EQ(app.NoticesFor(7), expected);
        if (!expected.empty()) {
            EXPECT_EQ(app.account.Count("Login"), 0);
            EXPECT_EQ(app.Top(), "LoginEmailUI");
            EXPECT_EQ(Field(app, "LoginEmailUI", "PasswordInput")->text(), c.password);  // kept
            app.Tap("LoginEmailUI/Back");
            app.Tap("LoginUI/Email");
            EXPECT_EQ(PromptOf(app, "LoginEmailUI"), "");  // shown again, without the old problems
            continue;
        }
        // The trimmed address and the password go to the shell; the form hides and forgets the
        // password but keeps the address for another try.
        EXPECT_EQ(app.account.Count("Login 2"), 1);
        EXPECT_EQ(app.shell->CurrentLoginEmail, "ann@example.com");
        EXPECT_FALSE(app.Shown("LoginEmailUI"));
        EXPECT_EQ(Field(app, "LoginEmailUI", "PasswordInput")->text(), "");
        EXPECT_EQ(Field(app, "LoginEmailUI", "EmailInput")->text(), c.email);
    }
}

// What a person types into a password field arrives without whitespace; the address field takes
// what is typed (its blanks are trimmed when it is used).
TEST(LoginScreens, PasswordFieldsRefuseWhitespaceAsItIsTyped) {
    App app;
    app.Tap("LoginUI/Email");
    Type(app, "LoginEmailUI/PasswordInput", " se cret\t1\xE3\x80\x80");  // ends in an ideographic space
    Type(app, "LoginEmailUI/EmailInput", " ann@example.com ");
    EXPECT_EQ(Field(app, "LoginEmailUI", "PasswordInput")->text(), "secret1");
    EXPECT_EQ(Field(app, "LoginEmailUI", "EmailInput")->text(), " ann@example.com ");
    EXPECT_EQ(Field(app, "LoginEmailUI", "PasswordInput")->keyboardType,
              platform::TouchScreenKeyboardType::ASCIICapable);
    EXPECT_EQ(Field(app, "LoginEmailUI", "EmailInput")->keyboardType,
              platform::TouchScreenKeyboardType::EmailAddress);
    app.Tap("LoginEmailUI/SignUp");
    for (const char* f : {"PasswordInput", "PwdCheckInput"}) {
        Type(app, std::string("SignUpEmailUI/") + f, "p\xC3\xA4ss word");
        EXPECT_EQ(Field(app, "SignUpEmailUI", f)->text(), "p\xC3\xA4ssword") << f;
    }
    EXPECT_EQ(LoginEmailUI::ValidatePassword(U'a'), U'a');
    EXPECT_EQ(LoginEmailUI::ValidatePassword(U' '), 0u);
}

// The show-password choice is stored and shared: switched on in the login form, both password
// fields of the sign-up form show plainly when it opens, and the choice survives the preferences
// being read again.
TEST(LoginScreens, TheShowPasswordChoiceIsStoredAndSharedByBothForms) {
    App app;
    const auto masked = [&app](const char* screen, const char* field) {
        return Field(app, screen, field)->contentType == platform::ContentType::Password;
    };
    app.Tap("LoginUI/Email");
    EXPECT_TRUE(masked("LoginEmailUI", "PasswordInput"));
    app.Tap("LoginEmailUI/SwitchShowPassword");
    EXPECT_FALSE(masked("LoginEmailUI", "PasswordInput"));
    EXPECT_TRUE(VORN_ConfigController::Instance()->ShowLoginPassword());
    EXPECT_EQ(app.player().Prefs().GetInt(VORN_ConfigController::PREF_KEY_SHOWLOGINPASS, -1), 1);

    app.Tap("LoginEmailUI/SignUp");
    EXPECT_FALSE(masked("SignUpEmailUI", "PasswordInput"));
    EXPECT_FALSE(masked("SignUpEmailUI", "PwdCheckInput"));
    app.Tap("SignUpEmailUI/SwitchShowPassword");  // off again, for both
    EXPECT_TRUE(masked("SignUpEmailUI", "PasswordInput"));
    EXPECT_TRUE(masked("SignUpEmailUI", "PwdCheckInput"));
    app.Tap("SignUpEmailUI/Back");
    app.Tap("LoginUI/Email");
    EXPECT_TRUE(masked("LoginEmailUI", "PasswordInput"));
    EXPECT_FALSE(
        app.Screen("LoginEmailUI")->Find("SwitchShowPassword")->GetComponent<platform::Toggle>()->isOn());
}

// The prompt keeps its message while hidden or without a label, and writes it into a label set later
// when it starts.
TEST(LoginScreens, AValidationPromptKeepsItsMessageForItsLabel) {
    testing_support::TestPlayer tp;
    platform::GameObject* o = tp->CreateObject("Prompt");
    auto* prompt = o->AddComponent<VORN_ValidationPrompt>();
    prompt->ShowPrompt("first");  // no label yet
    EXPECT_TRUE(o->activeSelf());
    EXPECT_EQ(prompt->PromptMessage(), "first");
    prompt->HidePrompt();
    EXPECT_FALSE(o->activeSelf());
    EXPECT_EQ(prompt->PromptMessage(), "first");

    prompt->promptText = o->AddComponent<platform::Text>();
    EXPECT_EQ(prompt->promptText->text, "");
    o->SetActive(true);
    tp.Frames(1);  // it starts
    EXPECT_EQ(prompt->promptText->text, "first");
    prompt->SetPromptMessage("second");
    EXPECT_EQ(prompt->promptText->text, "second");
}

TEST(LoginScreens, TheDeleteAccountChoiceReadsAsItsFields) {
    const std::pair<DELETE_ACCOUNT_OPTION, const char*> cases[] = {
        {DELETE_ACCOUNT_OPTION::DELETE_ACCOUNT_CANCEL, R"({"Option":0})"},
        {DELETE_ACCOUNT_OPTION::DELETE_ACCOUNT_OK, R"({"Option":1})"},
    };
    for (const auto& [option, text] : cases) {
        VORN_DeleteAccountOption value;
        value.Option = option;
        EXPECT_EQ(value.ToString(), text);
    }
    EXPECT_EQ(VORN_DeleteAccountOption{}.Option, DELETE_ACCOUNT_OPTION::DELETE_ACCOUNT_CANCEL);
}

}  // namespace
