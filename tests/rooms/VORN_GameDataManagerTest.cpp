// The replicated round state: ranges published by the master client and applied by the others, a
// joiner and a new master taking them over, the writer check, the old layouts, the catch-up of
// running timers and the server timer, across the wrap of the service's 32-bit clock.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>

#include "RoomsTestSupport.h"
#include "tests/support/StrictMode.h"

namespace rooms_test {
namespace {

// Renders the pair as first/second, so a swap of the two entries shows up in the state text.
std::string Ints(const std::array<int32_t, 2>& a) {
    return fmt::format("{}/{}", a[0], a[1]);
}

// Every field of the round state as one line.
std::string State(const VORN_GameDataManager& d) {
    // The side-bet collections are compared through their serialized form, so the text covers
    // their contents and not just their presence. Serialize may return nothing, which the format
    // below prints as "none".
    const auto stat = SideBetStat::Serialize(*d.SideBetStat());
    const auto book = PlayerSideBets::Serialize(*d.PlayerSideBets());
    // The tests compare whole states as one string, so a field missing here can be lost in a
    // transfer without any test failing. A new field belongs in this format, in FillRound and in
    // the literal expected after Init.
    return fmt::format(
        "id={} round={} run={} phases={}{}{}{}{} times={},{},{},{},{} seat={} inner={} dealer={}/{} "
        "win={}{}{} "
        "shoe={}:{} recycle={} fsm={} stage={} ins={}:{} match={}:{} rounds={}/{}/{} token={} timer={}/{} "
        "sb={}/{}/{}/{} book={} stat={} running={}:{}:{}:{} sbround={} common={}|{}",
        d.GameId(), d.GameRound(), d.IsRunningGame(), d.IsBetting(), d.IsDispatchingCards(),
        d.IsPlayingCard(), d.IsPlayingResult(), d.IsRecyclingCards(), d.BettingTime(),
        d.DispatchingCardsTime(), d.PlayingCardTime(), d.PlayingResultTime(), d.RecyclingCardsTime(),
        d.CurrentSeatNo(), d.StateInnerStage(), d.DealerSeatNo(), d.PrevDealerSeatNo(), d.IsWinnerDecided(),
        d.IsWinnerCredited(), d.IsNewGameDone(), d.CardDeck()->CardCount(), d.CardDeck()->DealtCardCount(),
        d.RecycleCardCount(), d.FsmState(), d.GameTableSnapshotStage(), d.IsInsuring(), d.InsuringTime(),
        d.IsMatching(), d.MatchingTime(), d.RoundNo(), d.IsRoundPlaying(), d.FinishedRound(),
        d.CurrentActionToken(), d.TimerId(), d.TimerWithServerTimestamp(), d.SideBetGameCount(),
        d.SideBetLastWinner(), Ints(d.SideBetWinCount()), Ints(d.SideBetWinsInRow()),
        book ? ToJsonText(*book) : "none", stat ? ToJsonText(*stat) : "none", d.ShowRunningAmount(),
        d.ElapsedRunningAmountTime(), d.RunningStAmount(), d.RunningEdAmount(), d.SideBetRound(),
        Cards(d.CommonCards1()), Cards(d.CommonCards2()));
}

// A round in the middle of its betting phase, every field away from its default.
void FillRound(VORN_GameDataManager& d) {
    // Numbers differ between neighbouring fields where possible, so two values exchanged on the
    // way to another client change the State text.
    d.SetGameId("20240305100000");
    d.SetGameRound(3);
    d.SetIsRunningGame(true);
    // Betting runs, so BettingTime is open to catch-up when the range is received. It still
    // arrives as 4.0 because the test using the published text lets no service time pass between
    // publishing and applying.
    d.SetIsBetting(true);
    d.SetIsDispatchingCards(false);
    d.SetIsPlayingCard(false);
    d.SetIsPlayingResult(false);
    d.SetIsRecyclingCards(false);
    d.SetBettingTime(4.0f);
    d.SetDispatchingCardsTime(1.25f);
    d.SetPlayingCardTime(2.5f);
    d.SetPlayingResultTime(0.75f);
    d.SetRecyclingCardsTime(0.5f);
    d.SetCurrentSeatNo(2);
    d.SetStateInnerStage(4);
    d.SetDealerSeatNo(1);
    d.SetPrevDealerSeatNo(2);
    d.SetIsWinnerDecided(true);
    d.SetIsWinnerCredited(true);
    d.SetIsNewGameDone(true);
    // Six values with four dealt give different card and dealt counts, 6:4 in the State text and
    // "Deck 6 4" in the table game's event.
    d.CardDeck()->SetCardValues({102, 203, 304, 405, 999, 114});
    d.CardDeck()->SetDealtCardCount(4);
    d.SetRecycleCardCount(7);
    d.SetFsmState("Players Bet");
    d.SetGameTableSnapshotStage(10);
    d.SetIsInsuring(false);
    d.SetInsuringTime(3.0f);
    d.SetIsMatching(false);
    d.SetMatchingTime(6.0f);
    d.SetRoundNo(2);
    d.SetIsRoundPlaying(true);
    d.SetFinishedRound(1);
    d.SetCurrentActionToken(11);
    d.SetTimerId(5);
    d.SetTimerWithServerTimestamp(123456);
    d.SetSideBetGameCount(9);
    d.SetSideBetLastWinner(1);
    d.SetSideBetWinCount({4, 5});
    d.SetSideBetWinsInRow({0, 2});
    d.PlayerSideBets()->AddSideBet("u9", SideBetTarget::TIE, 8.0f, 100, 1);
    d.SideBetStat()->AddSideBet(SideBetTarget::LEFT_WIN, 300, 1);
    d.SideBetStat()->AddSideBet(SideBetTarget::TIE, 100, 1);
    d.SetShowRunningAmount(true);
    d.SetElapsedRunningAmountTime(1.5f);
    d.SetRunningStAmount(1000);
    // 5000000000 does not fit in 32 bits, so this amount arrives intact only if it is carried as a
    // 64-bit integer.
    d.SetRunningEdAmount(5000000000);
    d.SetSideBetRound(1);
    d.SetCommonCards1(Card::FromValues({102, 103}));
    d.SetCommonCards2(Card::FromValues({999}));
}

// Publishes through the table game and not directly through its data manager, because the game
// also announces the shoe as an event. The scope makes the given phone the current player while
// its ranges are written.
void PublishAll(Phone& master) {
    PlayerScope scope(master.player());
    for (SyncDataRange r : {SyncDataRange::FLAGS, SyncDataRange::CARD, SyncDataRange::FSM_STATE,
                            SyncDataRange::SIDEBET, SyncDataRange::SIDEBET_FLAGS})
        master.game->SyncGameData("test", r);
}

TEST_F(RoomsTest, RangesReachEveryOtherClientAJoinerAndANewMaster) {
    Phone& a = Join(NiuNiuGameType::SIDEBET);
    Phone& b = Join(NiuNiuGameType::SIDEBET);
    int flags = 0, sideBetFlags = 0;
    // The listeners are attached before anything is published, so the counts below include every
    // change b receives.
    b.data->OnGameFlagsChanged.AddListener([&] { ++flags; });
    b.data->OnSideBetGameFlagsChanged.AddListener([&] { ++sideBetFlags; });
    FillRound(*a.data);
    // Captured before sending, so it is the sender's state that the receivers are measured
    // against, untouched by anything publishing might do.
    const std::string published = State(*a.data);
    PublishAll(a);
    Pump();
    EXPECT_EQ(State(*b.data), published);
    EXPECT_EQ(flags, 2);  // the flags and the card range
    EXPECT_EQ(sideBetFlags, 1);
    // The shoe went to the table game as an event before its range.
    EXPECT_THAT(b.game->Take(), ::testing::ElementsAre("Deck 6 4"));

    // A client that enters the running room reads every range from the room.
    Phone& c = Join(NiuNiuGameType::SIDEBET);
    {
        PlayerScope scope(c.player());
        c.data->SyncRoomProperties(true);
    }
    EXPECT_EQ(State(*c.data), published);

    // The master leaves: b takes over with the values it last received and publishes from there.
    ASSERT_TRUE(a.client->LeaveRoom());
    // The departure has to be delivered before b knows that it is the master client.
    Pump();
    ASSERT_TRUE(b.client->IsMasterClient());
    {
        PlayerScope scope(b.player());
        b.data->SyncRoomProperties(false);
        EXPECT_EQ(State(*b.data), published);
        // Only the round is changed before the flags are published, so c reading 4 shows that it
        // accepts b as the writer once the role has moved.
        b.data->SetGameRound(4);
        b.data->SyncGameData("next", SyncDataRange::FLAGS);
    }
    Pump();
    EXPECT_EQ(c.data->GameRound(), 4);
}

// A client applies a range only if the master client wrote it. The forged tables are well formed,
// so the identity of the writer is the one reason left to refuse them.
TEST_F(RoomsTest, ARangeWrittenByAClientThatIsNotTheMasterIsNotApplied) {
    Phone& a = Join();
    Phone& b = Join();
    Phone& c = Join();
    {
        PlayerScope scope(a.player());
        a.data->SetGameRound(1);
        a.data->SyncGameData("test", SyncDataRange::FLAGS);
    }
    Pump();
    ASSERT_EQ(c.data->GameRound(), 1);

    // b rewrites the master's range with another round and its own state name.
    Table forged = *a.client->CurrentRoom()->CustomProperties().GetTable("gda");
    std::vector<int32_t> gi = *forged.Get("gi").AsInt32s();
    // Index 3 of "gi" holds the game round, the same slot that gives round=103 in the layout test
    // below.
    gi[3] = 99;
    forged.Set("gi", Value::FromInt32s(gi));
    // Both keys go out in one write, so each now has b as its last writer. The joiner further down
    // depends on that, since it reads the room's current values and not the earlier ones from a.
    ASSERT_TRUE(
        b.client->SetRoomProperties(Table{{"gda", forged}, {"gds", Table{{"gr", 3}, {"gfs", "Forged"}}}}));
    Pump();
    // The forging client is checked as well: its own write must not change its local state either.
    for (Phone* p : {&a, &b, &c}) {
        EXPECT_EQ(p->data->GameRound(), 1) << p->userId;
        EXPECT_EQ(p->data->FsmState(), "") << p->userId;
    }
    // Actor 2 is b, the second to join. One warning for the key is expected, so the refusal is
    // reported once and not repeated.
    EXPECT_EQ(c.Warnings("\"gda\" from actor 2 not applied"), 1u);

    // A joiner finds b as the writer of both keys and takes neither.
    Phone& d = Join();
    {
        PlayerScope scope(d.player());
        d.data->SyncRoomProperties(true);
    }
    EXPECT_EQ(d.data->GameRound(), 0);
    EXPECT_EQ(d.data->FsmState(), "");
}

// Builds a flags range with the given array lengths. Each integer is 100 plus its index and each
// float 10 plus its index, so a result names the slot it came from: token=106 was read from gi[6]
// and match=14 from gf[4]. At least one integer is required, because gi[0] is overwritten.
Table Flags(size_t ints, size_t bools, size_t floats) {
    std::vector<int32_t> gi;
    for (size_t i = 0; i < ints; ++i) gi.push_back(static_cast<int32_t>(100 + i));
    gi[0] = 0;
    Array gb, gf;
    // With the phase flags false no catch-up is added, so the floats come out exactly as they were
    // put in.
    for (size_t i = 0; i < bools; ++i) gb.emplace_back(i == 0);  // only the running flag set
    for (size_t i = 0; i < floats; ++i) gf.emplace_back(static_cast<float>(10 + i));
    return Table{{"gr", 0},
                 {"gi", Value::FromInt32s(gi)},
                 {"gb", Value(std::move(gb))},
                 {"gf", Value(std::move(gf))},
                 {"gs", Value::FromStrings({""})}};
}

// Shorter arrays are accepted down to 6 ints, 4 bools and 3 floats, and fields beyond their end
// keep their local value. Below those lengths, or with a wrong element type, the whole range is
// refused.
TEST_F(RoomsTest, OlderFlagLayoutsApplyWhatTheyCarryAndMalformedOnesChangeNothing) {
    // The first to join becomes the master client, which applies no ranges, so the manager under
    // test has to belong to the second.
    Join();
    Phone& b = Join();
    PlayerScope scope(b.player());
    VORN_GameDataManager& d = *b.data;
    // Takes the table by value, so each case alters one key of its own copy.
    const auto with = [](Table t, const char* key, Value v) {
        t.Set(key, std::move(v));
        return t;
    };
    const struct {
        const char* what;
        Table value;
        // token, rounds, stage, inner, prev dealer, recycle; insurance flag and time; matching; dispatch
        std::string expected;  // empty: nothing changed, the failure hook took it
    } cases[] = {
        {"the oldest layout", Flags(6, 4, 3),
         "round=103 token=-1 rounds=-1/-1/-1 ins=true:-1 match=-1 dispatch=-1 id="},
        {"13 ints", Flags(13, 4, 3),
         "round=103 token=106 rounds=-1/-1/-1 ins=true:-1 match=-1 dispatch=-1 id="},
        {"the full layout", Flags(14, 12, 7),
         "round=103 token=106 rounds=107/108/113 ins=false:13 match=14 dispatch=15 id="},
        {"5 ints", Flags(5, 4, 3), ""},
        {"3 bools", Flags(6, 3, 3), ""},
        {"2 floats", Flags(6, 4, 2), ""},
        {"no game id",
         [] {
             Table t = Flags(6, 4, 3);
             t.Remove("gs");
             return t;
         }(),
         ""},
        {"gi of longs", with(Flags(6, 4, 3), "gi", Value::FromInt64s({0, 1, 2, 3, 4, 5})), ""},
        {"gf of doubles", with(Flags(6, 4, 3), "gf", Value(Array{Value(1.0), Value(2.0), Value(3.0)})), ""},
        {"a common card that is none", with(Flags(6, 4, 3), "gdc1", Value::FromInt32s({102, 1515})), ""},
    };
    for (const auto& c : cases) {
        // Marks every checked field with a value the tables never carry, so a field that was
        // skipped is told apart from one that was written. The insurance flag starts as true
        // because the full layout delivers false.
        d.SetGameRound(-1);
        d.SetCurrentActionToken(-1);
        d.SetRoundNo(-1);
        d.SetFinishedRound(-1);
        d.SetRecycleCardCount(-1);
        d.SetIsInsuring(true);
        d.SetInsuringTime(-1);
        d.SetMatchingTime(-1);
        d.SetDispatchingCardsTime(-1);
        d.SetGameId("before");
        // Created before the call so that it catches the error raised inside it: one for a refused
        // table, none for an accepted one.
        testing_support::ExpectErrors expected("SyncGameData: key=gda", c.expected.empty() ? 1 : 0);
        d.SyncGameData(Value(c.value), "gda");
        const std::string got = fmt::format(
            "round={} token={} rounds={}/{}/{} ins={}:{} match={} dispatch={} id={}", d.GameRound(),
            d.CurrentActionToken(), d.RoundNo(), d.FinishedRound(), d.RecycleCardCount(), d.IsInsuring(),
            d.InsuringTime(), d.MatchingTime(), d.DispatchingCardsTime(), d.GameId());
        if (c.expected.empty()) {
            // Refusal is all or nothing. The table with card 1515 has a valid round and token, yet
            // even those stay at their markers.
            EXPECT_EQ(got, "round=-1 token=-1 rounds=-1/-1/-1 ins=true:-1 match=-1 dispatch=-1 id=before")
                << c.what;
            EXPECT_EQ(expected.Seen(), 1) << c.what;
        } else {
            EXPECT_EQ(got, c.expected) << c.what;
        }
    }
}

TEST_F(RoomsTest, TheShoeRangeIsCheckedAgainstItsCardsAndMasterClientsApplyNothing) {
    Phone& a = Join();
    Phone& b = Join();
    {
        PlayerScope scope(b.player());
        // The four tables have more cards dealt than present, a negative dealt count, a value that
        // is no card, and no dealt count at all.
        for (const Table& bad :
             {Table{{"c", Value::FromInt32s({102})}, {"dc", 2}},
              Table{{"c", Value::FromInt32s({102})}, {"dc", -1}},
              Table{{"c", Value::FromInt32s({102, 77})}, {"dc", 0}}, Table{{"c", Value::FromInt32s({})}}}) {
            testing_support::ExpectErrors expected("SyncGameData: key=gdc");
            b.data->SyncGameData(Value(bad), "gdc");
            // In the third table 102 is a valid card, so a count of 0 also shows that no part of
            // the list is kept when a later value fails.
            EXPECT_EQ(b.data->CardDeck()->CardCount(), 0) << ToJsonText(bad);
        }
        // The upper bound is inclusive: two dealt out of two cards is a fully used shoe and is
        // accepted.
        b.data->SyncGameData(Value(Table{{"c", Value::FromInt32s({102, 103})}, {"dc", 2}}), "gdc");
        EXPECT_EQ(b.data->CardDeck()->DealtCardCount(), 2);
        // A value that names no range of its own is read by its "gr".
        b.data->SyncGameData(Value(Table{{"gr", 3}, {"gfs", "Deal"}}), "gd");
        EXPECT_EQ(b.data->FsmState(), "Deal");
    }
    PlayerScope scope(a.player());
    // The master is tried by both ways in, the direct call and the room callback carrying its own
    // actor number. The same table was just applied by b, so only the role makes the difference.
    a.data->SyncGameData(Value(Table{{"gr", 3}, {"gfs", "Deal"}}), "gds");
    a.data->OnRoomPropertiesUpdate(Table{{"gds", Table{{"gr", 3}, {"gfs", "Deal"}}}},
                                   a.client->LocalActorNumber());
    EXPECT_EQ(a.data->FsmState(), "");
    int raised = 0;
    a.data->OnMatchingTimeChanged.AddListener([&] { ++raised; });
    // Setting the time to the value it already has raises nothing; the event marks a change, not a
    // call.
    a.data->SetMatchingTime(0);
    EXPECT_EQ(raised, 0);
    a.data->SetMatchingTime(1);
    EXPECT_EQ(raised, 1);
}

// 2^31 ms: the largest distance of the wrapping clock.
constexpr int64_t kHalfWrap = int64_t(1) << 31;

// The times count upwards, so a running phase gains the delay: 4.0 s plus 1500 ms gives 5.5.
// Starting at INT32_MAX - 500, the same 1500 ms pass the wrap and must still measure 1500. A
// sender 1500 ms ahead also adds 1.5, so the distance counts without its sign.
TEST_F(RoomsTest, RunningPhasesCatchUpByTheTimeTheRangeSpentOnTheWay) {
    const struct {
        const char* what;
        int64_t serverOffset;
        int64_t travelMs;
        int32_t senderSkew;
        float expected;
    } cases[] = {
        {"1.5 s on the way", 0, 1500, 0, 5.5f},
        {"across the wrap", INT32_MAX - 500, 1500, 0, 5.5f},
        {"a sender clock ahead", 0, 0, 1500, 5.5f},
        {"at once", 0, 0, 0, 4.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        service->SetServerTimeOffset(c.serverOffset);
        Phone& a = Join();
        Phone& b = Join();
        // The skew must be in place before a publishes, since it affects the time the range is
        // stamped with.
        service->SetClockSkew(*a.client, c.senderSkew);
        int matchingChanges = 0;
        b.data->OnMatchingTimeChanged.AddListener([&] { ++matchingChanges; });
        {
            PlayerScope scope(a.player());
            a.data->SetIsBetting(true);
            a.data->SetBettingTime(4.0f);
            a.data->SetPlayingCardTime(2.0f);  // not running: no catch-up
            a.data->SetIsMatching(true);
            a.data->SetMatchingTime(4.0f);
            a.data->SyncGameData("test", SyncDataRange::FLAGS);
        }
        // The clock moves after publishing and before delivery, which is what makes the range
        // spend time on the way.
        service->Advance(c.travelMs);
        Pump();
        EXPECT_FLOAT_EQ(b.data->BettingTime(), c.expected);
        EXPECT_FLOAT_EQ(b.data->MatchingTime(), c.expected);
        EXPECT_FLOAT_EQ(b.data->PlayingCardTime(), 2.0f);
        // A catch-up raises the event twice, once for the received 4.0 and once for the corrected
        // 5.5. Without a delay the second set changes nothing and one event remains.
        EXPECT_EQ(matchingChanges, c.expected == 4.0f ? 1 : 2);
        // Ends the case by hand so that the next one starts with a new room and a as its master
        // client. The framework calls TearDown once more after the test, so it has to tolerate
        // being repeated.
        TearDown();
    }
}

TEST_F(RoomsTest, TheServerTimerMeasuresAcrossTheWrapOfTheClock) {
    const struct {
        const char* what;
        int64_t serverOffset;
        int64_t elapsedMs;
        float expected;
    } cases[] = {
        {"2.5 s", 0, 2500, 2.5f},
        {"across the wrap", INT32_MAX - 499, 1000, 1.0f},
        {"half the clock's range", 0, kHalfWrap, 2147483.648f},
        {"half the range across the wrap", INT32_MAX, kHalfWrap, 2147483.648f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        service->SetServerTimeOffset(c.serverOffset);
        Phone& a = Join();
        PlayerScope scope(a.player());
        a.data->SetServerTimer(7);
        service->Advance(c.elapsedMs);
        // The float comparison allows a few units of rounding, needed because 2147483.648 has no
        // exact float and is stored as 2147483.75.
        EXPECT_FLOAT_EQ(a.data->GetServerTimerElapsedTime(7), c.expected);
        // Timer 7 is the one that was started; asking for another id gives 0 and not the time of
        // the running timer.
        EXPECT_EQ(a.data->GetServerTimerElapsedTime(8), 0.0f);
        TearDown();
    }
}

TEST_F(RoomsTest, InitAndResetFlagsClearTheirFieldsAndKeepTheRest) {
    Phone& a = Join(NiuNiuGameType::SIDEBET);
    PlayerScope scope(a.player());
    VORN_GameDataManager& d = *a.data;
    FillRound(d);
    // FillRound leaves insurance off, so it is switched on here to give ResetFlags something to
    // clear.
    d.SetIsInsuring(true);
    d.ResetFlags();
    EXPECT_EQ(fmt::format("{}{}{} {} {}", d.IsBetting(), d.IsInsuring(), d.IsWinnerDecided(), d.BettingTime(),
                          d.InsuringTime()),
              "falsefalsefalse 0 0");
    // The round and the seat outlive ResetFlags, which ends the phases and their times without
    // starting a new game.
    EXPECT_EQ(d.GameRound(), 3);
    EXPECT_EQ(d.CurrentSeatNo(), 2);
    d.Init();
    // The fields that Init keeps still show FillRound's values: the state name, stage 10, matching
    // time 6, rounds 2/true/1 and timer 5/123456. Not everything else becomes zero: the last
    // side-bet winner and the side-bet round end at -1, and the new-game flag ends true.
    EXPECT_EQ(
        State(d),
        "id= round=0 run=false phases=falsefalsefalsefalsefalse times=0,0,0,0,0 seat=0 inner=0 dealer=0/0 "
        "win=falsefalsetrue shoe=0:0 recycle=0 fsm=Players Bet stage=10 ins=false:0 match=false:6 "
        "rounds=2/true/1 token=0 timer=5/123456 sb=0/-1/0/0/0/0 book={} stat={\"s\":[]} running=false:0:0:0 "
        "sbround=-1 common=[]|[]");
}

}  // namespace
}  // namespace rooms_test
