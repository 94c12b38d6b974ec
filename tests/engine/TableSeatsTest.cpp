// Seats of a table: the sit-down request with its lock and bring-in answer, the seating that starts a
// round, the seat buttons, the same account twice, the bet-range text, and stopping a running round
// when the last client leaves.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "account/VORN_User.h"
#include "engine/NiuNiuBattleGame.h"
#include "engine/PlayerHand.h"
#include "engine/PlayerProfile.h"
#include "engine/SitDownButton.h"
#include "engine/VORN_BringinChipsPicker.h"
#include "foundation/core/GameUtils.h"
#include "foundation/core/Loom.h"
#include "foundation/core/ScriptLocalization.h"
#include "foundation/shell/GameManager.h"
#include "foundation/ui/VORN_PopupManager.h"
#include "foundation/ui/VORN_SnackBar.h"
#include "platform/realtime/Client.h"
#include "platform/realtime/Room.h"
#include "platform/runtime/Player.h"
#include "platform/runtime/Widgets.h"
#include "rooms/VORN_GameDataManager.h"
#include "rooms/VORN_Player.h"
#include "rooms/VORN_PlayerManager.h"
#include "tests/support/StrictMode.h"
#include "tests/support/TableHarness.h"
#include "tests/support/TestPlayer.h"
#include "tests/support/World.h"

namespace {

using platform::PlayerScope;
using testing_support::TableHarness;

// The NiuNiu table with its round's later steps recorded instead of run.
class RecordingGame : public NiuNiuBattleGame {
public:
    int matched = 0;
    std::vector<std::string> settled;
    // Counts the start of a round without running it, so the joining tests can read JoinPlayer's
    // decision alone.
    void OnPlayersMatched() override { ++matched; }
    bool BuildDataForDecideWinners() override {
        settled.push_back("decide");
        return true;
    }
    void BuildDataForShowWinners(bool playAnimation, float elapsedSeconds) override {
        // std::to_string writes the flag as 0 or 1 and the time with six decimals, so a call with
        // false and 0 reads "show 0 0.000000".
        settled.push_back("show " + std::to_string(playAnimation) + " " + std::to_string(elapsedSeconds));
    }
};

// The two flags are set as opposites: a leaving player is also not playing.
std::shared_ptr<VORN_Player> Seated(const std::string& id, int32_t seatNo, bool leaving = false) {
    auto p = std::make_shared<VORN_Player>();
    p->Id = id;
    p->SeatNo = seatNo;
    p->IsLeaving = leaving;
    p->IsPlaying = !leaving;
    return p;
}

// One table without a room: the signed-in user "me", the round state, the player manager and
// `widgets` seats of profile, hand and sit-down button.
struct SeatsScene {
    testing_support::TestPlayer tp;
    RecordingGame* game = nullptr;
    VORN_PlayerManager* pm = nullptr;
    VORN_GameDataManager* data = nullptr;

    // `widgets` is separate from maxPlayers on purpose: a test can give a table for four only two
    // seats on the screen, or none at all.
    SeatsScene(GAME_TABLE_TYPE type, int32_t minPlayers, int32_t maxPlayers, size_t widgets) {
        tp.Load([&](platform::Player& p) {
            p.CreateObject("Loom")->AddComponent<Loom>();
            p.CreateObject("User")->AddComponent<VORN_User>()->UserId = "me";
            platform::GameObject* table = p.CreateObject("Table");
            data = table->AddComponent<VORN_GameDataManager>();
            game = table->AddComponent<RecordingGame>();
            pm = p.CreateObject("Players")->AddComponent<VORN_PlayerManager>();
            // The game and the player manager sit on different objects and need each other, so the
            // links are set by hand in both directions.
            game->playerManager = pm;
            game->gameDataManager = data;
            pm->GameServer = game;
            GameTableConfig config;
            config.TableType = type;
            config.MinGamePlayerCount = minPlayers;
            config.MaxGamePlayerCount = maxPlayers;
            config.MinBet = 100;
            config.MaxBet = 50000;
            game->CurrentGameTable = config;
            // Seat n is at index n - 1 in all three lists: seat 1 has Profile1, Hand1 and
            // SitDown1. Tests rely on this when they index by seat.
            for (size_t i = 0; i < widgets; ++i) {
                const std::string n = std::to_string(i + 1);
                game->profiles.push_back(table->CreateChild("Profile" + n)->AddComponent<PlayerProfile>());
                game->PlayerHands.push_back(table->CreateChild("Hand" + n)->AddComponent<PlayerHand>());
                platform::GameObject* b = table->CreateChild("SitDown" + n);
                SitDownButton* button = b->AddComponent<SitDownButton>();
                button->Button = b->AddComponent<platform::Button>();
                button->SeatNo = static_cast<int32_t>(i + 1);
                game->SitDownButtons.push_back(button);
            }
        });
        tp.Frames(1);
    }
    std::vector<SitDownStatus> Statuses() const {
        std::vector<SitDownStatus> out;
        // A missing button is reported as NONE rather than skipped, so positions in the result
        // still match the seats.
        for (SitDownButton* b : game->SitDownButtons) out.push_back(b ? b->Status() : SitDownStatus::NONE);
        return out;
    }
};

// The notice on screen in the current PlayerScope. It is empty without a popup manager or a snack
// bar, and also when the bar is not showing, so the text of an old notice is not mistaken for a
// new one.
std::string Message() {
    VORN_PopupManager* popups = VORN_PopupManager::Instance();
    VORN_SnackBar* bar = popups ? popups->snackBar : nullptr;
    return bar && bar->IsShowing() ? bar->Message() : std::string();
}

// Follows the PlayerScope in force, so the same call reads a different app in each scope. The app
// must be at a table, as nothing here checks for null.
VORN_PlayerManager* PlayerManager() {
    return GameManager::Instance()->GetGameServer()->playerManager;
}
// Null when the current game is not a NiuNiu table.
NiuNiuBattleGame* Game() {
    return dynamic_cast<NiuNiuBattleGame*>(GameManager::Instance()->GetGameServer());
}

// The seat lock app `watcher` sees for user `id` (-1 when it does not know the user).
int32_t LockSeen(TableHarness& table, size_t watcher, const std::string& id) {
    // Opens its own scope, so it can be called from a RunUntil condition that has none. A known
    // user without a lock gives 0, so waiting for 0 is not satisfied by a user the watcher has not
    // heard of.
    PlayerScope scope(table.App(watcher).player());
    auto p = PlayerManager()->FindRoomPlayerById(id);
    return p ? p->LockSeatNo : -1;
}

// ---- the sit-down request ----

TEST(TableSeats, ASeatAnotherClientHoldsIsRefusedWithoutALock) {
    // The two ways a seat can be taken: held by a lock while its bring-in question is open, or
    // with a player already on it.
    enum class Hold { Locked, Seated };
    for (Hold hold : {Hold::Locked, Hold::Seated}) {
        SCOPED_TRACE(hold == Hold::Locked ? "locked" : "seated");
        testing_support::World world;
        TableHarness table(world, {.apps = 3, .bots = false});
        ASSERT_TRUE(table.Enter());
        if (hold == Hold::Locked) {
            {
                PlayerScope scope(table.App(1).player());
                ASSERT_TRUE(Game()->LocalPlayerSitDown(1));
            }
            // Waits until the app that will be refused has seen the lock. Without this the result
            // would depend on whether the news had arrived yet.
            ASSERT_TRUE(world.RunUntil([&] { return LockSeen(table, 2, table.UserId(1)) == 1; }, 5));
        } else {
            ASSERT_EQ(table.SitDown(1, 1), 1) << table.DescribeAll();
            // The same wait for a seated player: app 2 must have seat 1 filled in its own list
            // before it asks.
            ASSERT_TRUE(world.RunUntil(
                [&] {
                    PlayerScope scope(table.App(2).player());
                    return PlayerManager()->FindGamePlayer(1) != nullptr;
                },
                5));
        }
        AppInstance& late = table.App(2);
        {
            PlayerScope scope(late.player());
            // The refusal is decided on the asking app at once: the notice shows, no seat is left
            // pending and no bring-in picker opens.
            EXPECT_FALSE(Game()->LocalPlayerSitDown(1));
            EXPECT_EQ(Message(), ScriptLocalization::ERROR_OTHER_SIT_DOWN());
            EXPECT_EQ(PlayerManager()->PendingSeatNo(), 0);
            EXPECT_EQ(late.player().FindObjectOfType<VORN_BringinChipsPicker>(), nullptr);
        }
        // Gives a stray lock request time to reach app 0; read at once, the 0 below would prove
        // nothing.
        world.Run(1);
        EXPECT_EQ(LockSeen(table, 0, table.UserId(2)), 0);  // the master never saw a lock from it
    }
}

TEST(TableSeats, ACancelledBringInReleasesTheLock) {
    testing_support::World world;
    TableHarness table(world, {.apps = 2, .bots = false});
    ASSERT_TRUE(table.Enter());
    // App 1 is not the master, so both the lock and its release have to travel through the room to
    // be seen by app 0.
    AppInstance& app = table.App(1);
    {
        PlayerScope scope(app.player());
        ASSERT_TRUE(Game()->LocalPlayerSitDown(2));
    }
    // The lock must have arrived before the cancel; otherwise the later wait for 0 could pass on a
    // lock that was never seen.
    ASSERT_TRUE(world.RunUntil([&] { return LockSeen(table, 0, table.UserId(1)) == 2; }, 5));
    {
        PlayerScope scope(app.player());
        VORN_BringinChipsPicker* picker = app.player().FindObjectOfType<VORN_BringinChipsPicker>();
        ASSERT_NE(picker, nullptr);
        // Closing the picker stands for the cancel. The app's own pending seat is cleared right
        // away, while the master learns of it later, hence the wait below.
        picker->OnClose();
        EXPECT_EQ(PlayerManager()->PendingSeatNo(), 0);
    }
    ASSERT_TRUE(world.RunUntil([&] { return LockSeen(table, 0, table.UserId(1)) == 0; }, 5));
    // The seat is free again: the master's own user can take it.
    EXPECT_EQ(table.SitDown(0, 2), 2) << table.DescribeAll();
}

// ---- the seating that starts a round ----

TEST(TableSeats, TheMastersSeatingStartsTheRoundOnlyWhenEnoughAreSeated) {
    struct Case {
        const char* name;
        GAME_TABLE_TYPE type;
        int32_t min, max;
        std::vector<int32_t> seats;  // seated before; the last one joins
        bool running;
        bool leaving;  // the first seated player is leaving
        bool joined;
        int matched;
    };
    // A start needs the minimum, but a minimum of 1 on a table for four waits for all seats: one
    // or two players give 0 and four give 1. With a minimum of 2 the second player is enough. If
    // the first of two is leaving, only one counts, so nothing starts. A player on seat 9 of 4 is
    // accepted by JoinPlayer but does not start a round either.
    const Case cases[] = {
        {"one-on-one, second player", GAME_TABLE_TYPE::ONE_ON_ONE, 2, 2, {1, 2}, false, false, true, 1},
        {"one-on-one, first player", GAME_TABLE_TYPE::ONE_ON_ONE, 2, 2, {1}, false, false, true, 0},
        {"minimum 1, one player", GAME_TABLE_TYPE::MULTIPLAYERS, 1, 4, {3}, false, false, true, 0},
        {"minimum 1, two players", GAME_TABLE_TYPE::MULTIPLAYERS, 1, 4, {3, 1}, false, false, true, 0},
        {"minimum 1, full", GAME_TABLE_TYPE::MULTIPLAYERS, 1, 4, {1, 2, 3, 4}, false, false, true, 1},
        {"minimum 2 reached", GAME_TABLE_TYPE::MULTIPLAYERS, 2, 4, {4, 2}, false, false, true, 1},
        {"a leaving player is not counted",
         GAME_TABLE_TYPE::MULTIPLAYERS,
         2,
         4,
         {4, 2},
         false,
         true,
         true,
         0},
        {"a round is running", GAME_TABLE_TYPE::ONE_ON_ONE, 2, 2, {1, 2}, true, false, true, 0},
        {"a seat off the table", GAME_TABLE_TYPE::MULTIPLAYERS, 2, 4, {1, 9}, false, false, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One set of widgets for each seat the table type allows, so no case is short of them.
        SeatsScene s(c.type, c.min, c.max, c.type == GAME_TABLE_TYPE::ONE_ON_ONE ? 2 : 4);
        for (size_t i = 0; i < c.seats.size(); ++i)
            s.pm->InGamePlayers.push_back(Seated("u" + std::to_string(i), c.seats[i], c.leaving && i == 0));
        // Set after the list is filled and before JoinPlayer, which must see the running round in
        // order to hold the joiner back.
        s.data->SetIsRunningGame(c.running);
        // The joiner is already in the list, as JoinPlayer is called for a player the list holds
        // on that seat. The refusal after the loop is the other case: u1 asks for seat 1 while the
        // list has u0 there.
        const auto joiner = s.pm->InGamePlayers.back();
        EXPECT_EQ(s.game->JoinPlayer(joiner), c.joined);
        EXPECT_EQ(s.game->matched, c.matched);
        // In the running case the joiner has seat 2, so index 1 is its profile; it is marked to
        // wait for the next round.
        if (c.running) {
            EXPECT_EQ(s.game->profiles[1]->State(), PROFILE_STATE::JOIN_NEXT_ROUND);
        }
    }
    // Someone else on the joiner's seat: refused.
    SeatsScene s(GAME_TABLE_TYPE::ONE_ON_ONE, 2, 2, 2);
    s.pm->InGamePlayers.push_back(Seated("u0", 1));
    EXPECT_FALSE(s.game->JoinPlayer(Seated("u1", 1)));
    EXPECT_EQ(s.game->matched, 0);
}

// ---- the seat buttons ----

TEST(TableSeats, TheSeatButtonsShowWhoMaySitWhere) {
    using S = SitDownStatus;
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, int32_t>> players;  // seat numbers as the room gave them
        std::vector<S> statuses;
    };
    // Taken seats are hidden and free ones are open until "me" sits; after that the free ones stay
    // visible but refuse. Seat numbers outside 1 to 4 must touch no widget: with 0, -3, 5 and 1000
    // in the list, only seat 2 changes.
    const Case cases[] = {
        {"nobody",
         {},
         {S::SHOW_ALLOW_SITDOWN, S::SHOW_ALLOW_SITDOWN, S::SHOW_ALLOW_SITDOWN, S::SHOW_ALLOW_SITDOWN}},
        {"two others",
         {{"a", 1}, {"b", 3}},
         {S::HIDE, S::SHOW_ALLOW_SITDOWN, S::HIDE, S::SHOW_ALLOW_SITDOWN}},
        {"the user seated",
         {{"a", 1}, {"me", 4}},
         {S::HIDE, S::SHOW_DISALLOW_SITDOWN, S::SHOW_DISALLOW_SITDOWN, S::HIDE}},
        {"seats off the table",
         {{"a", 0}, {"b", -3}, {"c", 5}, {"d", 1000}, {"e", 2}},
         {S::SHOW_ALLOW_SITDOWN, S::HIDE, S::SHOW_ALLOW_SITDOWN, S::SHOW_ALLOW_SITDOWN}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SeatsScene s(GAME_TABLE_TYPE::MULTIPLAYERS, 2, 4, 4);
        for (const auto& [id, seat] : c.players) s.pm->InGamePlayers.push_back(Seated(id, seat));
        s.game->DisplayPlayers("test");
        EXPECT_EQ(s.Statuses(), c.statuses);
        // The profile must agree with the list for each seat: visible just when someone sits
        // there, and with an empty PlayerId when nobody does.
        for (int32_t seat = 1; seat <= 4; ++seat) {
            PlayerProfile* profile = s.game->profiles[static_cast<size_t>(seat - 1)];
            const auto p = s.pm->FindGamePlayer(seat);
            EXPECT_EQ(profile->gameObject()->activeSelf(), p != nullptr) << "seat " << seat;
            EXPECT_EQ(profile->PlayerId, p ? p->Id : std::string()) << "seat " << seat;
        }
    }
    // A screen with fewer or missing seat widgets is drawn as far as it has them.
    SeatsScene s(GAME_TABLE_TYPE::MULTIPLAYERS, 2, 4, 2);
    // Leaves seat 1 with a button but no profile, seat 2 with a profile but no button, and seats 3
    // and 4 with nothing. All four have players, so drawing meets each kind of gap.
    s.game->profiles[0] = nullptr;
    s.game->SitDownButtons[1] = nullptr;
    s.game->PlayerHands.clear();
    for (int32_t seat : {1, 2, 3, 4}) s.pm->InGamePlayers.push_back(Seated("p" + std::to_string(seat), seat));
    s.game->DisplayPlayers("partial");
    EXPECT_EQ(s.game->SitDownButtons[0]->Status(), S::HIDE);
    // The last player is on seat 4, which has no widgets at all, so this call must pass over it.
    s.game->OnNewGamePlayer(s.pm->InGamePlayers.back());
    EXPECT_TRUE(s.game->profiles[1]->gameObject()->activeSelf());
}

// ---- entering ----

TEST(TableSeats, TheBetRangeReadsMinimumToMaximum) {
    struct Case {
        GAME_TABLE_TYPE type;
        const char* separator;
    };
    // Only the side bet table writes the range without spaces around the separator.
    for (const Case& c : {Case{GAME_TABLE_TYPE::SIDE_BET, "~"}, Case{GAME_TABLE_TYPE::MULTIPLAYERS, " ~ "},
                          Case{GAME_TABLE_TYPE::ONE_ON_ONE, " ~ "}}) {
        SCOPED_TRACE(c.separator);
        SeatsScene s(c.type, 2, 4, 0);
        platform::Text range;
        s.game->BetRangeText = &range;
        s.game->EnterGameRoom();
        // The amounts go through the same formatter as the expected text, so the test fixes the
        // order and the separator, not how an amount is written.
        EXPECT_EQ(range.text,
                  GameUtils::GetAmountWithUnit(100) + c.separator + GameUtils::GetAmountWithUnit(50000));
    }
}

TEST(TableSeats, TheSameAccountTwiceInOneRoomIsRefused) {
    testing_support::World world;
    TableHarness table(world, {.apps = 2, .bots = false});
    ASSERT_TRUE(table.Enter());
    // Two different accounts share the room here, so neither app may report a duplicate.
    for (size_t i = 0; i < 2; ++i) {
        PlayerScope scope(table.App(i).player());
        EXPECT_FALSE(Game()->IsDuplicatePlayerInRoom());
    }
    // A second phone of user 1 at the same table: it gets a room of its own, and the others' room
    // does not take it by name either, so no room ever holds the account twice.
    AppInstance& twin = world.AddApp();
    world.Step();
    PlayerScope scope(twin.player());
    // The twin is not one of the harness's apps, so it is signed in by hand under user 1's id and
    // led through the shell to the same table.
    ASSERT_TRUE(world.SignInWithCustomToken(table.UserId(1)));
    VORN_User::CurrentUser()->UserId = table.UserId(1);
    VORN_User::CurrentUser()->ChipAmount = 100000;
    GameManager& shell = *GameManager::Instance();
    shell.ShowLogin(false);
    shell.SwitchGameLobby(table.Table().GameletType);
    shell.ShowLobby(true, false, false, false);
    shell.PlayGame(table.Table());
    // Both must hold: the shell has opened the game room and the client is in a room, whichever
    // one that is.
    ASSERT_TRUE(world.RunUntil([&] { return shell.IsAtGameRoom && twin.realtime().InRoom(); }, 10));
    EXPECT_FALSE(Game()->IsDuplicatePlayerInRoom());
    const std::string room = testing_support::TableStateOf(table.App(0)).room;
    EXPECT_NE(twin.realtime().CurrentRoom()->Name(), room);
    // The twin leaves its own room first, then asks for the shared one by name, which goes
    // straight to the client and not through the shell's choice of room.
    twin.realtime().LeaveRoom();
    ASSERT_TRUE(world.RunUntil([&] { return !twin.realtime().InRoom(); }, 5));
    twin.realtime().JoinRoom(room);
    // Two seconds for the join to be answered, so that being outside the room is a refusal and not
    // just an answer still on its way.
    world.Run(2);
    EXPECT_FALSE(twin.realtime().InRoom());
    // Nested in the twin's scope and ended before it; the account's first phone must be unaffected
    // by the attempt.
    PlayerScope own(table.App(1).player());
    EXPECT_FALSE(Game()->IsDuplicatePlayerInRoom());
}

// ---- stopping ----

TEST(TableSeats, StoppingARoundReturnsTheBetsOrSettlesByItsState) {
    struct Case {
        const char* state;
        bool returned;
        std::vector<std::string> settled;
    };
    const std::vector<std::string> settle = {"decide", "show 0 0.000000"};
    // While bets are still being placed they go back to the players. From dealing to the last card
    // states the round is settled at once, without animation and with no time elapsed. In the
    // winner, new game and empty states nothing is left to do, so neither happens.
    const Case cases[] = {
        {"Players Bet", true, {}},
        {"Dispatch Cards", false, settle},
        {"Players Show Cards", false, settle},
        {"Waiting for Player Show Cards", false, settle},
        {"Show All Player Cards", false, settle},
        {"Side Bet Round0", false, settle},
        {"Side Bet Round1", false, settle},
        {"Side Bet Round2", false, settle},
        {"End Side Bet", false, settle},
        {"Show Winners", false, {}},
        {"New Game", false, {}},
        {"", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        SeatsScene s(GAME_TABLE_TYPE::MULTIPLAYERS, 2, 4, 4);
        s.data->SetFsmState(c.state);
        for (int32_t seat : {1, 2}) {
            auto p = Seated("u" + std::to_string(seat), seat);
            p->ChipAmount = 900;
            p->LastBet = 100 * seat;
            p->DoneBet = true;
            s.pm->InGamePlayers.push_back(p);
        }
        // Has a bet like the others but is not playing, so even in the betting state its 900 chips
        // and its bet of 300 must stay as they are.
        auto watcher = Seated("w", 3);
        watcher->IsPlaying = false;
        watcher->ChipAmount = 900;
        watcher->LastBet = 300;
        watcher->DoneBet = true;
        s.pm->InGamePlayers.push_back(watcher);
        s.game->StopGame();
        for (const auto& p : s.pm->InGamePlayers) {
            // Seat 2 shows the sum: a bet of 200 comes back onto 900 and makes 1100. In every
            // other state the chips and the bet are unchanged, also when settling, because the
            // recorder pays nothing out.
            const bool back = c.returned && p->IsPlaying;
            EXPECT_EQ(p->ChipAmount, back ? 900 + 100 * p->SeatNo : 900) << p->Id;
            EXPECT_EQ(p->LastBet == 0, back) << p->Id;
        }
        EXPECT_EQ(s.game->settled, c.settled);
    }
}

TEST(TableSeats, OnlyTheLastClientLeavingStopsTheRound) {
    testing_support::World world;
    TableHarness table(world, {.apps = 2, .bots = false});
    ASSERT_TRUE(table.Enter());
    ASSERT_NE(table.SitDown(0), 0) << table.DescribeAll();
    ASSERT_NE(table.SitDown(1), 0) << table.DescribeAll();
    AppInstance& master = table.App(0);
    std::shared_ptr<VORN_Player> mine;
    // Puts the master's own player into a running betting round with 400 bet. It runs twice,
    // because frames pass between the two checks, and it fetches the player again each time. The
    // chips are set to 1000 directly, not reduced by the bet.
    const auto betting = [&] {
        PlayerScope scope(master.player());
        GameServerBase* game = Game();
        game->gameDataManager->SetFsmState("Players Bet");
        game->gameDataManager->SetIsRunningGame(true);
        mine = PlayerManager()->GetLocalPlayer();
        mine->IsPlaying = true;
        mine->ChipAmount = 1000;
        mine->LastBet = 400;
        mine->DoneBet = true;
    };
    betting();
    {
        PlayerScope scope(master.player());
        // Called directly, without leaving, to test the decision while two clients are in the
        // room.
        Game()->BeforeLeaving();
        EXPECT_EQ(mine->LastBet, 400);  // another client is still in the room
    }
    {
        PlayerScope scope(table.App(1).player());
        GameManager::Instance()->LeaveGameRoom(false);
    }
    // The master must count itself alone before it leaves; until then its room would still look
    // like the one in the first check.
    ASSERT_TRUE(world.RunUntil(
        [&] {
            PlayerScope scope(master.player());
            return master.realtime().CurrentRoom()->PlayerCount() == 1;
        },
        5));
    {
        PlayerScope scope(master.player());
        // This only brings up the question; the room is left when the dialog is answered below.
        Game()->LeaveGameRoom();
    }
    world.Step();  // the dialog opens from the queue
    // The round's state is set just before the answer, so no frame of the table moves it on.
    betting();
    {
        PlayerScope scope(master.player());
        ASSERT_TRUE(master.player().Input().Tap("StandUpPicker/BackToLobby"));
    }
    world.Run(1);
    // The 400 has gone back onto the 1000 chips. `mine` shares ownership of the player, so it can
    // still be read after the room is left.
    EXPECT_EQ(mine->LastBet, 0);
    EXPECT_EQ(mine->ChipAmount, 1400);
    EXPECT_FALSE(master.realtime().InRoom());
}

}  // namespace
