// The e-mail forms' own checks: what the user typed is checked before anything is asked of the
// account side, with one notice per problem, and the form stays with what was typed.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/core/ScriptLocalization.h"
#include "tests/support/AppFixture.h"

namespace {

using testing_support::App;
using Notices = std::vector<std::string>;
using L = ScriptLocalization;
using Term = std::string (*)();  // read while the case's Player is current

struct SignUpCase {
    const char* name;
    const char* email;
    const char* password;
    const char* again;
    std::vector<Term> notices;
};

TEST(EmailForms, CreatingAnAccountChecksWhatWasTyped) {
    const SignUpCase cases[] = {
        {"nothing typed",
         "",
         "",
         "",
         {L::ERROR_EMAIL_REQUIRED, L::ERROR_PASSWORD_REQUIRED, L::ERROR_PASSWORD_ENTER_AGAIN}},
        {"no address, short password, no repeat",
         "",
         "abc",
         "",
         {L::ERROR_EMAIL_REQUIRED, L::ERROR_PASSWORD_TOO_SHORT, L::ERROR_PASSWORD_ENTER_AGAIN}},
        {"five characters", "ann@example.com", "abcde", "abcde", {L::ERROR_PASSWORD_TOO_SHORT}},
        // Characters count, not bytes, after the blanks around them are trimmed.
        {"five wide characters", "ann@example.com", " äöüßé ", "äöüßé", {L::ERROR_PASSWORD_TOO_SHORT}},
        {"passwords differ", "ann@example.com", "secret1", "secret2", {L::ERROR_PASSWORD_CHECK_AGAIN}},
        {"short and different",
         "ann@example.com",
         "abc",
         "abd",
         {L::ERROR_PASSWORD_TOO_SHORT, L::ERROR_PASSWORD_CHECK_AGAIN}},
    };
    for (const SignUpCase& c : cases) {
        SCOPED_TRACE(c.name);
        App app;
        app.Tap("LoginUI/Email");
        app.Tap("LoginEmailUI/SignUp");
        ASSERT_TRUE(app.player().Input().Type("SignUpEmailUI/EmailInput", c.email));
        ASSERT_TRUE(app.player().Input().Type("SignUpEmailUI/PasswordInput", c.password));
        ASSERT_TRUE(app.player().Input().Type("SignUpEmailUI/PwdCheckInput", c.again));
        app.Frames(1);
        app.Tap("SignUpEmailUI/CreateAccount");
        Notices expected;
        for (Term t : c.notices) expected.push_back(t());
        EXPECT_EQ(app.NoticesFor(12), expected);
        EXPECT_TRUE(app.account.calls.empty());
        EXPECT_EQ(app.Top(), "SignUpEmailUI");
        auto* field =
            app.Screen("SignUpEmailUI")->Find("PasswordInput")->GetComponent<platform::InputField>();
        std::string typed = c.password;  // what the field let in: whitespace is refused
        std::erase(typed, ' ');
        EXPECT_EQ(field->text(), typed);
    }
}

// Input that passes the checks goes to the sign-in controller: a new address becomes an account,
// which is then signed in through the shell with the trimmed address; an address already taken is
// refused with a notice that names it, and the form stays with what was typed.
TEST(EmailForms, ACheckedSignUpMakesTheAccountAndSignsItIn) {
    App app;
    const auto signUp = [&app](const std::string& email, const std::string& password) {
        app.Tap("LoginUI/Email");
        app.Tap("LoginEmailUI/SignUp");
        ASSERT_TRUE(app.player().Input().Type("SignUpEmailUI/EmailInput", email));
        ASSERT_TRUE(app.player().Input().Type("SignUpEmailUI/PasswordInput", password));
        ASSERT_TRUE(app.player().Input().Type("SignUpEmailUI/PwdCheckInput", password));
        app.Frames(1);
        app.Tap("SignUpEmailUI/CreateAccount");
    };
    const auto field = [&app](const char* name) {
        return app.Screen("SignUpEmailUI")->Find(name)->GetComponent<platform::InputField>()->text();
    };
    signUp(" ann@example.com ", "secret");  // six characters are enough
    EXPECT_EQ(app.NoticesFor(4), Notices{L::MSG_CREATE_ACCOUNT_OK()});
    EXPECT_EQ(app.account.calls, (std::vector<std::string>{"Login 2", "OnEnterLobby"}));
    EXPECT_EQ(app.Top(), "LobbyUI");
    EXPECT_FALSE(app.Shown("SignUpEmailUI"));
    EXPECT_EQ(field("PasswordInput"), "");
    EXPECT_EQ(field("PwdCheckInput"), "");

    app.shell->LogoutLobby();
    app.Frames(1);
    app.account.calls.clear();
    signUp("ann@example.com", "secret2");
    std::string refused = L::MSG_CREATE_ACCOUNT_FAIL();
    refused.replace(refused.find("{0}"), 3, "ann@example.com");
    EXPECT_EQ(app.NoticesFor(4), Notices{refused});
    EXPECT_EQ(app.account.Count("Login"), 0);
    EXPECT_EQ(app.Top(), "SignUpEmailUI");
    EXPECT_EQ(field("PasswordInput"), "secret2");
}

TEST(EmailForms, TheForgottenPasswordNeedsAnAddress) {
    App app;
    app.Tap("LoginUI/Email");
    app.Tap("LoginEmailUI/ForgetPassword");
    EXPECT_EQ(app.NoticesFor(4), Notices{L::ERROR_EMAIL_REQUIRED()});

    // No account has that address: the reset mail is refused, and the notice names the trimmed address.
    ASSERT_TRUE(app.player().Input().Type("LoginEmailUI/EmailInput", "  ann@example.com "));
    app.Frames(1);
    app.Tap("LoginEmailUI/ForgetPassword");
    app.Frames(2);
    std::string refused = L::ERROR_ACCOUNT_EMAIL();
    refused.replace(refused.find("{0}"), 3, "ann@example.com");
    EXPECT_EQ(app.NoticesFor(4), Notices{refused});
    EXPECT_EQ(app.Top(), "LoginEmailUI");
    EXPECT_TRUE(app.account.calls.empty());
}

}  // namespace
