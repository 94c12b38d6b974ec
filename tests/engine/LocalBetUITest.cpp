/*
 * Drives the betting panel on a small scripted table and checks the amounts it offers, accepts and
 * sends. The tests share one pattern: set limits, chips and last bet on the scene, show or refresh
 * the panel, then read its getters, buttons and the bets the table recorded. One rule runs through
 * the amounts: a stake must lie between the table minimum and a cap, which is the smaller of the
 * table maximum and what the chips cover at the largest loss ratio. The last two tests advance the
 * virtual clock to check vibrations, the count-down sound and the time arc.
 */
#include "engine/LocalBetUI.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/core/ScriptLocalization.h"
#include "tests/engine/LocalPanelScene.h"

namespace {

using engine_test::PanelScene;

// The first amount a signed 32-bit integer can't hold; rows built on it fail if chips are narrowed
// anywhere on the way.
constexpr int64_t k2p31 = int64_t{1} << 31;

// One row of inputs and the results expected from them. For example, NiuNiu with 1000 chips and a
// maximum of 5000 has the cap 1000 / 5 = 200, so the quarters are 50, 100 and 150.
struct AmountCase {
    const char* name;
    GameletType kind;
    int64_t chips, lastBet, minBet, maxBet;
    // expected
    int64_t cap, q25, q50, q75, lastShown;
    // True when the cap equals the whole stack, so betting the cap leaves no chips.
    bool allIn;  // the all button reads ALL_IN (else Bet_Max)
    // A last bet of 150 under a cap of 200 may be repeated but not doubled, as 300 would pass the
    // cap. A last bet of 0 offers neither choice.
    bool minOk, lastOk, doubleOk;
};

// The fixed choices, in 64-bit chips: limits, the cap at the largest loss ratio (NiuNiu 5, the others
// 1), and amounts far above 2^31.
const AmountCase kAmounts[] = {
    {"within_max", GameletType::BJ21, 1000, 0, 100, 5000, 1000, 250, 500, 750, 0, true, true, false, false},
    {"above_max", GameletType::BJ21, 10000, 0, 100, 5000, 5000, 1250, 2500, 3750, 0, false, true, false,
     false},
    {"last_above_chips", GameletType::BJ21, 350, 400, 100, 5000, 350, 87, 175, 262, 350, true, true, true,
     false},
    {"chips_below_min", GameletType::BJ21, 90, 0, 100, 5000, 90, 22, 45, 67, 0, true, false, false, false},
    {"niuniu_loss_cap", GameletType::NIU_NIU, 1000, 150, 100, 5000, 200, 50, 100, 150, 150, false, true, true,
     false},
    {"niuniu_max_below_cap", GameletType::NIU_NIU, 100000, 0, 100, 5000, 5000, 1250, 2500, 3750, 0, false,
     true, false, false},
    {"table_game_unknown_kind", GameletType::NONE, 1000, 0, 100, 5000, 200, 50, 100, 150, 0, false, true,
     false, false},
    {"above_2p31", GameletType::BJ21, 3 * k2p31, k2p31, 1000, 4 * k2p31, 3 * k2p31, 3 * k2p31 / 4,
     3 * k2p31 / 2, 9 * k2p31 / 4, k2p31, true, true, true, true},
    {"units_to_1e15", GameletType::NIU_NIU, 5'000'000'000'000'000, 0, 1'000'000'000, 2'000'000'000'000'000,
     1'000'000'000'000'000, 250'000'000'000'000, 500'000'000'000'000, 750'000'000'000'000, 0, false, true,
     false, false},
};

class BetAmounts : public ::testing::TestWithParam<AmountCase> {};

// Quarter amounts are rounded down: a cap of 350 gives 87, 175 and 262. A last bet above the cap
// is shown lowered to it, so 400 reads as 350.
TEST_P(BetAmounts, ChoicesFollowTheLimitsAndTheLargestLoss) {
    const AmountCase& c = GetParam();
    PanelScene s;
    s.table->kind = c.kind;
    s.table->minBet = c.minBet;
    s.table->maxBet = c.maxBet;
    s.me->ChipAmount = c.chips;
    s.me->LastBet = c.lastBet;
    // The row's values are all in place before the panel is shown, because showing it is what sets
    // the button states compared at the end.
    s.bet->Show(true);
    LocalBetUI& ui = *s.bet;
    EXPECT_EQ(ui.GetLocalPlayerChipsAmount(), c.chips);
    EXPECT_EQ(ui.BetCap(), c.cap);
    EXPECT_EQ(ui.Get100Bet(), c.cap);
    EXPECT_EQ(ui.GetMarkMax(), c.cap);
    EXPECT_EQ(ui.Get25Bet(), c.q25);
    EXPECT_EQ(ui.Get50Bet(), c.q50);
    EXPECT_EQ(ui.Get75Bet(), c.q75);
    // The middle mark is halfway between the minimum and the cap, not half the cap: for 100 and
    // 1000 it is 550, while the 50% choice is 500.
    EXPECT_EQ(ui.GetMark50(), (c.cap + c.minBet) / 2);
    EXPECT_EQ(ui.GetLocalPlayerLastBet(), c.lastShown);
    EXPECT_EQ(ui.GetAllBetButtonText(),
              c.allIn ? ScriptLocalization::ALL_IN() : ScriptLocalization::Bet_Max());
    EXPECT_EQ(ui.IsMinBetAvail(), c.minOk);
    EXPECT_EQ(ui.IsLastBetAvail(), c.lastOk);
    EXPECT_EQ(ui.IsDoubleBetAvail(), c.doubleOk);
    // No offered choice may lose more than the chips hold.
    const float ratio = ui.LargestLossRatio();
    // The product is taken in long double because int64_t times float would be rounded to float
    // precision, which can't tell neighbouring amounts apart near 1e15.
    for (int64_t offered : {ui.Get25Bet(), ui.Get50Bet(), ui.Get75Bet(), ui.Get100Bet()})
        EXPECT_LE(static_cast<long double>(offered) * ratio, static_cast<long double>(c.chips)) << offered;
    // The buttons' enabling follows the checks.
    EXPECT_EQ(ui.Bet100Button->interactable, ui.Is100BetAvail());
    EXPECT_EQ(ui.Bet25Button->interactable, ui.Is25BetAvail());
    EXPECT_EQ(ui.MinBetButton->interactable, c.minOk);
}

// The row names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, BetAmounts, ::testing::ValuesIn(kAmounts),
                         [](const auto& info) { return std::string(info.param.name); });

struct ValidCase {
    GameletType kind;
    int64_t chips, minBet, maxBet, bet;
    bool valid;
};

// The rows sit on both sides of each limit: 99 and 100 at the minimum, 1000 and 1001 at the chips,
// 5000 + 1 at the table maximum, and 200 and 201 at the NiuNiu cap.
TEST(LocalBetUI, IsVaildBetKeepsWithinEveryLimit) {
    const ValidCase cases[] = {
        {GameletType::BJ21, 1000, 100, 5000, 0, false},
        {GameletType::BJ21, 1000, 100, 5000, 99, false},
        {GameletType::BJ21, 1000, 100, 5000, 100, true},
        {GameletType::BJ21, 1000, 100, 5000, 1000, true},
        {GameletType::BJ21, 1000, 100, 5000, 1001, false},
        {GameletType::BJ21, 10000, 100, 5000, 5001, false},
        {GameletType::NIU_NIU, 1000, 100, 5000, 200, true},
        {GameletType::NIU_NIU, 1000, 100, 5000, 201, false},
        {GameletType::NIU_NIU, 1000, 1, 5000, -5, false},
        // 32-bit amounts would wrap here
        {GameletType::BJ21, 3 * k2p31, 1, 4 * k2p31, k2p31, true},
        {GameletType::BJ21, 3 * k2p31, 1, 4 * k2p31, 3 * k2p31, true},
        {GameletType::BJ21, 3 * k2p31, 1, 4 * k2p31, 3 * k2p31 + 1, false},
        {GameletType::NIU_NIU, 5 * k2p31, 1, 4 * k2p31, k2p31, true},
        {GameletType::NIU_NIU, 5 * k2p31, 1, 4 * k2p31, k2p31 + 1, false},
    };
    PanelScene s;
    for (const ValidCase& c : cases) {
        s.table->kind = c.kind;
        s.table->minBet = c.minBet;
        s.table->maxBet = c.maxBet;
        s.me->ChipAmount = c.chips;
        // One scene serves all rows and the panel isn't shown between them, so the changed chips
        // are taken in by an explicit refresh.
        s.bet->RefreshPlayerAmount();
        EXPECT_EQ(s.bet->IsVaildBet(c.bet), c.valid) << c.chips << " chips, bet " << c.bet;
    }
}

TEST(LocalBetUI, CoveredStakeNeverLetsTheLossPassTheChips) {
    struct Case {
        int64_t chips;
        float ratio;
        int64_t stake;
    };
    // The 2^62 row needs an exact integer result: its fifth is above 2^53, where a double no
    // longer holds every whole number.
    const Case cases[] = {{1000, 5, 200},
                          {1004, 5, 200},
                          {4, 5, 0},
                          {0, 5, 0},
                          {-10, 5, 0},
                          {1000, 1, 1000},
                          {1000, 0.5f, 1000},
                          {999, 2.5f, 399},
                          {int64_t{1} << 62, 5, (int64_t{1} << 62) / 5},
                          {999'999'999'999'999, 3, 333'333'333'333'333}};
    for (const Case& c : cases) EXPECT_EQ(LocalBetUI::CoveredStake(c.chips, c.ratio), c.stake) << c.chips;
}

// In these rows the returned unit is the largest power of 1000 not above the minimum: 10,000 gives
// 1,000 and 5,000,000 gives 1,000,000.
TEST(LocalBetUI, TheLimitsComeWithTheChipUnitOfTheMinimum) {
    PanelScene s;
    struct Case {
        int64_t minBet, unit;
    };
    for (const Case& c : {Case{100, 1}, Case{10'000, 1'000}, Case{5'000'000, 1'000'000},
                          Case{3'000'000'000'000, 1'000'000'000'000}}) {
        // The maximum stays at 5000 even where the minimum is higher, so this also shows that both
        // limits are passed through as the table gives them.
        s.table->minBet = c.minBet;
        int64_t lo = 0, hi = 0;
        EXPECT_EQ(s.bet->GetPlayerBetLimit(int64_t{1} << 60, lo, hi), c.unit) << c.minBet;
        EXPECT_EQ(lo, c.minBet);
        EXPECT_EQ(hi, s.table->maxBet);
    }
    s.bet->GameServer = nullptr;
    // Both start at 1 so that the zeros below prove the call wrote them, even with no table to
    // ask.
    int64_t lo = 1, hi = 1;
    EXPECT_EQ(s.bet->GetPlayerBetLimit(1000, lo, hi), 0);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 0);
    EXPECT_EQ(s.bet->GetTimeoutForBet(), LocalBetUI::kDefaultTimeoutForBet);
}

// The chosen amount: the last bet (or the minimum) until the slider or the typed digits pick one, then
// always lowered to what may be bet.
TEST(LocalBetUI, TheCurrentAmountIsCheckedAgainstTheCap) {
    PanelScene s;
    s.table->kind = GameletType::BJ21;
    // 3000 chips are below the table maximum of 5000, so the chips set the cap in this test.
    s.me->ChipAmount = 3000;
    s.me->LastBet = 400;
    s.bet->Show(true);
    LocalBetUI& ui = *s.bet;
    EXPECT_EQ(ui.GetCurrentBet(), 400);
    // The slider's fraction is dropped, not rounded: 1234.9 becomes 1234.
    ui.SetCurrentBetBySlider(1234.9f);
    EXPECT_EQ(ui.currentBet, 1234);
    EXPECT_EQ(ui.GetCurrentBet(), 1234);
    EXPECT_TRUE(ui.CurrentBetButton->interactable);
    ui.BetSlider->SetValue(2500);  // the slider drives the amount
    EXPECT_EQ(ui.GetCurrentBet(), 2500);
    EXPECT_EQ(ui.BetAmountInput->text(), "2500");
    // Group separators are accepted, and the typed number may exceed both 32 bits and the cap; the
    // lowering happens when the current bet is read.
    EXPECT_TRUE(ui.SetCurrentBetByText("9,000,000,000"));
    EXPECT_EQ(ui.GetCurrentBet(), 3000);  // lowered to the chips
    // Text that isn't a whole number, is empty or doesn't fit 64 bits is refused, and the earlier
    // choice stays in force.
    EXPECT_FALSE(ui.SetCurrentBetByText("12x"));
    EXPECT_FALSE(ui.SetCurrentBetByText(""));
    EXPECT_FALSE(ui.SetCurrentBetByText("99999999999999999999"));
    EXPECT_EQ(ui.GetCurrentBet(), 3000);
    ui.SetCurrentBetBySlider(-3);
    EXPECT_EQ(ui.GetCurrentBet(), 400);  // none chosen: the last bet again
    EXPECT_FLOAT_EQ(ui.BetSlider->minValue, 100);
    EXPECT_FLOAT_EQ(ui.BetSlider->maxValue, 3000);
}

// Refused bets must leave no trace: the panel stays open, nothing reaches the table and the chips
// are unchanged.
TEST(LocalBetUI, PlaceBetRefusesWhatTheChoicesWouldNotOffer) {
    PanelScene s;
    s.me->ChipAmount = 1000;  // NiuNiu: at most 200 may be bet
    s.bet->Show(true);
    LocalBetUI& ui = *s.bet;
    EXPECT_FALSE(ui.PlaceBet(201, 1));
    // The amount 100 is within the limits on its own, so it is the second argument that makes this
    // call fail.
    EXPECT_FALSE(ui.PlaceBet(100, 3));
    EXPECT_FALSE(ui.PlaceBet(99, 1));
    // Doubling this amount overflows int64_t, so a check that multiplied first could see a small
    // or negative stake.
    EXPECT_FALSE(ui.PlaceBet(INT64_MAX, 2));
    EXPECT_TRUE(ui.IsShown());
    EXPECT_FALSE(ui.isBetted);
    EXPECT_TRUE(s.table->bets.empty());
    EXPECT_EQ(s.me->ChipAmount, 1000);

    ui.Bet100Percent();  // the all button bets the cap, not the stack
    EXPECT_FALSE(ui.IsShown());
    EXPECT_TRUE(ui.isBetted);
    ASSERT_EQ(s.table->bets.size(), 1u);
    EXPECT_EQ(s.table->bets[0].seatNo, 1);
    EXPECT_EQ(s.table->bets[0].amount, 200);
    EXPECT_EQ(s.table->bets[0].unit, 1);
    EXPECT_EQ(s.table->bets[0].target, 0);
    // The table double only records bets, so the fall from 1000 to 800 comes from the panel's
    // side.
    EXPECT_EQ(s.me->ChipAmount, 800);
}

// Each action runs in a fresh scene, because a placed bet hides the panel and takes chips. With no
// amount chosen, BetCurrent falls back to the last bet of 300.
TEST(LocalBetUI, EachChoiceBetsItsAmount) {
    struct Case {
        void (LocalBetUI::*action)();
        int64_t amount;
    };
    // BJ21, chips 2000, last 300, limits 100 to 5000.
    const Case cases[] = {{&LocalBetUI::BetMin, 100},        {&LocalBetUI::BetLast, 300},
                          {&LocalBetUI::BetLastDouble, 600}, {&LocalBetUI::Bet25Percent, 500},
                          {&LocalBetUI::Bet50Percent, 1000}, {&LocalBetUI::Bet100Percent, 2000},
                          {&LocalBetUI::BetCurrent, 300}};
    for (const Case& c : cases) {
        PanelScene s;
        s.table->kind = GameletType::BJ21;
        s.me->ChipAmount = 2000;
        s.me->LastBet = 300;
        s.bet->Show(true);
        (s.bet->*c.action)();
        ASSERT_EQ(s.table->bets.size(), 1u) << c.amount;
        EXPECT_EQ(s.table->bets[0].amount, c.amount);
    }
}

// Turn cues on the virtual clock: a vibration at once (vibrate-on-my-turn), one 3 s before the
// time-out while no bet is placed (vibrate-in-the-last-seconds), the count-down sound started with
// that delay, and the arc running out with the turn.
TEST(LocalBetUI, TurnCuesComeThreeSecondsBeforeTheTimeOut) {
    struct Case {
        int32_t timeout;
        bool myTurn, lastSeconds, betEarly;
        int vibrationsAtOnce, vibrationsAtEnd;
        bool sound;
    };
    // With a time-out of 3 the last-seconds cue is due at 0 s and so counts as an immediate
    // vibration. With 2 it would be due before the turn began, so neither it nor the sound comes.
    // An early bet stops the second vibration, but the sound has been started by then.
    const Case cases[] = {
        {15, true, true, false, 1, 2, true},  {15, false, true, false, 0, 1, true},
        {15, true, false, false, 1, 1, true}, {15, true, true, true, 1, 1, true},
        {3, false, true, false, 1, 1, true},  {2, true, true, false, 1, 1, false},
    };
    for (const Case& c : cases) {
        PanelScene s;
        s.config->VibrateMyTurn = c.myTurn;
        s.config->VibrateLastSeconds = c.lastSeconds;
        s.config->PlayGameSound = true;
        s.table->betTimeout = c.timeout;
        s.me->ChipAmount = 10000;
        s.bet->Show(true);
        s.Run(0.1f);
        EXPECT_EQ(s.Vibrations(), c.vibrationsAtOnce) << c.timeout;
        if (c.betEarly) s.bet->BetMin();
        const float cueAt = static_cast<float>(c.timeout - LocalBetUI::kCueSeconds);
        // Stops about 0.1 s short of the cue: for 15 s the cue is at 12 s, and 0.1 + 11.8 = 11.9 s
        // have run. The next half second crosses it. Short time-outs leave no such gap to test.
        if (cueAt > 0.2f) {
            s.Run(cueAt - 0.2f);
            EXPECT_EQ(s.Vibrations(), c.vibrationsAtOnce) << "early cue at " << c.timeout;
        }
        s.Run(0.5f);
        EXPECT_EQ(s.Vibrations(), c.vibrationsAtEnd) << c.timeout;
        const std::vector<double> delays = s.CountDownDelays();
        if (c.sound) {
            ASSERT_EQ(delays.size(), 1u) << c.timeout;
            EXPECT_DOUBLE_EQ(delays[0], cueAt);
        } else {
            EXPECT_TRUE(delays.empty()) << c.timeout;
        }
    }
}

TEST(LocalBetUI, TheArcRunsOutWithTheTurnAndALateCueOfAnEarlierTurnIsDropped) {
    PanelScene s;
    s.config->VibrateLastSeconds = true;
    s.table->betTimeout = 8;
    s.me->ChipAmount = 10000;
    s.bet->Show(true);
    s.Run(4);
    // 4 of the 8 seconds have passed, so half the arc remains.
    EXPECT_NEAR(s.bet->Arc(), 0.5f, 0.01f);
    EXPECT_NE(s.bet->ScreenText().find(", 4 s to bet"), std::string::npos) << s.bet->ScreenText();
    s.bet->Show(false);
    s.bet->Show(true);  // a new turn: its cue is due in 5 s, the old one was due in 1 s
    // 2 s into the second turn the first turn's cue would have fired; 5.5 s in, only the new one
    // has.
    s.Run(2);
    EXPECT_EQ(s.Vibrations(), 0);
    s.Run(3.5f);
    EXPECT_EQ(s.Vibrations(), 1);
    // Brings the second turn to 8.5 s, past its end, where the arc must stop at 0 and no longer be
    // updated.
    s.Run(3);
    EXPECT_FALSE(s.bet->isUpdateArc);
    EXPECT_FLOAT_EQ(s.bet->Arc(), 0);
}

}  // namespace
