// The table's watchdog: the verdict for a state that lasts too long, and on a room of phones the
// recoveries it starts (the state's step run again, the master role handed on, a lone master on its
// own), the guard against passing the role back and forth, and the connection alert.

#include <gtest/gtest.h>

#include "engine/RoundRules.h"
#include "platform/runtime/Log.h"
#include "tests/engine/TableGameScene.h"
#include "tests/support/StrictMode.h"

namespace engine_test {
namespace {

using RoundRules::MonitorVerdict;
using V = MonitorVerdict;

TEST(MonitorRuleTest, VerdictPerStateAndTime) {
    struct Case {
        const char* state;
        float duration;
        bool master, alone;
        GameletType kind;
        V verdict;
    };
    // Bet 15 s, play 12 s, largest 20 s, deal 3 s, recycle 8 s.
    const Case cases[] = {
        {"Players Bet", 17.0f, true, false, GameletType::NIU_NIU, V::None},
        {"Players Bet", 17.1f, true, false, GameletType::NIU_NIU, V::WarnAndHandOver},
        {"Players Bet", 17.1f, false, false, GameletType::BACCARAT,
         V::WarnAndHandOver},  // every client warns
        {"Players Bet", 17.1f, true, true, GameletType::NIU_NIU, V::RecoverAlone},
        {"Players Bet", 30.0f, true, false, GameletType::SP21, V::None},
        {"Waiting for Player Show Cards", 14.1f, true, false, GameletType::PAIGOW, V::WarnAndHandOver},
        {"Waiting for Player Show Cards", 14.1f, true, false, GameletType::TEXAS_HOLDEM, V::None},
        {"Waiting for Player Show Cards", 14.1f, false, false, GameletType::NIU_NIU, V::None},
        {"New Game", 2.5f, true, false, GameletType::NIU_NIU, V::WarnAndHandOver},
        {"New Game", 1.9f, true, false, GameletType::NIU_NIU, V::None},
        {"Check Players for Next Game", 2.5f, true, true, GameletType::NIU_NIU, V::RecoverAlone},
        {"New Game", 2.5f, false, false, GameletType::NIU_NIU, V::None},
        {"Shuffle Cards", 2.1f, true, false, GameletType::NIU_NIU, V::ResumeAndHandOver},
        {"Dispatch Cards", 4.9f, true, false, GameletType::NIU_NIU, V::None},
        {"Dispatch Cards", 5.1f, true, false, GameletType::NIU_NIU, V::ResumeAndHandOver},
        {"Decide Dealer", 22.1f, true, false, GameletType::NIU_NIU, V::ResumeAndHandOver},
        {"Start Game", 22.1f, true, false, GameletType::NIU_NIU, V::ResumeAndHandOver},
        {"Show All Player Cards", 21.9f, true, false, GameletType::NIU_NIU, V::None},
        {"Decide Winners", 22.1f, true, true, GameletType::NIU_NIU, V::RecoverAlone},
        {"Show Winners", 10.1f, true, false, GameletType::NIU_NIU, V::ResumeAndHandOver},
        {"Recycle Cards", 9.9f, true, false, GameletType::NIU_NIU, V::None},
        {"Recycle Cards", 10.1f, true, true, GameletType::NIU_NIU, V::RecoverAlone},
        {"Move Dealer Icon", 22.1f, true, false, GameletType::NIU_NIU, V::CheckConnection},
        {"Move Dealer Icon", 22.1f, false, false, GameletType::NIU_NIU, V::None},
        {"", 100.0f, true, false, GameletType::NIU_NIU, V::None},
    };
    for (const Case& c : cases) {
        RoundRules::MonitorInput in;
        in.state = c.state;
        in.stateDuration = c.duration;
        in.isMaster = c.master;
        in.alone = c.alone;
        in.gameletType = c.kind;
        in.timeoutForBet = 15;
        in.timeoutForPlayCard = 12;
        in.maxTimeout = 20;
        in.dispatchCardDuration = 3;
        in.timeoutForRecycleCards = 8;
        EXPECT_EQ(RoundRules::MonitorRule(in), c.verdict)
            << c.state << " " << c.duration << " master " << c.master << " alone " << c.alone;
    }
}

class WatchdogTest : public TableGameTest {
protected:
    static void Stick(Phone& p, const char* state) {
        ASSERT_NE(p.game->fsm, nullptr);
        p.game->fsm->Start();
        ASSERT_TRUE(p.game->fsm->SetState(state));
    }
    bool IsMaster(Phone& p) { return p.client->IsMasterClient(); }
};

TEST_F(WatchdogTest, StuckMasterRunsTheStateAgainAndHandsOver) {
    const GameTableConfig table = MakeTable();
    const float maxTimeout = static_cast<float>(table.MaxTimeout());
    const float recycle = static_cast<float>(table.TimeoutForRecycleCards);
    struct Case {
        const char* state;
        const char* step;
        float limit;           // seconds before the state counts as stuck
        const char* recovery;  // the step run when it is (the state's own, once more, by default)
    };
    // Hands that never all came in are settled as they stand: the table goes on to the results.
    const Case cases[] = {
        {"Decide Dealer", "DecideDealer", maxTimeout + 2, nullptr},
        {"Show All Player Cards", "ShowAllPlayerCards", maxTimeout + 2, "DecideWinners"},
        {"Decide Winners", "DecideWinners", maxTimeout + 2, nullptr},
        {"Show Winners", "ShowWinners", recycle + 2, nullptr},
        {"Recycle Cards", "RecycleCards", recycle + 2, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        Phone& a = Join(table);
        Phone& b = Join(table);
        a.game->DispatchCardDuration = 3;
        ASSERT_TRUE(IsMaster(a));
        Stick(a, c.state);
        EXPECT_EQ(a.game->entries[c.step], 1);
        Run(c.limit - 0.5f);
        EXPECT_EQ(a.game->entries[c.step], 1);
        EXPECT_TRUE(IsMaster(a));
        Run(1.0f);
        if (c.recovery)
            EXPECT_EQ(a.game->entries[c.recovery], 1);
        else
            EXPECT_EQ(a.game->entries[c.step], 2);
        EXPECT_TRUE(a.game->isMonitorWarning);
        EXPECT_TRUE(IsMaster(b));
        EXPECT_FALSE(IsMaster(a));
        phones.clear();
    }
}

TEST_F(WatchdogTest, StuckShuffleOrDealResumesThroughTheCatchUpAndHandsOver) {
    struct Case {
        const char* state;
        float limit;
    };
    for (const Case c : {Case{"Shuffle Cards", 2}, Case{"Dispatch Cards", 3 + 2}}) {  // the deal lasted 3 s
        SCOPED_TRACE(c.state);
        Phone& a = Join();
        Phone& b = Join();
        a.game->DispatchCardDuration = 3;
        Stick(a, c.state);
        a.data->SetFsmState(c.state);
        const auto entries = a.game->entries;
        Run(c.limit - 0.5f);
        EXPECT_TRUE(a.game->gotos.empty());
        Run(1.0f);
        EXPECT_EQ(a.game->gotos, std::vector<std::string>{fmt::format("{0}->{0} recovery", c.state)});
        EXPECT_EQ(a.game->entries, entries);  // the step itself does not run twice
        EXPECT_TRUE(IsMaster(b));
        phones.clear();
    }
}

TEST_F(WatchdogTest, StuckMasterHandsOverWhereTheNewMasterResumes) {
    struct Case {
        const char* state;
        float limit;
    };
    for (const Case c :
         {Case{"Players Bet", 15 + 2}, Case{"New Game", 2}, Case{"Check Players for Next Game", 2},
          Case{"Waiting for Player Show Cards", 12 + 2}}) {
        SCOPED_TRACE(c.state);
        Phone& a = Join();
        Phone& b = Join();
        Stick(a, c.state);
        const auto entries = a.game->entries;
        Run(c.limit - 0.5f);
        EXPECT_TRUE(IsMaster(a));
        Run(1.0f);
        EXPECT_TRUE(IsMaster(b));
        EXPECT_TRUE(a.game->isMonitorWarning);
        EXPECT_EQ(a.game->entries, entries);  // the new master resumes; this one runs nothing again
        phones.clear();
    }
}

TEST_F(WatchdogTest, LoneMasterRecoversByItself) {
    Phone& a = Join();
    Stick(a, "Show Winners");
    Run(10.5f);
    EXPECT_EQ(a.game->entries["ShowWinners"], 2);
    EXPECT_TRUE(IsMaster(a));
    EXPECT_TRUE(a.game->isMonitorWarning);
    Run(10.5f);  // still stuck: again
    EXPECT_EQ(a.game->entries["ShowWinners"], 3);

    Stick(a, "Players Bet");
    const int bets = a.game->entries["PlayerBet"];
    Run(17.5f);
    EXPECT_EQ(a.game->entries["PlayerBet"], bets + 1);
    EXPECT_TRUE(IsMaster(a));
}

TEST_F(WatchdogTest, MasterRoleDoesNotGoBackAndForth) {
    Phone& a = Join();
    Phone& b = Join();
    Stick(a, "Decide Dealer");
    const float limit = static_cast<float>(MakeTable().MaxTimeout()) + 2;  // 17 s
    Run(limit + 0.5f);
    ASSERT_TRUE(IsMaster(b));
    ASSERT_EQ(a.game->entries["DecideDealer"], 2);

    ASSERT_TRUE(b.client->SetMasterClient(a.client->LocalPlayer()->ActorNumber()));  // handed back at once
    Run(0.5f);
    ASSERT_TRUE(IsMaster(a));
    Run(limit);  // stuck again within twice the limit of its hand-over: it keeps the role and recovers
    EXPECT_EQ(a.game->entries["DecideDealer"], 3);
    EXPECT_TRUE(IsMaster(a));
    Run(limit);  // the hold has passed: it may hand over again
    EXPECT_EQ(a.game->entries["DecideDealer"], 4);
    EXPECT_TRUE(IsMaster(b));
}

TEST_F(WatchdogTest, HandsOverOnlyToAConnectedMember) {
    roomOptions.PlayerTtlMs = 60000;
    Phone& a = Join();
    Phone& b = Join();
    Phone& c = Join();
    ASSERT_TRUE(b.client->LeaveRoom(true));  // gone, but kept in the room for its time-to-live
    Run(0.5f);
    Stick(a, "New Game");
    Run(2.5f);
    EXPECT_TRUE(IsMaster(c));
    EXPECT_FALSE(IsMaster(a));
}

TEST_F(WatchdogTest, ConnectionLossAlertsOnce) {
    Phone& a = Join();
    Stick(a, "Waiting for Players");
    Run(1.0f);
    ASSERT_TRUE(a.client->Disconnect());
    Run(12.0f);
    EXPECT_TRUE(a.game->isMonitorAlert);
    size_t lines = 0;
    for (const auto& e : a.player().Log().Entries(platform::LogLevel::Log))
        if (e.text.find("connection lost") != std::string::npos) ++lines;
    EXPECT_EQ(lines, 1u);
}

// A client behind the master's saved state catches up with it; one whose connection is gone holds a
// copy of the room that stopped when the stream did, and catching up from it would settle the round
// with results that never reached it.
TEST_F(WatchdogTest, OnlyAConnectedClientCatchesUpWithTheMastersState) {
    for (const bool connected : {true, false}) {
        SCOPED_TRACE(connected ? "connected" : "connection lost");
        Phone& a = Join();
        Phone& b = Join();
        ASSERT_TRUE(IsMaster(a));
        Stick(b, "Show All Player Cards");
        b.data->SetFsmState("Show Winners");  // the master's word, from before the drop
        if (!connected) {
            ASSERT_TRUE(b.client->Disconnect());
        }
        Run(6.0f);
        EXPECT_EQ(b.game->gotos.empty(), !connected);
        EXPECT_EQ(b.player().Log().Contains("left behind"), connected);
        phones.clear();
    }
}

TEST_F(WatchdogTest, WaitingForPlayersStartsARoundWhenEnoughStay) {
    struct Case {
        bool secondLeaving;
        int matched;
        size_t seated;
    };
    for (const Case c : {Case{true, 0, 1}, Case{false, 1, 2}}) {
        Phone& a = Join();
        Seat(a, 1, "bot1", true);
        Seat(a, 2, "bot2", true)->IsLeaving = c.secondLeaving;
        Stick(a, "Waiting for Players");
        Run(1.0f);  // the first frame in the state starts its clock
        EXPECT_EQ(a.game->matched, 0);
        EXPECT_EQ(a.players->InGamePlayers.size(), 2u);
        Run(0.25f);
        EXPECT_EQ(a.game->matched, c.matched) << c.secondLeaving;
        EXPECT_EQ(a.players->InGamePlayers.size(), c.seated);
        phones.clear();
    }
}

TEST_F(WatchdogTest, SkippedOrMatchingTableRunsNoWatchdog) {
    Phone& a = Join();
    a.game->IsSkipMonitor = true;
    Stick(a, "Decide Dealer");
    Run(30);
    EXPECT_EQ(a.game->entries["DecideDealer"], 1);
    EXPECT_FALSE(a.game->isMonitorWarning);
}

}  // namespace
}  // namespace engine_test
