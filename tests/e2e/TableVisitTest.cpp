// A person at a table, through the screens as the terminal player shows them: a table list, a
// table's play button, the table screen whose seats fill with bots, a seat taken with a bring-in,
// and the way back to the lobby.

#include <gtest/gtest.h>

#include <string>

#include "account/VORN_User.h"
#include "app/ScreenPrinter.h"
#include "foundation/shell/GameManager.h"
#include "platform/cloud/Client.h"
#include "platform/realtime/Client.h"
#include "tests/support/World.h"

namespace {

using platform::PlayerScope;

TEST(TableVisit, APersonPicksATableSitsDownAmongBotsAndGoesBack) {
    testing_support::World world;
    AppInstance& app = world.AddApp();
    world.Step();
    PlayerScope scope(app.player());
    ASSERT_TRUE(world.SignInWithCustomToken("ann"));
    VORN_User* user = VORN_User::CurrentUser();
    user->UserId = "ann";
    user->DisplayName = "Ann";
    user->ChipAmount = 50000;
    GameManager* shell = GameManager::Instance();
    shell->ShowLogin(false);
    shell->ShowLobby(true, false, false, false);
    world.Step();

    const auto tap = [&](const std::string& name) {
        ASSERT_TRUE(app.player().Input().Tap(name)) << name << "\n" << ScreenPrinter::Describe(app.player());
        world.Step();
    };
    const auto screen = [&] { return ScreenPrinter::Describe(app.player()); };

    tap("LobbyUI/Multiplayer");
    std::string s = screen();
    EXPECT_NE(s.find("== TableListUI"), std::string::npos) << s;
    EXPECT_NE(s.find("- Novice: BetRange \"100 ~ 1,000\", BringInRange \"2,000 ~ 20K\", Usage "),
              std::string::npos)
        << s;

    tap("Novice/Play");
    ASSERT_TRUE(world.RunUntil([&] { return shell->IsAtGameRoom; }, 10)) << screen();
    world.Run(20);  // the bots take their seats
    s = screen();
    EXPECT_NE(s.find("== GameUI"), std::string::npos) << s;
    EXPECT_NE(s.find("[SitDown"), std::string::npos) << s;

    // The first free seat's button, then the bring-in dialog's sit-down.
    std::string seat;
    for (int n = 1; n <= 4 && seat.empty(); ++n)
        if (app.player().Input().Tap("Seat" + std::to_string(n) + "/SitDown"))
            seat = "Seat" + std::to_string(n);
    ASSERT_FALSE(seat.empty()) << s;
    world.Step();
    s = screen();
    EXPECT_NE(s.find("== popup BringInChipsPicker"), std::string::npos) << s;
    tap("BringInChipsPicker/Min");
    tap("BringInChipsPicker/SitDown");
    world.Run(1);
    s = screen();
    EXPECT_NE(s.find(seat + ": Ann, 2,000 chips"), std::string::npos) << s;
    EXPECT_EQ(s.find("[SitDown"), std::string::npos) << s;  // seated: no more seats offered

    tap("Leave");
    s = screen();
    EXPECT_NE(s.find("== popup StandUpPicker"), std::string::npos) << s;
    EXPECT_NE(s.find("[StandUp"), std::string::npos) << s;
    tap("StandUpPicker/BackToLobby");
    world.Run(1);
    EXPECT_FALSE(shell->IsAtGameRoom);
    EXPECT_FALSE(app.realtime().InRoom());
    s = screen();
    EXPECT_EQ(s.rfind("== LobbyUI", 0), 0u) << s;
}

}  // namespace
