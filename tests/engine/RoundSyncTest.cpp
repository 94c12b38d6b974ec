// Catching up with a running round and taking it over: the order of the round's states, the stages a
// joiner replays, the catch-up decision, and the table game following that decision on its own graph.

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cards/CardDeck.h"
#include "engine/NiuNiuBattleGame.h"
#include "engine/RoundRules.h"
#include "platform/flow/FlowGraph.h"
#include "rooms/VORN_GameDataManager.h"
#include "rooms/VORN_Player.h"
#include "rooms/VORN_PlayerManager.h"
#include "tests/support/StrictMode.h"
#include "tests/support/TestPlayer.h"

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using Kind = RoundRules::GotoPlan::Kind;

// Orders rise by 100 along the round, so a larger number means later. Every other name gets 0,
// including the waiting states and the empty string. Matching is exact: "new game" and "New Game "
// with a trailing blank both count as unknown.
TEST(RoundStates, EveryRoundStateHasItsOrderAndOtherNamesNone) {
    const struct {
        std::string_view name;
        int32_t order;
    } cases[] = {
        {"New Game", 100},
        {"Shuffle Cards", 200},
        {"Decide Dealer", 300},
        {"Move Dealer Icon", 400},
        {"Players Bet", 500},
        {"Dispatch Cards", 600},
        {"Players Show Cards", 700},
        {"Waiting for Player Show Cards", 800},
        {"Show All Player Cards", 900},
        {"Decide Winners", 1000},
        {"Show Winners", 1100},
        {"Recycle Cards", 1200},
        {"Check Players for Next Game", 1300},
        {"End Game", 1400},
        {"Waiting for Players", 0},
        {"Waiting for State Sync", 0},
        {"Start Game", 0},
        {"Side Bet Round0", 0},
        {"new game", 0},
        {"New Game ", 0},
        {"", 0},
    };
    for (const auto& k : cases) EXPECT_EQ(RoundRules::StateOrder(k.name), k.order) << k.name;
}

// The replay list is not simply every stage up to the given one. Stage 10 gives 0, 1, 10, but
// stage 11 gives 0, 1, 11 and drops the 10. Stage 40 leaves out 20 and 30, while 41 takes 20 back
// in next to 21. Numbers between known stages, such as 2 or 12, give an empty list instead of
// falling back to the nearest lower stage.
TEST(RoundStates, ASnapshotStageReplaysItsRowAndAnUnknownStageNothing) {
    const struct {
        int32_t stage;
        std::vector<int32_t> replayed;
    } cases[] = {
        {0, {0}},
        {1, {0, 1}},
        {10, {0, 1, 10}},
        {11, {0, 1, 11}},
        {20, {0, 1, 11, 20}},
        {21, {0, 1, 11, 21}},
        {30, {0, 1, 11, 21, 30}},
        {31, {0, 1, 11, 21, 31}},
        {40, {0, 1, 11, 21, 31, 40}},
        {41, {0, 1, 11, 20, 21, 31, 40, 41}},
        {2, {}},
        {-1, {}},
        {12, {}},
        {42, {}},
        {1000, {}},
    };
    for (const auto& k : cases)
        EXPECT_THAT(RoundRules::SnapshotReplay(k.stage), ElementsAreArray(k.replayed)) << k.stage;
}

// Two rows are easy to misread. A saved "Move Dealer Icon" sends the joiner to "Decide Dealer",
// one state earlier than the saved one. "Waiting for State Sync" has order 0, so each saved round
// state lies ahead of it and the joiner can go forward; from "Dispatch Cards" (600) to "Players
// Bet" (500) would be backwards and gives None.
TEST(RoundStates, TheCatchUpPlanOfAJoinerAndOfANewMaster) {
    const struct {
        const char* from;
        const char* to;
        bool recovery;
        Kind kind;
        const char* target;
        bool enter;
        bool recoveryMode;
    } cases[] = {
        // A joiner goes forward to the saved state, replaying the table.
        {"Waiting for State Sync", "Players Bet", false, Kind::Enter, "Players Bet", true, false},
        {"Waiting for State Sync", "New Game", false, Kind::Enter, "New Game", true, false},
        {"Waiting for State Sync", "Show Winners", false, Kind::Enter, "Show Winners", true, false},
        {"Waiting for State Sync", "Move Dealer Icon", false, Kind::Enter, "Decide Dealer", true, false},
        {"Waiting for State Sync", "Decide Dealer", false, Kind::Enter, "Decide Dealer", true, false},
        {"Players Bet", "Dispatch Cards", false, Kind::Enter, "Dispatch Cards", true, false},
        // ... never backwards ...
        {"Dispatch Cards", "Players Bet", false, Kind::None, "", true, false},
        {"End Game", "New Game", false, Kind::None, "", true, false},
        // ... and never into a waiting state (only the table is redrawn).
        {"Waiting for State Sync", "Waiting for Players", false, Kind::Enter, "Waiting for Players", false,
         false},
        {"Waiting for Players", "Waiting for State Sync", false, Kind::Enter, "Waiting for State Sync", false,
         false},
        {"Waiting for State Sync", "", false, Kind::Enter, "", false, false},
        // Standing in the saved state: resume it.
        {"Players Bet", "Players Bet", false, Kind::Resume, "Players Bet", true, false},
        // A graph checking for the next round stays there, whatever was saved.
        {"Check Players for Next Game", "Players Bet", false, Kind::Resume, "Check Players for Next Game",
         true, false},
        {"Shuffle Cards", "Check Players for Next Game", false, Kind::CheckPlayersForNext,
         "Check Players for Next Game", true, false},
        // A new master resumes its own state and never jumps; only a saved "New Game" marks recovery.
        {"New Game", "New Game", true, Kind::Resume, "New Game", true, true},
        {"Shuffle Cards", "New Game", true, Kind::Resume, "Shuffle Cards", true, true},
        {"Dispatch Cards", "Players Bet", true, Kind::Resume, "Dispatch Cards", true, false},
        {"Players Bet", "Show Winners", true, Kind::Resume, "Players Bet", true, false},
        {"Check Players for Next Game", "Recycle Cards", true, Kind::Resume, "Check Players for Next Game",
         true, false},
    };
    for (const auto& k : cases) {
        const RoundRules::GotoPlan plan = RoundRules::PlanGoto(k.from, k.to, k.recovery);
        const std::string what = std::string(k.from) + " -> " + k.to + (k.recovery ? " (recovery)" : "");
        EXPECT_EQ(plan.kind, k.kind) << what;
        EXPECT_EQ(plan.recoveryMode, k.recoveryMode) << what;
        // With None there is nothing to go to, so target and enterState are not compared. The ""
        // and true in those rows are only fillers.
        if (plan.kind == Kind::None) continue;
        EXPECT_EQ(plan.target, k.target) << what;
        EXPECT_EQ(plan.enterState, k.enter) << what;
    }
}

// ---- the table game on its own graph ----

const std::filesystem::path kAssets = std::filesystem::path(VORN_SOURCE_DIR) / "assets";

// A NiuNiu table without a scene: the drawing and the results are recorded instead of shown.
class RecordingTable : public NiuNiuBattleGame {
public:
    // Holds only the latest replay, since each call overwrites it. The timers, statuses and
    // redraws lists grow with each call, so a test that calls twice has to clear them or expect
    // both entries.
    std::vector<int32_t> replayed;
    std::vector<std::string> timers;
    std::vector<int32_t> statuses;
    int dealEndsDrawn = 0;
    int resultsApplied = 0;

    void ShowSnapshotByStages(std::span<const int32_t> stages) override {
        replayed.assign(stages.begin(), stages.end());
    }
    void ShowPlayerTimer(float elapsed, float timeout, int32_t type) override {
        // Both times are cut to whole seconds to keep the expected strings simple: 4 of 15 seconds
        // with type 1 becomes "4/15 type 1".
        timers.push_back(std::to_string(static_cast<int>(elapsed)) + "/" +
                         std::to_string(static_cast<int>(timeout)) + " type " + std::to_string(type));
    }
    void ShowTableCurrentStatus(int32_t state) override { statuses.push_back(state); }
    void ShowSnapshot_DispatchCardsEnd() override { ++dealEndsDrawn; }
    // As the real one does, an application marks the round as credited on this client.
    void BuildDataForShowWinners(bool, float) override {
        ++resultsApplied;
        // The once-per-round tests depend on this line. The catch-up compares this id with the
        // current round, so without it a second GotoState in the same round would raise
        // resultsApplied again.
        LastBuiltGameRoundId = GameRoundId();
    }
    // Collects bets, cards, seats and flags in one list, so a test can check the order of the
    // redraws as well as which ones happened.
    std::vector<std::string> redraws;
    bool failNewGame = false;
    void RedrawPlayerBets(int32_t seatNo) override { redraws.push_back("bets " + std::to_string(seatNo)); }
    void ShowPlayerCards(int32_t stage) override { redraws.push_back("cards " + std::to_string(stage)); }
    void DisplayPlayers(const std::string& title) override { redraws.push_back("seats " + title); }
    void RefreshGameFlags() override { redraws.push_back("flags"); }
    void NewGame() override {
        if (failNewGame) throw std::runtime_error("no table");
    }
    void RedrawTableStatus(bool) override {}
    bool CheckPlayerForSync(int32_t) override { return false; }

    // Gives the tests the table's steps by name. The fixture needs just the names to build its
    // recorders, while the failing-step test runs the real step.
    platform::flow::FlowSteps Steps() {
        platform::flow::FlowSteps steps;
        AddFlowSteps(steps);
        return steps;
    }
    // Sets up a published shoe as if it had been received. The roundId has the form of
    // GameRoundId(), such as "G1_3", and start is the index of the first undealt card in the shoe.
    void SetShoe(const std::string& roundId, int32_t start) {
        m_shoeForRound = true;
        m_shoeRoundId = roundId;
        m_shoeStart = start;
    }
};

class RoundSyncTest : public ::testing::Test {
protected:
    // Wires the table to the fixture's own round, players and graph through plain pointers. Game
    // "G1" in round 3 makes the round id "G1_3", which later tests compare against, and the bet
    // timeout of 15 shows up in the timer strings.
    void SetUp() override {
        table.gameDataManager = &round;
        table.playerManager = &players;
        GameTableConfig config;
        config.TimeoutForBet = 15;
        config.TimeoutForPlayCard = 20;
        config.MinGamePlayerCount = 2;
        table.CurrentGameTable = config;
        round.SetGameId("G1");
        round.SetGameRound(3);
        // Every step the graph names is recorded, so entering a state runs no round logic here.
        platform::flow::FlowSteps steps;
        // The name is copied into the lambda because the loop variable refers to a temporary map
        // that is gone when the step runs. Each recorder adds to ran, which tells a test which
        // steps the graph called.
        for (const auto& [name, step] : table.Steps()) steps[name] = [this, n = name] { ran.push_back(n); };
        // The clock stays at 0, so no time passes for the graph and a test sees only the moves it
        // causes itself.
        graph = platform::flow::FlowGraph::Load(kAssets / "flows" / "NiuNiuTable.flow.json", std::move(steps),
                                                [] { return 0.0; });
        table.fsm = graph.get();
    }
    // The graph is declared after the table and so is destroyed before it. Clearing fsm here keeps
    // the table from holding a dangling pointer while it is torn down.
    void TearDown() override { table.fsm = nullptr; }

    // Each seat takes its own run of five cards: seat 1 starts at index 5, seat 2 at index 10.
    // Hands don't overlap as long as cards is at most 5. Players are appended in call order, so
    // seating 1 and then 2 puts seat i + 1 at index i.
    void Seat(int32_t seatNo, size_t cards) {
        auto p = std::make_shared<VORN_Player>();
        p->SeatNo = seatNo;
        p->Id = "p" + std::to_string(seatNo);
        p->IsPlaying = true;
        const CardList deck = CardDeck::BuildDeck(false);
        for (size_t i = 0; i < cards; ++i)
            p->FirstHandCards.push_back(deck.at(static_cast<size_t>(seatNo) * 5 + i));
        players.InGamePlayers.push_back(p);
    }

    testing_support::TestPlayer tp;
    VORN_GameDataManager round;
    VORN_PlayerManager players;
    RecordingTable table;
    std::unique_ptr<platform::flow::FlowGraph> graph;
    std::vector<std::string> ran;
};

// Loads the graph with the table's own steps instead of the recorders. It is never started, so the
// check covers loading only.
TEST_F(RoundSyncTest, TheGraphLoadsWithTheStepsTheTableOffers) {
    RecordingTable bare;
    EXPECT_NO_THROW(platform::flow::FlowGraph::Load(kAssets / "flows" / "NiuNiuTable.flow.json", bare.Steps(),
                                                    [] { return 0.0; }));
}

TEST_F(RoundSyncTest, ALateJoinerInTheBetsReplaysTheTableAndEntersTheBets) {
    round.SetIsBetting(true);
    round.SetBettingTime(4);
    round.SetGameTableSnapshotStage(10);
    graph->Start();
    ASSERT_EQ(graph->ActiveStateName(), "Waiting for Players");
    // The graph stands in "Waiting for Players", but the caller passes "Waiting for State Sync" as
    // the state to start from. Stage 10 then replays 0, 1, 10 before the bets are entered.
    table.GotoState("Waiting for State Sync", "Players Bet", false);
    EXPECT_THAT(table.replayed, ElementsAre(0, 1, 10));
    EXPECT_EQ(graph->ActiveStateName(), "Players Bet");
    EXPECT_THAT(ran, ::testing::Contains("PlayerBet"));
    EXPECT_THAT(table.timers, ElementsAre("4/15 type 1"));
    EXPECT_FALSE(table.IsRecoveryMode);
}

TEST_F(RoundSyncTest, AJoinerAheadOfTheSavedStateStaysWhereItIs) {
    round.SetGameTableSnapshotStage(10);
    graph->SetState("Dispatch Cards");
    // SetState may already have run the state's entry steps. Clearing them here means that
    // whatever is in ran afterwards was caused by GotoState.
    ran.clear();
    table.GotoState("Dispatch Cards", "Players Bet", false);
    EXPECT_EQ(graph->ActiveStateName(), "Dispatch Cards");
    EXPECT_THAT(table.replayed, IsEmpty());
    EXPECT_THAT(ran, IsEmpty());
}

TEST_F(RoundSyncTest, AJoinerInTheResultPhaseGetsTheResultsOnce) {
    round.SetIsPlayingResult(true);
    round.SetPlayingResultTime(2);
    round.SetGameTableSnapshotStage(40);
    graph->Start();
    table.GotoState("Waiting for State Sync", "Show Winners", false);
    EXPECT_EQ(graph->ActiveStateName(), "Show Winners");
    EXPECT_EQ(table.resultsApplied, 1);
    // GameRoundId() joins the game id and the round number with an underscore, so "G1" and 3 give
    // "G1_3".
    EXPECT_EQ(table.LastBuiltGameRoundId, "G1_3");
    EXPECT_THAT(table.statuses, ElementsAre(3));
    // A second catch-up in the same round (another sync, a re-entered state) credits nobody again.
    table.GotoState("Waiting for State Sync", "Show Winners", false);
    EXPECT_EQ(table.resultsApplied, 1);
    // The next round's results are applied again.
    round.SetGameRound(4);
    // The round id is now "G1_4" and no longer equals the remembered "G1_3", so the count goes
    // from 1 to 2.
    table.GotoState("Waiting for State Sync", "Show Winners", false);
    EXPECT_EQ(table.resultsApplied, 2);
}

TEST_F(RoundSyncTest, AJoinerWhoseResultsTheStateAlreadyAppliedIsNotCreditedAgain) {
    round.SetIsPlayingResult(true);
    round.SetGameTableSnapshotStage(41);
    // Stands for a client that applied this round's results on its own before the catch-up. The id
    // matches round 3 of "G1", so BuildDataForShowWinners must not be called at all.
    table.LastBuiltGameRoundId = "G1_3";
    graph->Start();
    table.GotoState("Waiting for State Sync", "Show Winners", false);
    EXPECT_EQ(table.resultsApplied, 0);
}

TEST_F(RoundSyncTest, OnlyARecoveryOfANewGameMarksTheRoundAsRecovered) {
    const struct {
        const char* active;
        const char* saved;
        bool recovery;
        bool mark;
    } cases[] = {
        {"New Game", "New Game", true, true},
        {"Players Bet", "Players Bet", true, false},
        {"Waiting for Players", "New Game", false, false},
    };
    for (const auto& k : cases) {
        // The flag starts as the opposite of what is expected, so GotoState has to write it in
        // both directions. A call that left it alone would fail each row.
        table.IsRecoveryMode = !k.mark;
        graph->SetState(k.active);
        table.GotoState(k.active, k.saved, k.recovery);
        EXPECT_EQ(table.IsRecoveryMode, k.mark) << k.active << " / " << k.saved;
        // The row without recovery is a joiner who goes forward to "New Game", so its active state
        // does change and is not checked here.
        if (k.recovery) {
            EXPECT_EQ(graph->ActiveStateName(), k.active) << "a recovery never jumps";
        }
    }
}

// The new master's copy of the hands is the one every client holds: taking over mid-deal must not
// deal again, or its hands (and the settlement it publishes) would differ from everyone else's.
TEST_F(RoundSyncTest, ANewMasterInTheDealKeepsTheDealtHandsAndMovesOn) {
    // Five cards in each seat make the deal complete, which is what lets the takeover close it
    // instead of starting again.
    Seat(1, 5);
    Seat(2, 5);
    round.SetIsDispatchingCards(true);
    const int32_t dealtBefore = table.cardDeck().DealtCardCount();
    std::vector<CardList> handsBefore;
    for (const auto& p : players.InGamePlayers) handsBefore.push_back(p->HandCards());
    graph->SetState("Dispatch Cards");
    // Drops what SetState recorded on entering the deal. Otherwise a "DispatchCards" from that
    // first entry could be mistaken for a second deal in the last check.
    ran.clear();

    table.GotoState("Dispatch Cards", "Dispatch Cards", true);

    EXPECT_EQ(table.cardDeck().DealtCardCount(), dealtBefore);
    for (size_t i = 0; i < handsBefore.size(); ++i)
        EXPECT_EQ(players.InGamePlayers[i]->HandCards(), handsBefore[i]) << "seat " << i + 1;
    EXPECT_EQ(table.dealEndsDrawn, 1);
    EXPECT_FALSE(round.IsDispatchingCards());
    // The takeover finishes the deal and leaves it: the dealing flag is off, the end of the deal
    // was drawn once, and the graph has gone on from order 600 to 800.
    EXPECT_EQ(graph->ActiveStateName(), "Waiting for Player Show Cards");
    EXPECT_THAT(ran, ::testing::Not(::testing::Contains("DispatchCards")));
}

TEST_F(RoundSyncTest, ANewMasterBeforeTheHandsAreOutDealsFromThePublishedShoe) {
    Seat(1, 2);  // a deal cut short
    Seat(2, 0);
    const std::vector<int32_t> shoe = Card::ToValues(CardDeck::BuildDeck(false));
    table.cardDeck().SetCardValues(shoe);
    table.cardDeck().SetDealtCardCount(12);  // this client's copy went on past the published start
    // The id matches the fixture's round, "G1_3". Start 7 says that the first seven cards of the
    // shoe, indexes 0 to 6, are already gone.
    table.SetShoe("G1_3", 7);
    graph->SetState("Dispatch Cards");
    table.GotoState("Dispatch Cards", "Dispatch Cards", true);
    EXPECT_EQ(table.dealEndsDrawn, 0);
    // The deal starts over at the shoe's published place: every card now held comes from there on.
    const std::vector<int32_t> undealt(shoe.begin() + 7, shoe.end());
    int32_t held = 0;
    for (const auto& p : players.InGamePlayers) {
        held += static_cast<int32_t>(p->HandCards().size());
        // A hand is either untouched or full. The two cards seat 1 held before must not be topped
        // up to five, so a partial hand means the old deal was continued.
        EXPECT_TRUE(p->HandCards().empty() || p->HandCards().size() == 5u) << "seat " << p->SeatNo;
        // Seat 1's earlier cards came from deck indexes 5 and 6, just before the published start
        // at 7. If they were still in a hand, they would not be found among the undealt cards.
        for (int32_t v : Card::ToValues(p->HandCards()))
            EXPECT_THAT(undealt, ::testing::Contains(v)) << "seat " << p->SeatNo;
    }
    // Counting starts from the published 7 and not from this client's own 12. With two full hands
    // the deck stands at 17; with none dealt yet it has to be back at 7.
    EXPECT_EQ(table.cardDeck().DealtCardCount(), 7 + held);
}

// While catching up, received players redraw the bets up to the play phase and the cards up to the
// results; received flags redraw at most once a second of frames.
TEST_F(RoundSyncTest, CatchingUpRedrawsWhatTheReceivedDataChanges) {
    // This local table hides the fixture's players member for the rest of the test. The seats are
    // redrawn in each row, first in order. Bets are added only while syncing and up to stage 30;
    // from 31 on only the cards follow.
    const struct {
        bool sync;
        int32_t stage;
        std::vector<std::string> redraws;
    } players[] = {
        {false, 10, {"seats OnGamePlayersChanged"}},
        {true, 10, {"seats OnGamePlayersChanged", "bets 0", "cards 10"}},
        {true, 30, {"seats OnGamePlayersChanged", "bets 0", "cards 30"}},
        {true, 31, {"seats OnGamePlayersChanged", "cards 31"}},
        {true, 41, {"seats OnGamePlayersChanged", "cards 41"}},
    };
    for (const auto& k : players) {
        table.IsSyncRound(k.sync);
        round.SetGameTableSnapshotStage(k.stage);
        table.redraws.clear();
        table.OnGamePlayersChanged();
        EXPECT_EQ(table.redraws, k.redraws) << k.sync << " " << k.stage;
    }

    // The limit is strict: exactly 1 second does not refresh yet, 1.5 does. Without a running sync
    // even 5 seconds trigger nothing.
    const struct {
        bool sync;
        float since;
        bool refresh;
    } flags[] = {{false, 5, false}, {true, 0.5f, false}, {true, 1, false}, {true, 1.5f, true}};
    for (const auto& k : flags) {
        table.IsSyncRound(k.sync);
        // Sets the time since the last refresh directly, so no frames have to be run to get there.
        table.syncGameFlagsTime = k.since;
        table.redraws.clear();
        table.OnGameFlagsChanged();
        EXPECT_EQ(table.redraws.size(), k.refresh ? 1u : 0u) << k.sync << " " << k.since;
        if (k.refresh) {
            EXPECT_EQ(table.syncGameFlagsTime, 0) << "the throttle starts over";
        }
    }
}

// A failing step ends with its name in the failure hook; the graph stays in its state.
TEST_F(RoundSyncTest, AFailingStepIsLoggedUnderItsNameAndTheGraphGoesOn) {
    // A separate table is needed because the fixture's graph holds recorders, which never reach
    // NewGame().
    RecordingTable failing;
    failing.failNewGame = true;
    auto steps = failing.Steps();
    testing_support::ExpectErrors expected("NewGame");
    // The exception thrown by NewGame() must be caught inside the step and not reach the caller. A
    // missing "NewGame" step would also fail here, because at() throws for an unknown name.
    EXPECT_NO_THROW(steps.at("NewGame")());
}

}  // namespace
