// Every button plays its effect before it acts: a sample over the screens, pickers and popups.
// Where the action makes a sound of its own (a notice, the lobby music), that one comes second.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/AppFixture.h"

namespace {

using testing_support::App;

struct ButtonCase {
    std::vector<std::string> path;  // taps that lead to the button ("back": the back key)
    const char* button;
    const char* clip;
    const char* then = nullptr;  // the action's own sound, after the button's
};

const char* const kLobby = "@lobby";  // a path entry: the lobby as a sign-in leaves it

TEST(ButtonSounds, EachButtonPlaysItsEffectFirst) {
    const ButtonCase cases[] = {
        {{}, "LoginUI/Guest", "Button", "LobbyMusic"},
        {{}, "LoginUI/Email", "Button"},
        {{}, "LoginUI/Terms", "Button"},
        {{}, "LoginUI/Help", "Button"},
        {{"LoginUI/Email"}, "LoginEmailUI/Login", "Button", "Message"},
        {{"LoginUI/Email"}, "LoginEmailUI/ForgetPassword", "Button", "Message"},
        {{"LoginUI/Email"}, "LoginEmailUI/SignUp", "Button"},
        {{"LoginUI/Email"}, "LoginEmailUI/Back", "ClosePop"},
        {{"LoginUI/Email", "LoginEmailUI/SignUp"}, "SignUpEmailUI/CreateAccount", "Button", "Message"},
        {{"LoginUI/Email", "LoginEmailUI/SignUp"}, "SignUpEmailUI/Back", "ClosePop"},
        {{kLobby}, "LobbyUI/PlayNow", "Button", "Message"},
        {{kLobby}, "LobbyUI/Shop", "Button"},
        {{kLobby}, "LobbyUI/GameKind", "Button"},
        {{kLobby}, "SideBetGroup/SideBet", "Button"},
        {{kLobby}, "LobbyUI/Contact", "Button"},
        {{kLobby, "LobbyUI/Shop"}, "ShopUI/VipTab", "Toggle"},
        {{kLobby, "LobbyUI/Shop"}, "ShopUI/Back", "ClosePop", "LobbyMusic"},
        {{kLobby, "LobbyUI/Settings"}, "SetupUI/Game", "Toggle"},
        {{kLobby, "LobbyUI/Settings"}, "LoginType/ActionButton", "Button"},
        {{kLobby, "LobbyUI/Settings"}, "LoginType/SignOut", "Button"},
        {{kLobby, "LobbyUI/Settings"}, "SetupUI/Back", "ClosePop", "LobbyMusic"},
        {{kLobby, "LobbyUI/Missions"}, "MissionBonusUI/Back", "ClosePop", "LobbyMusic"},
        {{kLobby, "RoundsGroup/Rounds"}, "RoundsTableListUI/PlayNow", "Button", "Message"},
        {{kLobby, "LobbyUI/OneOnOne"}, "TableListUI/Back", "ClosePop", "LobbyMusic"},
        {{kLobby, "LobbyUI/GameKind"}, "GameListPicker/BJ21", "Button"},
        {{kLobby, "LobbyUI/GameKind"}, "GameListPicker/Close", "ClosePop"},
        {{kLobby, "LobbyUI/Settings", "LoginType/ActionButton"}, "DeleteAccountPicker/Close", "ClosePop"},
        {{kLobby, "back"}, "QuitConfirmPopup/Cancel", "ClosePop"},
    };
    for (const ButtonCase& c : cases) {
        SCOPED_TRACE(c.button);
        App app;
        for (const std::string& step : c.path) {
            if (step == kLobby)
                app.EnterLobby();
            else if (step == "back")
                app.Back();
            else
                app.Tap(step);
        }
        app.Run(1);  // popups have opened, earlier sounds and notices are done
        app.player().Audio().ClearLog();
        app.Tap(c.button);
        app.Frames(1);
        const std::vector<platform::AudioEvent> played = app.player().Audio().Played();
        ASSERT_FALSE(played.empty());
        EXPECT_EQ(played[0].clip, c.clip);
        if (c.then) {
            ASSERT_GE(played.size(), 2u);
            EXPECT_EQ(played[1].clip, c.then);
        }
    }
}

}  // namespace
