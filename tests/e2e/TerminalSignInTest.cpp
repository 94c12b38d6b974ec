// The terminal player's sign-in side: what each sign-in provider answers, the cloud's mails and
// their links, as a person at the terminal uses them (the app itself stepped on the world's clock).

#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "app/TerminalPlayer.h"
#include "foundation/core/ScriptLocalization.h"
#include "foundation/ui/MaskUI.h"
#include "foundation/ui/VORN_PopupManager.h"
#include "platform/cloud/Backend.h"
#include "platform/runtime/GameObject.h"
#include "scene/MainScene.h"
#include "tests/support/World.h"

namespace {

using testing_support::World;

// Drives the sign-in screens of one app by taps and typing, while terminal commands choose what a
// provider answers and work on the mails the cloud has sent. Commands write to two string streams,
// one for results and one for refusals, which the tests search. Each tap or typed text is followed
// by one world step, and a sign-in is waited for by running the world until the mask is gone. The
// screen then on top tells how it ended.
struct Terminal {
    // The order of the members matters: the app, the scope and the terminal are each built from
    // members above them, and are destroyed before them.
    World world;
    AppInstance& app = world.AddApp();
    platform::PlayerScope scope{app.player()};
    std::ostringstream out;
    std::ostringstream err;
    TerminalPlayer terminal{app.player(), out, err};

    Terminal() {
        terminal.SetApp(&app);
        world.Step();
    }
    // A failed ASSERT leaves only this helper, not the calling test, so the name is put in the
    // message to show which tap went wrong.
    void Tap(const std::string& name) {
        ASSERT_TRUE(app.player().Input().Tap(name)) << name;
        world.Step();
    }
    void Type(const std::string& name, const std::string& text) {
        ASSERT_TRUE(app.player().Input().Type(name, text)) << name;
        world.Step();
    }
    // Walks the screens from the last child, the topmost, down to the first and returns the first
    // one shown. GameUI is passed over, and the result is empty when no other screen is shown.
    std::string Top() {
        platform::GameObject* screens = MainScene::Screens(app.player());
        for (int i = screens->ChildCount() - 1; i >= 0; --i)
            if (screens->GetChild(i)->activeSelf() && screens->GetChild(i)->name() != "GameUI")
                return screens->GetChild(i)->name();
        return "";
    }
    // The mask over the screens stands for work in progress; the popup manager is reached through
    // the player that the scope made current.
    bool Busy() { return VORN_PopupManager::Instance()->MaskUI->gameObject()->activeSelf(); }
    // The top screen once the sign-in has ended.
    std::string Settled() {
        // The wait ends after 30 simulated seconds even if the mask is still up; Top then names
        // whatever screen is there and the caller's comparison decides.
        world.RunUntil([this] { return !Busy(); }, 30);
        return Top();
    }
};

TEST(TerminalSignIn, EachProviderAnswersAsTheTerminalSays) {
    struct Case {
        const char* provider;
        const char* answer;
        const char* button;
        const char* endsOn;
    };
    // For every provider only "accept" leads to the lobby; a cancelled or failed sign-in leaves
    // the person on the login screen.
    const Case cases[] = {
        {"facebook", "accept", "LoginUI/Facebook", "LobbyUI"},
        {"facebook", "cancel", "LoginUI/Facebook", "LoginUI"},
        {"facebook", "fail", "LoginUI/Facebook", "LoginUI"},
        {"google", "accept", "LoginUI/Google", "LobbyUI"},
        {"google", "cancel", "LoginUI/Google", "LoginUI"},
        {"google", "fail", "LoginUI/Google", "LoginUI"},
        {"apple", "accept", "LoginUI/Apple", "LobbyUI"},
        {"apple", "cancel", "LoginUI/Apple", "LoginUI"},
        {"apple", "fail", "LoginUI/Apple", "LoginUI"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.provider) + " " + c.answer);
        // A new world for each case, so no signed-in user, provider answer or printed line carries
        // over.
        Terminal t;
        // Cancel first, then the answer of the case: the last word counts.
        ASSERT_TRUE(t.terminal.Execute(std::string("provider ") + c.provider + " cancel"));
        ASSERT_TRUE(t.terminal.Execute(std::string("provider ") + c.provider + " " + c.answer));
        EXPECT_NE(t.out.str().find(std::string("-- ") + c.provider + " sign-ins now answer " + c.answer),
                  std::string::npos);
        // The terms are accepted before the provider's button is tapped, in a frame of their own.
        t.Tap("AcceptPolicyToggleEN");
        t.Tap(c.button);
        // One more frame for the sign-in to get going, since Settled waits only while the mask is
        // up.
        t.world.Step();
        EXPECT_EQ(t.Settled(), c.endsOn);
    }
}

TEST(TerminalSignIn, BadProviderCommandsAreRefused) {
    Terminal t;
    // In order: no arguments, no answer, an unknown provider, and two unknown answers for known
    // providers.
    for (const char* line : {"provider", "provider facebook", "provider yahoo accept",
                             "provider google maybe", "provider apple never"}) {
        SCOPED_TRACE(line);
        // Emptied for each line, so the message found below belongs to this command and not to an
        // earlier one.
        t.err.str("");
        EXPECT_FALSE(t.terminal.Execute(line));
        EXPECT_NE(t.err.str().find("provider: "), std::string::npos);
    }
}

// A reset mail is listed with its address, kind and link, and following it sets the new password;
// mail numbers outside the outbox are refused.
TEST(TerminalSignIn, TheOutboxListsTheMailsAndFollowSetsANewPassword) {
    Terminal t;
    ASSERT_TRUE(t.terminal.Execute("outbox"));
    EXPECT_NE(t.out.str().find("== outbox (0 mails)"), std::string::npos);
    ASSERT_TRUE(t.world.Cloud().Outbox().empty());

    t.Tap("AcceptPolicyToggleEN");
    t.Tap("LoginUI/Email");
    t.Tap("LoginEmailUI/SignUp");
    t.Type("SignUpEmailUI/EmailInput", "ann@example.com");
    t.Type("SignUpEmailUI/PasswordInput", "secret1");
    t.Type("SignUpEmailUI/PwdCheckInput", "secret1");
    t.Tap("SignUpEmailUI/CreateAccount");
    // Both conditions are needed: the lobby must be on top and the mask gone before the next tap.
    t.world.RunUntil([&t] { return t.Top() == "LobbyUI" && !t.Busy(); }, 30);
    t.Tap("LobbyUI/Settings");
    t.Tap("LoginType/SignOut");
    t.Tap("LoginUI/Email");
    t.Type("LoginEmailUI/EmailInput", "ann@example.com");
    t.Tap("LoginEmailUI/ForgetPassword");
    t.world.RunUntil([&t] { return t.world.Cloud().Outbox().size() == 1; }, 30);

    // Drops the earlier "0 mails" listing, so that only the new one is searched.
    t.out.str("");
    ASSERT_TRUE(t.terminal.Execute("outbox"));
    const std::string listed = t.out.str();
    // Read from the backend itself, so the printed link is checked against the code really issued.
    const std::string code = t.world.Cloud().Outbox()[0].code;
    EXPECT_NE(listed.find("== outbox (1 mail)"), std::string::npos) << listed;
    EXPECT_NE(listed.find("1. to ann@example.com: password reset"), std::string::npos) << listed;
    EXPECT_NE(listed.find("code=" + code), std::string::npos) << listed;

    // Mails are numbered from 1 and there is just one, so 0 and 2 are both outside. The others
    // lack the number or the password, give a word for the number, or give one too large for 64
    // bits. None of them uses up the mail, as the good command below still works.
    for (const char* bad : {"follow", "follow 0", "follow 2 better7", "follow x better7", "follow 1",
                            "follow 99999999999999999999 better7"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(t.terminal.Execute(bad));
    }
    ASSERT_TRUE(t.terminal.Execute("follow 1 better7")) << t.err.str();
    EXPECT_NE(t.out.str().find("-- new password set for ann@example.com"), std::string::npos);

    // Only the password is typed: the address field must still hold what was entered before the
    // reset.
    t.Type("LoginEmailUI/PasswordInput", "better7");
    t.Tap("LoginEmailUI/Login");
    EXPECT_EQ(t.Settled(), "LobbyUI");
}

}  // namespace
