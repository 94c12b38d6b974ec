// The table game's own frame: phase flags and their snapshot stages, seats and players, the ask
// token, the time-outs the master runs, closing cards in the result phase, ids, and a frame that keeps
// going when one of its steps fails.

#include <gtest/gtest.h>

// gcc 12 at -O1 sees std::regex's internal std::function as maybe uninitialized (a false report).
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <regex>

#include "engine/RoundRules.h"
#include "tests/engine/TableGameScene.h"
#include "tests/support/StrictMode.h"

namespace engine_test {
namespace {

using Stage = GAMETABLE_SNAPSHOT_STAGE;

// Each test joins one or more phones and steps them by Run in frames of an eighth of a second.
// TableGame records what the frame asks of it in lists such as calls, bets, plays and closed.
class GameServerBaseTest : public TableGameTest {};

TEST_F(GameServerBaseTest, PhaseFlagsKeepTheSnapshotStage) {
    Phone& a = Join();
    using Setter = void (GameServerBase::*)(bool);
    struct Case {
        Stage before;
        // The flags use one name for getter and setter; this member-pointer type picks the
        // overload that takes a bool.
        Setter set;
        bool value;
        Stage after;
    };
    // Setting a flag moves the stage to that phase's BEGIN. Clearing it moves to END only from the
    // phase's own BEGIN, so a late clear cannot pull back a table that has gone on: clearing
    // isBetting during PLAY_CARDS_BEGIN changes nothing.
    const Case cases[] = {
        {Stage::TSS_PLAY_CARDS_BEGIN, &GameServerBase::isBetting, false, Stage::TSS_PLAY_CARDS_BEGIN},
        {Stage::TSS_PLAYER_BET_BEGIN, &GameServerBase::isBetting, false, Stage::TSS_PLAYER_BET_END},
        {Stage::TSS_PLAYER_BET_END, &GameServerBase::isBetting, true, Stage::TSS_PLAYER_BET_BEGIN},
        {Stage::TSS_PLAYER_BET_END, &GameServerBase::isDispatchingCards, true,
         Stage::TSS_DISPATCH_CARDS_BEGIN},
        {Stage::TSS_DISPATCH_CARDS_BEGIN, &GameServerBase::isDispatchingCards, false,
         Stage::TSS_DISPATCH_CARDS_END},
        {Stage::TSS_DISPATCH_CARDS_END, &GameServerBase::isPlayingCard, true, Stage::TSS_PLAY_CARDS_BEGIN},
        {Stage::TSS_PLAY_CARDS_BEGIN, &GameServerBase::isPlayingCard, false, Stage::TSS_PLAY_CARDS_END},
        {Stage::TSS_PLAY_CARDS_END, &GameServerBase::isPlayingResult, true, Stage::TSS_SHOW_WINLOSE_BEGIN},
        {Stage::TSS_SHOW_WINLOSE_BEGIN, &GameServerBase::isPlayingResult, false, Stage::TSS_SHOW_WINLOSE_END},
        {Stage::TSS_DEALER_ICON, &GameServerBase::isPlayingResult, false, Stage::TSS_DEALER_ICON},
    };
    for (const Case& c : cases) {
        a.game->SnapshotStage(static_cast<int32_t>(c.before));
        (a.game->*c.set)(c.value);
        EXPECT_EQ(a.game->SnapshotStage(), static_cast<int32_t>(c.after))
            << "from " << static_cast<int32_t>(c.before) << " set " << c.value;
    }
}

TEST_F(GameServerBaseTest, SeatsAndPlayers) {
    Phone& a = Join();
    GameServerBase& g = *a.game;
    // Seat numbers start at 1 and wrap after the fourth.
    EXPECT_EQ(g.NextSeatNo(4), 1);
    EXPECT_EQ(g.NextSeatNo(2), 3);
    EXPECT_EQ(g.NextPlayer(1), nullptr);  // nobody seated
    EXPECT_EQ(g.GetOtherPlayerMaxChips(VORN_Player{}), 0);

    auto p1 = Seat(a, 1, "x1", true);
    auto p3 = Seat(a, 3, "x3", true);
    p3->ChipAmount = 700;
    auto twin = Seat(a, 4, "x1", false);  // the same user as seat 1
    twin->ChipAmount = 90000;
    twin->IsPlaying = false;
    EXPECT_EQ(g.NextPlayer(1), p3);  // seat 4 is not playing
    // The search goes past seat 4, which is not playing, and wraps to seat 1.
    EXPECT_EQ(g.NextPlayer(3), p1);
    g.DealerSeatNo(3);
    EXPECT_EQ(g.FirstPlayer(), p1);
    EXPECT_EQ(g.GetOtherPlayerMaxChips(*p1), 700);  // the twin shares the id
    // Chips count even for a player who is not playing, so the twin's 90000 is the maximum seen
    // from seat 3. Seen from seat 1 the twin is the same user and is left out.
    EXPECT_EQ(g.GetOtherPlayerMaxChips(*p3), 90000);
    p1->IsPlaying = false;
    p3->IsPlaying = false;
    EXPECT_EQ(g.NextPlayer(2), nullptr);
}

TEST_F(GameServerBaseTest, AskTokenRisesAndWrapsAtANewRound) {
    Phone& a = Join();
    GameServerBase& g = *a.game;
    g.currentActionToken(7);
    // Asking raises the token by one and also opens the matching phase and records the asked seat.
    g.SendAskActionCommand(2, GameServerBase::ASK_ACTION_PLACE_BET);
    EXPECT_EQ(g.currentActionToken(), 8);
    EXPECT_TRUE(g.isBetting());
    EXPECT_EQ(g.bettingSeatNo(), 2);
    g.SendAskActionCommand(3, GameServerBase::ASK_ACTION_PLAY);
    EXPECT_EQ(g.currentActionToken(), 9);
    EXPECT_TRUE(g.isPlayingCard());
    EXPECT_EQ(g.playingSeatNo(), 3);

    struct Case {
        int32_t before, after;
    };
    // The token returns to 0 only at a new round and only above 1000000; exactly 1000000 is kept.
    // Within a round it therefore keeps rising.
    for (const Case c : {Case{1000001, 0}, Case{1000000, 1000000}, Case{5, 5}}) {
        g.currentActionToken(c.before);
        g.NewGame();
        EXPECT_EQ(g.currentActionToken(), c.after) << c.before;
        EXPECT_EQ(g.SnapshotStage(), 0);
        EXPECT_TRUE(g.isPlayingGame());
        EXPECT_FALSE(g.isBetting());
    }
}

TEST_F(GameServerBaseTest, AskedSeatIsRedrawnAndAsked) {
    using Calls = std::vector<std::string>;
    // The calls are compared in order: the seat is synced and redrawn before it is asked, so the
    // question meets a current display. In a sync round the table status and bets are redrawn as
    // well. An unknown action such as 7 redraws the seat but asks nothing.
    struct Case {
        bool syncRound;
        int32_t action;
        Calls calls;
    };
    const Case cases[] = {
        {false, GameServerBase::ASK_ACTION_PLACE_BET, {"Sync 2", "Redraw 2", "AskBet 2 9"}},
        {false, GameServerBase::ASK_ACTION_PLAY, {"Sync 2", "Redraw 2", "Sync 2", "AskPlay 2 9"}},
        {false, 7, {"Sync 2", "Redraw 2"}},
        {true,
         GameServerBase::ASK_ACTION_PLACE_BET,
         {"Sync 2", "Display RedrawTableStatus", "Bets 0", "Status 2", "Redraw 2", "AskBet 2 9"}},
    };
    Phone& a = Join();
    TableGame& g = *a.game;
    for (const Case& c : cases) {
        g.calls.clear();
        g.IsSyncRound(c.syncRound);
        g.OnAskAction(2, c.action, 9);
        EXPECT_EQ(g.calls, c.calls) << c.syncRound << " " << c.action;
        EXPECT_EQ(g.askingSeatNo, 2);
    }
}

TEST_F(GameServerBaseTest, FoldStackShowsWhileCardsAreFolded) {
    Phone& a = Join();
    TableGame& g = *a.game;
    {
        // Objects created directly from a test need the phone's Player to be the current one.
        platform::PlayerScope scope(a.player());
        g.FoldStackHolder = a.player().CreateObject("Fold stack");
    }
    struct Case {
        int32_t folded;
        bool force, redrawn, shown;
    };
    // The fold stack follows the count even when the call is not forced and redraws nothing else,
    // as the first case shows.
    for (const Case c :
         {Case{3, false, false, true}, Case{0, true, true, false}, Case{1, true, true, true}}) {
        g.calls.clear();
        g.RecycleCardCount(c.folded);
        g.RedrawTableStatus(c.force);
        EXPECT_EQ(g.FoldStackHolder->activeSelf(), c.shown) << c.folded;
        EXPECT_EQ(!g.calls.empty(), c.redrawn) << c.folded;
    }
}

TEST_F(GameServerBaseTest, MasterRunsTheBetAndPlayTimeOutsOfEverySeatButTheDealer) {
    Phone& a = Join();
    TableGame& g = *a.game;
    Seat(a, 1, "dealer", false);
    auto human = Seat(a, 2, "remote", false);
    auto bot = Seat(a, 3, "bot", true);
    // The bot's own thinking time decides when it bets; the remote human is left until the bet
    // time-out at 15 seconds.
    bot->BetThinkingTime(4);
    g.DealerSeatNo(1);
    g.StartBetting();
    // The checks stand one frame either side of each deadline: nothing at 3.875 seconds, the bot's
    // bet by 4.125.
    Run(3.875f);
    EXPECT_TRUE(g.bets.empty());
    Run(0.25f);
    ASSERT_EQ(g.bets.size(), 1u);  // the bot after its thinking time
    EXPECT_EQ(g.bets[0].rfind("3:", 0), 0u) << g.bets[0];
    Run(10.75f);  // 14.875 s
    EXPECT_EQ(g.bets.size(), 1u);
    Run(0.25f);
    ASSERT_EQ(g.bets.size(), 2u);
    EXPECT_EQ(g.bets[1], "2:100x1");  // the human's last bet, none: the minimum
    Run(20);
    EXPECT_EQ(g.bets.size(), 2u);  // the dealer never bets

    // Every seat, the dealer's too, gets the five cards 2 to 6 of spades before play begins.
    for (const auto& p : a.players->InGamePlayers) {
        p->FirstHandCards.clear();
        for (int r = 2; r <= 6; ++r)
            p->FirstHandCards.push_back(Card::Make(CS_SPADE, static_cast<CardRank>(r)));
    }
    bot->PlayThinkingTime(2);
    // Betting is closed before play starts, so only the play time-outs are left to run.
    g.isBetting(false);
    g.StartPlaying();
    Run(2.0f);
    EXPECT_EQ(g.plays, (std::vector<int32_t>{3}));
    Run(9.875f);  // 11.875 s
    EXPECT_EQ(g.plays.size(), 1u);
    // Crosses the play time-out at 12 seconds. The dealer is exempt from betting only, so seat 1
    // is played here along with seat 2.
    Run(0.25f);
    EXPECT_EQ(g.plays, (std::vector<int32_t>{3, 1, 2}));  // the humans at the play time-out, in list order
}

TEST_F(GameServerBaseTest, ClosingWalkClosesOneBotPerFrame) {
    struct Case {
        GAME_TABLE_TYPE table;
        std::vector<int32_t> closedAt3s, closedAt4s, closedNextFrame;
    };
    // A bot closes after its thinking time or half the timer, whichever is earlier: min(6, 8 / 2)
    // = 4 seconds. Both bots are due then, but one closes per frame, so seat 2 follows a frame
    // after seat 1. The human stays open, and a side-bet table closes nobody.
    const Case cases[] = {
        {GAME_TABLE_TYPE::MULTIPLAYERS, {4}, {4, 1}, {4, 1, 2}},
        {GAME_TABLE_TYPE::SIDE_BET, {}, {}, {}},
    };
    for (const Case& c : cases) {
        Phone& a = Join(MakeTable(c.table));
        TableGame& g = *a.game;
        for (int32_t seat : {1, 2}) Seat(a, seat, fmt::format("bot{}", seat), true)->PlayThinkingTime(6);
        Seat(a, 3, "human", false);
        Seat(a, 4, "leaver", false)->IsLeaving = true;
        g.isPlayingResult(true);
        g.StartRecycleTimer(0);
        Run(3.0f);
        EXPECT_EQ(g.closed, c.closedAt3s);  // the leaver at once
        Run(1.0f);                          // 4 s: half the 8 s timer comes before the 6 s thinking time
        EXPECT_EQ(g.closed, c.closedAt4s);
        Run(0.125f);
        EXPECT_EQ(g.closed, c.closedNextFrame);
        EXPECT_FALSE(a.game->RecycleCardLayer);
        // Ends this phone before the next table joins; the references a and g are dead from here
        // on.
        phones.clear();
    }
}

TEST_F(GameServerBaseTest, RecyclingEndsOneSecondAfterTheLastClose) {
    Phone& a = Join();
    TableGame& g = *a.game;
    auto human = Seat(a, 1, "human", false);
    g.isPlayingResult(true);
    g.StartRecycleTimer(0);
    Run(2.0f);
    // The only player closes at 2 seconds, so recycling is due to end at 3 instead of running out
    // the 8 second timer.
    human->IsCloseCards = true;
    g.SetLastCloseCardsTime();
    EXPECT_NEAR(g.lastCloseCardsTime, 2.0f, 0.05f);
    Run(0.875f);  // 2.875 s
    EXPECT_TRUE(g.isRecyclingCards());
    EXPECT_EQ(g.forcedCloses, 0);
    Run(0.25f);
    EXPECT_EQ(g.forcedCloses, 1);
    EXPECT_FALSE(g.isRecyclingCards());
    EXPECT_FALSE(g.isPlayingResult());               // the finish action ran
    EXPECT_NEAR(g.lastCloseCardsTime, 2.0f, 0.05f);  // kept for the next round
}

TEST_F(GameServerBaseTest, GameIdIsTheStampWithRoundsPrefix) {
    struct Case {
        GAME_TABLE_TYPE table;
        const char* pattern;
    };
    // The pattern has to match the whole id, so the master id passed in must not appear in it: 14
    // digits, after an R on a rounds table.
    for (const Case c : {Case{GAME_TABLE_TYPE::MULTIPLAYERS, "^[0-9]{14}$"},
                         Case{GAME_TABLE_TYPE::ROUNDS, "^R[0-9]{14}$"}}) {
        Phone& a = Join(MakeTable(c.table));
        const std::string id = a.game->BuildGameId("master-id");
        EXPECT_TRUE(std::regex_match(id, std::regex(c.pattern))) << id;
        phones.clear();
    }
}

TEST_F(GameServerBaseTest, AFailingBetCheckStillLetsTheFrameFinish) {
    Phone& a = Join();
    TableGame& g = *a.game;
    Seat(a, 2, "bot", true);
    g.StartBetting();
    g.throwInCheckBetting = true;
    // Recycling is switched on so that its clock advances; that clock shows whether the frame went
    // on after the throw.
    g.isRecyclingCards(true);
    // Earlier frames have already counted, so the test compares a difference.
    const int runs = g.monitorRuns;
    {
        // The failing check reports an error in these frames; the guard expects it for this half
        // second only.
        testing_support::ExpectErrors expected("CheckBetting");
        Run(0.5f);
    }
    // Half a second is four frames, and the monitor ran in each despite the throw.
    EXPECT_EQ(g.monitorRuns - runs, 4);
    EXPECT_GT(g.recyclingCardsTime(), 0.4f);  // the steps after it ran too
}

TEST_F(GameServerBaseTest, InitLoadsTheRoundGraphAndWiresTheConverter) {
    Phone& a = Join();
    ASSERT_NE(a.game->fsm, nullptr);
    // The converter must hold the same graph as the game, or events would reach a graph that does
    // not drive the round.
    EXPECT_EQ(a.game->EventConverter()->fsm, a.game->fsm);
    a.game->fsm->Start();
    EXPECT_EQ(a.game->fsm->ActiveStateName(), RoundRules::STATE_WAITING_FOR_PLAYERS);
    a.game->fsm->SendEvent(RoundRules::EV_CMD_NEW_GAME);
    EXPECT_EQ(a.game->fsm->ActiveStateName(), RoundRules::STATE_NEW_GAME);
    // Entering the state ran the game's own handler, exactly once.
    EXPECT_EQ(a.game->entries["NewGame"], 1);
}

TEST_F(GameServerBaseTest, PlayerCallbacksFollowTheBoundManagerAndEndWithTheGame) {
    Phone& a = Join();
    TableGame& g = *a.game;
    VORN_PlayerManager* first = a.players;
    VORN_PlayerManager* second = nullptr;
    {
        platform::PlayerScope scope(a.player());
        second = a.player().CreateObject("Other players")->AddComponent<VORN_PlayerManager>();
    }
    // The managers may have other listeners, so the counts are compared with these starting
    // values. The first already includes the game, the second does not yet.
    const int firstListeners = first->OnGamePlayersChanged.GetRuntimeEventCount();
    const int secondListeners = second->OnGamePlayersChanged.GetRuntimeEventCount();
    first->OnGamePlayersChanged.Invoke();
    EXPECT_EQ(g.playersChanged, 1);

    g.playerManager = second;  // the lobby binds another table's manager
    // The game picks up the new binding in its frame, so one has to pass before the listeners are
    // counted.
    Run(0.125f);
    first->OnGamePlayersChanged.Invoke();
    second->OnGamePlayersChanged.Invoke();
    // Both managers fired but only one call arrived: the game must leave the old manager when it
    // joins the new one, or it would react to another table's players.
    EXPECT_EQ(g.playersChanged, 2);
    EXPECT_EQ(first->OnGamePlayersChanged.GetRuntimeEventCount(), firstListeners - 1);
    EXPECT_EQ(second->OnGamePlayersChanged.GetRuntimeEventCount(), secondListeners + 1);

    {
        platform::PlayerScope scope(a.player());
        a.player().Destroy(&g);
    }
    // After this frame the game must have taken its listener off, or the Invoke below would call
    // into a destroyed object. g must not be used from here on.
    Run(0.125f);
    EXPECT_EQ(second->OnGamePlayersChanged.GetRuntimeEventCount(), secondListeners);
    second->OnGamePlayersChanged.Invoke();  // nothing reaches the destroyed game
}

}  // namespace
}  // namespace engine_test
