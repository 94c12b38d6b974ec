// Start-up and the screen transitions, driven like a user: taps on the screens' buttons.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/BattleGameUI.h"
#include "foundation/core/ScriptLocalization.h"
#include "platform/runtime/Device.h"
#include "platform/runtime/Widgets.h"
#include "tests/support/AppFixture.h"

namespace {

using testing_support::App;
using Screens = std::vector<std::string>;

TEST(Screens, TheAppStartsOnTheLandingLoginScreenAlone) {
    App app;
    // Comparing the whole list, not just the top, makes any additional visible screen fail the
    // test.
    EXPECT_EQ(app.ShownScreens(), Screens{"LoginUI"});
    EXPECT_EQ(app.Top(), "LoginUI");
    EXPECT_FALSE(app.MaskShown());
    EXPECT_FALSE(app.Bar().IsShowing());
    // No automatic sign-in, and the default game kind is current.
    EXPECT_TRUE(app.account.calls.empty());
    EXPECT_EQ(app.shell->CurrentGameLobbyType, GameletType::NIU_NIU);
    EXPECT_EQ(app.shell->CurrentGameCode(), "NN");
    // Every kind of the game data has its lobby and table screens.
    EXPECT_EQ(app.shell->GameletLobbyList.size(), 7u);
    EXPECT_EQ(app.shell->FindGameletLobby(GameletType::NIU_NIU)->BattleGameUI->GetComponent<BattleGameUI>() !=
                  nullptr,
              true);
    // A game kind can lack a table screen: this pointer is null for BJ21, so it cannot be used for
    // every kind without a check.
    EXPECT_EQ(app.shell->FindGameletLobby(GameletType::BJ21)->SideBetGameUI, nullptr);
}

TEST(Screens, TheEmailFormsOpenOverTheLandingScreenAndGoBack) {
    App app;
    app.Tap("LoginUI/Email");
    // The extra parentheses keep the comma inside the braces from being read as a separator of
    // macro arguments.
    EXPECT_EQ(app.ShownScreens(), (Screens{"LoginUI", "LoginEmailUI"}));
    EXPECT_EQ(app.Top(), "LoginEmailUI");

    app.Tap("LoginEmailUI/SignUp");  // the e-mail form hides itself
    EXPECT_EQ(app.ShownScreens(), (Screens{"LoginUI", "SignUpEmailUI"}));
    EXPECT_EQ(app.Top(), "SignUpEmailUI");

    // Back leads to the landing screen, not to the e-mail form, because that form hid itself when
    // sign-up opened.
    app.Tap("SignUpEmailUI/Back");
    EXPECT_EQ(app.ShownScreens(), Screens{"LoginUI"});

    app.Tap("LoginUI/Email");
    app.Tap("LoginEmailUI/Back");
    EXPECT_EQ(app.ShownScreens(), Screens{"LoginUI"});
    EXPECT_EQ(app.Top(), "LoginUI");
    // The test taps Back twice, and the bound is a minimum, so further plays of the closing sound
    // do not matter.
    EXPECT_GE(app.Played("ClosePop"), 2);
}

TEST(Screens, TheEmailLoginHandsTheTrimmedAddressToTheShellAndSignsIn) {
    App app;
    app.Tap("LoginUI/Email");
    app.Tap("LoginEmailUI/Login");  // both fields empty: two notices, no sign-in
    EXPECT_EQ(app.account.Count("Login"), 0);
    EXPECT_EQ(app.Bar().Message(), ScriptLocalization::ERROR_EMAIL_REQUIRED());
    // Of the two notices one is on display and the other waits, hence a queue of one.
    EXPECT_EQ(app.Bar().QueuedCount(), 1u);

    // The spaces around the address are deliberate: the shell must end up with it trimmed.
    ASSERT_TRUE(app.player().Input().Type("LoginEmailUI/EmailInput", "  ann@example.com "));
    ASSERT_TRUE(app.player().Input().Type("LoginEmailUI/PasswordInput", "secret1"));
    app.Frames(2);
    app.Tap("LoginEmailUI/Login");
    EXPECT_EQ(app.shell->CurrentLoginEmail, "ann@example.com");
    EXPECT_EQ(app.shell->CurrentLoginPassword, "secret1");
    EXPECT_EQ(app.account.Count("Login 2"), 1);  // EMAIL
    // Signing in clears both the landing screen and the form over it, leaving the lobby alone.
    EXPECT_EQ(app.ShownScreens(), Screens{"LobbyUI"});
}

// A lobby button opens its screen on top of the lobby, which stays shown beneath; the screen's back
// button hides it and the lobby is on top again.
struct SubScreen {
    // `button` and `back` are tap paths of a parent and a child name, while `screen` is the bare
    // name that Top() reports.
    const char* button;
    const char* screen;
    const char* back;
};

TEST(Screens, EachLobbyScreenOpensOverTheLobbyAndItsBackButtonReturns) {
    App app;
    app.EnterLobby();
    ASSERT_EQ(app.ShownScreens(), Screens{"LobbyUI"});
    // Three different buttons lead to the same table list, so each is tried for its own way in and
    // back.
    const SubScreen cases[] = {
        {"LobbyUI/Settings", "SetupUI", "SetupUI/Back"},
        {"LobbyUI/Shop", "ShopUI", "ShopUI/Back"},
        {"LobbyUI/Missions", "MissionBonusUI", "MissionBonusUI/Back"},
        {"LobbyUI/OneOnOne", "TableListUI", "TableListUI/Back"},
        {"LobbyUI/Multiplayer", "TableListUI", "TableListUI/Back"},
        {"SideBetGroup/SideBet", "TableListUI", "TableListUI/Back"},
        {"RoundsGroup/Rounds", "RoundsTableListUI", "RoundsTableListUI/Back"},
    };
    for (const SubScreen& c : cases) {
        SCOPED_TRACE(c.button);
        // Read anew for every case because all cases share one app and the count keeps growing. It
        // is taken before the screen opens, so opening and returning together may add just one
        // entry.
        const int enterCount = app.account.Count("OnEnterLobby");
        app.Tap(c.button);
        EXPECT_EQ(app.Top(), c.screen);
        EXPECT_TRUE(app.Shown("LobbyUI"));
        // Two means the lobby and the opened screen, with nothing left over from the previous
        // case.
        EXPECT_EQ(app.ShownScreens().size(), 2u);
        app.Tap(c.back);
        EXPECT_EQ(app.ShownScreens(), Screens{"LobbyUI"});
        EXPECT_EQ(app.Top(), "LobbyUI");
        // Back to the lobby refreshes the profile and counts as entering the lobby.
        EXPECT_EQ(app.account.Count("OnEnterLobby"), enterCount + 1);
    }
}

TEST(Screens, TheWheelOpensForARewardAndClosesToTheLobby) {
    App app;
    app.EnterLobby();
    app.shell->ShowSpinWheel(true, SpinRewardType::USER_NICKNAME);
    app.Frames(1);
    EXPECT_EQ(app.Top(), "SpinWheelUI");
    // The pointer is kept and read again after the wheel has closed; closing hides the screen and
    // leaves the object in place.
    auto* title = app.Screen("SpinWheelUI")->Find("SpinTypeText")->GetComponent<platform::Text>();
    EXPECT_EQ(title->text, ScriptLocalization::TITLE_BONUS_NICKNAME());
    app.Tap("SpinWheelUI/CloseButton");
    EXPECT_EQ(app.ShownScreens(), Screens{"LobbyUI"});

    // NONE leaves the wheel as it was.
    app.shell->ShowSpinWheel(true, SpinRewardType::NONE);
    // The earlier nickname title is what makes this check tell something: a reset or replaced
    // title would differ from it.
    EXPECT_EQ(title->text, ScriptLocalization::TITLE_BONUS_NICKNAME());
}

TEST(Screens, TheVipShopOpensOnItsVipPage) {
    App app;
    app.EnterLobby();
    app.shell->ShowVipShop();
    app.Frames(2);
    EXPECT_EQ(app.Top(), "ShopUI");
    // Both pages are checked, as the chip page could otherwise stay active alongside the VIP page.
    EXPECT_TRUE(app.Screen("ShopUI")->Find("VipProductPage")->activeSelf());
    EXPECT_FALSE(app.Screen("ShopUI")->Find("ChipProductPage")->activeSelf());
}

TEST(Screens, SettingsOpenOnThePlayerPageWhenAsked) {
    App app;
    app.EnterLobby();
    app.Tap("LobbyUI/Settings");
    // Switches to the game page first, so that the player page seen later must come from the
    // ShowSetup call and not from an untouched starting state.
    app.Tap("SetupUI/Game");
    platform::GameObject* setup = app.Screen("SetupUI");
    EXPECT_TRUE(setup->Find("GameSetupListView")->activeSelf());
    app.Tap("SetupUI/Back");
    app.shell->ShowSetup(true, true);
    EXPECT_TRUE(setup->Find("PlayerSetupListView")->activeSelf());
    EXPECT_FALSE(setup->Find("GameSetupListView")->activeSelf());
}

TEST(Screens, TheHelpButtonsOpenTheHelpPage) {
    App app;
    app.Tap("LoginUI/Help");
    app.Frames(1);
    app.EnterLobby();
    app.Tap("LobbyUI/Help");
    app.Frames(1);
    const auto urls = app.player().Device().OpenedUrls();
    // One tap on the landing screen and one in the lobby: exactly two entries show that neither
    // was lost or opened the page twice.
    ASSERT_EQ(urls.size(), 2u);
    EXPECT_EQ(urls[0], ScriptLocalization::URL_HELP());
    EXPECT_EQ(urls[1], ScriptLocalization::URL_HELP());
}

TEST(Screens, TheContactButtonOpensTheSupportMailAfterAStep) {
    App app;
    app.EnterLobby();
    app.Tap("LobbyUI/Contact");
    EXPECT_TRUE(app.player().Device().OpenedUrls().empty());  // the mail waits one step
    app.Frames(1);
    const auto urls = app.player().Device().OpenedUrls();
    ASSERT_EQ(urls.size(), 1u);
    // Searching backwards from position 0 can match only at the very start, so a result of 0 means
    // the address begins with "mailto:".
    EXPECT_EQ(urls[0].rfind("mailto:", 0), 0u) << urls[0];
    EXPECT_NE(urls[0].find("?subject="), std::string::npos);
    EXPECT_EQ(app.Top(), "LobbyUI");
}

// A user without chips can enter no table: play-now says so and the lobby stays.
TEST(Screens, PlayNowWithoutChipsSaysSoAndStaysInTheLobby) {
    App app;
    app.EnterLobby();
    app.Tap("LobbyUI/PlayNow");
    EXPECT_EQ(app.Bar().Message(), ScriptLocalization::ERROR_CHIPS_NOT_ENOUGH());
    EXPECT_EQ(app.Top(), "LobbyUI");
}

// The app paused or ended by the system: in the lobby nothing happens; at a table the room is left
// and the lobby shown.
TEST(Screens, PausingOrQuittingInTheLobbyDoesNothingAndAtATableLeavesIt) {
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas below capture nothing.
        void (*send)(platform::Player&);
        bool resumes;  // the app comes back, so the lobby case can be tried first
    };
    const Case cases[] = {
        {"pause", [](platform::Player& p) { p.SetPaused(true); }, true},
        {"quit", [](platform::Player& p) { p.Quit(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh app for each case, since a quit app cannot be used for the next one.
        App app;
        app.EnterLobby();
        // Pausing can be undone, so the same app goes on to the table part. Quitting cannot, so
        // that case skips the lobby check.
        if (c.resumes) {
            c.send(app.player());
            app.player().SetPaused(false);
            EXPECT_EQ(app.ShownScreens(), Screens{"LobbyUI"});
        }

        // At a table: its screen on top, the lobby hidden.
        app.shell->IsAtGameRoom = true;
        app.shell->ShowGameUI(GAME_TABLE_TYPE::ONE_ON_ONE, true);
        // The table screen is shown before the lobby is hidden; both calls are needed to reach the
        // state of a user seated at a table.
        app.shell->ShowLobby(false, false, true, true);
        platform::GameObject* table = app.shell->FindGameletLobby(GameletType::NIU_NIU)->BattleGameUI;
        // Requires the table and all its parents to be active, so it is really visible. The check
        // after the event reads the table's own flag instead, which must be cleared even if a
        // parent was hidden too.
        ASSERT_TRUE(table->activeInHierarchy());
        EXPECT_EQ(app.Top(), "GameUI");

        c.send(app.player());
        EXPECT_FALSE(app.shell->IsAtGameRoom);
        EXPECT_FALSE(table->activeSelf());
        EXPECT_EQ(app.ShownScreens(), Screens{"LobbyUI"});
        EXPECT_EQ(app.Top(), "LobbyUI");
    }
}

TEST(Screens, LeavingForAnotherRoomShowsTheLobbyWithoutItsMusic) {
    App app;
    app.EnterLobby();
    // Silences the music up front, so any playing seen later was started by leaving the room.
    app.shell->StopLobbyMusic();
    app.shell->IsAtGameRoom = true;
    app.shell->ShowGameUI(GAME_TABLE_TYPE::ROUNDS, true);
    app.shell->ShowLobby(false, false, false, false);
    app.Frames(1);
    // With true the lobby comes up but its music stays off, as another room follows. The second
    // leave below passes false and must start the music.
    app.shell->LeaveGameRoom(true);
    EXPECT_EQ(app.Top(), "LobbyUI");
    EXPECT_FALSE(app.shell->LobbyMusic->isPlaying());

    // Marks the user as in a room again, so the second leave starts from the same condition as the
    // first.
    app.shell->IsAtGameRoom = true;
    app.shell->LeaveGameRoom(false);
    EXPECT_TRUE(app.shell->LobbyMusic->isPlaying());
}

// Blocks the bonus in one way at a time and then lifts the block. The true results in between show
// that a refusal came from that one condition and not from something left over.
TEST(Screens, TheDailyBonusMayShowOnlyOverAnIdleLobbyOnTop) {
    App app;
    EXPECT_FALSE(app.shell->AllowShowDailyBonusPopup());  // the landing screen
    app.EnterLobby();
    EXPECT_TRUE(app.shell->AllowShowDailyBonusPopup());

    // A connection in progress is enough to refuse, although the lobby is still on top.
    app.shell->IsConnecting = true;
    EXPECT_FALSE(app.shell->AllowShowDailyBonusPopup());
    app.shell->IsConnecting = false;

    app.Tap("LobbyUI/Shop");
    EXPECT_FALSE(app.shell->AllowShowDailyBonusPopup());
    app.Tap("ShopUI/Back");
    EXPECT_TRUE(app.shell->AllowShowDailyBonusPopup());

    // The game list picker refuses the bonus as well. After its Close button a frame runs before
    // the question is asked again.
    app.Tap("LobbyUI/GameKind");
    EXPECT_FALSE(app.shell->AllowShowDailyBonusPopup());
    app.Tap("GameListPicker/Close");
    app.Frames(1);
    EXPECT_TRUE(app.shell->AllowShowDailyBonusPopup());
}

}  // namespace
