/*
 * Checks the money side of a bet, from a single payout up to a player's whole book of stakes.
 * Payouts hang on chips, a chip folds others into itself, and the book keeps stakes by target
 * beside the settlement chips that payouts create. Payouts and books also travel as typed tables,
 * and reading one back is all or nothing: a record with a wrong type leaves the receiving object
 * as it was. Amounts are 64-bit, and results out of range stop at the limits instead of wrapping.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "cards/BetChip.h"
#include "cards/BetPayout.h"
#include "cards/PlayerTargetBets.h"
#include "platform/core/Value.h"

using platform::Table;
using platform::Value;

// The stake is converted to float before multiplying, so 16777217, which a float cannot hold, pays
// 16777216. Ties go to the even integer: 2.5 gives 2 while 3.5 gives 4. NaN pays 0, and products
// beyond int64 stop at its limits.
TEST(BetPayout, PayoutIsTheFloatProductRoundedHalfToEven) {
    struct Case {
        float ratio;
        int64_t stake;
        int64_t payout;
    } cases[] = {
        {3.5f, 200, 700},
        {2.5f, 1, 2},  // a half rounds to the even neighbour
        {3.5f, 1, 4},
        {1.5f, 3, 4},  // 4.5
        {0.5f, 1, 0},
        {0.5f, 3, 2},  // 1.5
        {-2.5f, 1, -2},
        {-1.5f, 1, -2},
        {1.1f, 3, 3},  // 3.3000002 in single precision
        {0.95f, 100, 95},
        {2.0f, 0, 0},
        {1.0f, 16777217, 16777216},  // the single-precision product, not the exact one
        {5.0f, -40, -200},
        {std::numeric_limits<float>::quiet_NaN(), 100, 0},
        {std::numeric_limits<float>::infinity(), 1, std::numeric_limits<int64_t>::max()},
        {-1e30f, 1000, std::numeric_limits<int64_t>::min()},
        {2.0f, std::numeric_limits<int64_t>::max(), std::numeric_limits<int64_t>::max()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BetPayout::PayoutAmount(c.ratio, c.stake), c.payout) << c.ratio << " x " << c.stake;
}

TEST(BetPayout, RecordIsReadByExactType) {
    BetPayout p(2.5f, -300, 40);
    auto record = BetPayout::Serialize(p);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->GetInt64("w"), -300);
    EXPECT_EQ(record->GetInt64("b"), 40);
    EXPECT_EQ(record->GetFloat32("p"), 2.5f);
    auto back = BetPayout::Deserialize(*record);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->WinAmount, -300);
    EXPECT_EQ(back->BonusAmount, 40);
    EXPECT_EQ(back->PayoutRatio, 2.5f);

    // The target starts with values unlike the record's, so a partial write by a failed read would
    // show up. On success the same pointer comes back, filled in.
    auto target = std::make_shared<BetPayout>(1.0f, 7, 7);
    Table wrong = *record;
    wrong.Set("w", int32_t{-300});  // an int32 where an int64 belongs
    EXPECT_EQ(BetPayout::Deserialize(wrong, target), nullptr);
    EXPECT_EQ(target->WinAmount, 7);  // left as it was
    // 2.5 is the same number as a double and as a float, so the refusal here rests on the stored
    // type alone.
    Table doubleRatio = *record;
    doubleRatio.Set("p", 2.5);
    EXPECT_EQ(BetPayout::Deserialize(doubleRatio), nullptr);
    Table missing = *record;
    missing.Remove("b");
    EXPECT_EQ(BetPayout::Deserialize(missing), nullptr);
    EXPECT_EQ(BetPayout::Deserialize(Value("w")), nullptr);
    EXPECT_EQ(BetPayout::Deserialize(*record, target), target);
    EXPECT_EQ(target->WinAmount, -300);
}

TEST(BetChip, AmountsFoldingAndPayouts) {
    BetChip chip;
    chip.BetAmount = 3;
    chip.UnitAmount = 1000;
    EXPECT_EQ(chip.RealBetAmount(), 3000);
    chip.AddPayout(1.0f, 500, 0);
    chip.AddPayout(1.0f, -200, 50);
    // Net win sums wins and bonuses over the payouts: 500 - 200 + 50 = 350. The stake plays no
    // part in it.
    EXPECT_EQ(chip.NetWinAmount(), 350);

    BetChip folded;
    // Add takes the other chip at its real amount, 3 x 1000 = 3000, so chips with different units
    // can be folded into one chip of unit 1.
    folded.Add(chip);
    EXPECT_EQ(folded.BetAmount, 3000);
    EXPECT_EQ(folded.UnitAmount, 1);
    ASSERT_EQ(folded.Payouts().size(), 2u);
    EXPECT_EQ(folded.Payouts()[0].get(), chip.Payouts()[0].get());  // the same payout objects
    // Adding a chip to itself must double it once: 3000 becomes 6000 and two payouts become four.
    // The payout list is source and destination here, so a loop that runs until the growing list
    // ends would not do.
    folded.Add(folded);
    EXPECT_EQ(folded.BetAmount, 6000);
    EXPECT_EQ(folded.Payouts().size(), 4u);
    EXPECT_EQ(folded.ToString(), "RealBetAmount=6000, NetWinAmount=700");

    BetChip huge(std::numeric_limits<int64_t>::max());
    huge.UnitAmount = 10;  // amounts from a peer saturate instead of overflowing
    EXPECT_EQ(huge.RealBetAmount(), std::numeric_limits<int64_t>::max());
    huge.Clear();
    EXPECT_EQ(huge.RealBetAmount(), 0);
    // Clear puts the unit back to 1, not 0; with a unit of 0 any later bet on the chip would be
    // worth nothing.
    EXPECT_EQ(huge.UnitAmount, 1);
    EXPECT_EQ(BetChip(25).RealBetAmount(), 25);
    EXPECT_EQ(BetChip(25).NetWinAmount(), 0);
}

TEST(PlayerTargetBets, StakesAndSettlementChips) {
    PlayerTargetBets book;
    book.PlaceBet(1, 100);
    book.PlaceBet(3, 40);
    book.PlaceBet(1, 250);  // replaces
    EXPECT_EQ(book.GetBet(1), 250);
    EXPECT_EQ(book.GetTotalBet(), 290);
    // A stake of zero removes the target's entry instead of storing a zero, which is why the size
    // drops to 1.
    book.PlaceBet(3, 0);
    EXPECT_EQ(book.GetBet(3), 0);
    EXPECT_EQ(book.TargetBets().size(), 1u);
    book.PlaceBet(4, -5);
    EXPECT_EQ(book.TargetBets().size(), 1u);

    book.PlaceBet(2, 60);
    // The first payout on a target creates its settlement chip with the current stake, 250. The
    // second joins the same chip, so the stake is not counted twice and the net win is 250 + 10 =
    // 260.
    book.AddPayout(1, 1.0f, 250, 0);
    book.AddPayout(1, 0.5f, 10, 0);
    EXPECT_EQ(book.TargetPayouts().at(1)->BetAmount, 250);
    BetChip whole = book.GetWholeBetChip();  // target 2 has no settlement chip
    EXPECT_EQ(whole.RealBetAmount(), 250);
    EXPECT_EQ(whole.NetWinAmount(), 260);

    book.DoneBet = true;
    book.Clear();
    EXPECT_FALSE(book.DoneBet);
    EXPECT_EQ(book.GetTotalBet(), 0);
    EXPECT_TRUE(book.TargetPayouts().empty());
}

TEST(PlayerTargetBets, RecordRoundTripAndBadRecords) {
    PlayerTargetBets empty;
    EXPECT_FALSE(empty.Serialize());

    PlayerTargetBets book;
    book.PlaceBet(1, 100);
    // This amount does not fit in 32 bits, so a narrowed stake would fail the round trip.
    book.PlaceBet(5, int64_t{1} << 40);
    auto record = book.Serialize();
    ASSERT_TRUE(record);
    EXPECT_EQ(record->GetInt64(1), 100);
    EXPECT_FALSE(record->GetInt64("1"));  // targets are int32 keys

    // The copy starts with a bet of its own and DoneBet set, to show that reading a record
    // replaces the old state and does not merge into it.
    PlayerTargetBets copy;
    copy.PlaceBet(9, 9);
    copy.DoneBet = true;
    ASSERT_TRUE(copy.Deserialize(Value(*record)));
    EXPECT_EQ(copy.TargetBets(), book.TargetBets());
    EXPECT_FALSE(copy.DoneBet);

    EXPECT_TRUE(copy.Deserialize(Value()));  // no record: unchanged
    EXPECT_EQ(copy.GetTotalBet(), 100 + (int64_t{1} << 40));

    Table wrongAmount = *record;
    wrongAmount.Set(7, int32_t{5});
    EXPECT_FALSE(copy.Deserialize(wrongAmount));
    Table wrongKey = *record;
    wrongKey.Set("7", int64_t{5});
    EXPECT_FALSE(copy.Deserialize(wrongKey));
    EXPECT_FALSE(copy.Deserialize(Value(int64_t{5})));
    EXPECT_EQ(copy.TargetBets(), book.TargetBets());  // a bad record is dropped whole

    // Zero stakes in a record are accepted but not stored, in line with PlaceBet, so only target 3
    // remains.
    Table withZero;
    withZero.Set(2, int64_t{0});
    withZero.Set(3, int64_t{30});
    ASSERT_TRUE(copy.Deserialize(withZero));
    EXPECT_EQ(copy.TargetBets().size(), 1u);
    ASSERT_TRUE(copy.Deserialize(Table()));  // an empty table clears the book
    EXPECT_TRUE(copy.TargetBets().empty());
}
