/*
 * Checks how side bets are settled and how they travel as records. Bets are built with AddSideBet,
 * settled against a list of winning targets with MakePayout, and turned into tables by Serialize
 * and back by Deserialize. The record tests alter a well-formed table in one place and expect a
 * null result with the caller's object left as it was. Expected amounts are worked out by hand
 * from stake count, chip unit and payout ratio. The per-user collection and the per-target totals
 * are tested in the same way after the single bet.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <set>

#include "cards/LongUtils.h"
#include "cards/PlayerSideBets.h"
#include "cards/SideBet.h"
#include "cards/SideBetStat.h"
#include "platform/core/Value.h"

using platform::Array;
using platform::Table;
using platform::Value;

// The table probes both sides of the group edges: 3 is in group 1 but 4 in none, and 10, 20 and 30
// belong to no group although their neighbours 11, 21 and 29 do. Group 0 also takes negative
// numbers.
TEST(SideBet, TargetGroups) {
    struct Case {
        int32_t target, group;
    } cases[] = {{0, 0},  {1, 1},  {3, 1},  {4, 0},  {10, 0}, {11, 2}, {15, 2},
                 {16, 0}, {20, 0}, {21, 3}, {29, 3}, {30, 0}, {-1, 0}};
    for (const auto& c : cases) EXPECT_EQ(SideBetTargetGroup(c.target), c.group) << c.target;
    SideBet bet;
    bet.AddSideBet(SideBetTarget::POINT9, 9.0f, 10, 1);
    EXPECT_TRUE(bet.ContainTargetGroup(SideBetTarget::POINT3));
    EXPECT_FALSE(bet.ContainTargetGroup(SideBetTarget::NIUNIU));
    SideBet other;
    other.AddSideBet(SideBetTarget::NIUNIU, 3.5f, 10, 1);
    EXPECT_FALSE(other.ContainTargetGroup(SideBetTarget::POINT3));
    EXPECT_EQ(SideBetTargetName(SideBetTarget::POINT3), "POINT3");
}

// MakePayout returns the gross payout and reports the stake and the net result through its last
// two arguments: 200 at 3.5 pays 700, of which 500 is won. A chip wins when its target is anywhere
// in the list.
TEST(SideBet, SettlingOneSpectator) {
    SideBet bet;
    bet.AddSideBet(SideBetTarget::NIUNIU, 3.5f, 200, 1);
    int64_t staked = -1, won = -1;
    SideBet single = bet;
    // The copy gets a chip object of its own, so the payout recorded by settling it does not land
    // on the chip that bet settles further down.
    single.betChips = {std::make_shared<SideBetChip>(*bet.betChips[0])};
    EXPECT_EQ(single.MakePayout({SideBetTarget::LEFT_WIN, SideBetTarget::NIUNIU}, staked, won), 700);
    EXPECT_EQ(staked, 200);
    EXPECT_EQ(won, 500);
    ASSERT_EQ(single.betChips[0]->Payouts().size(), 1u);
    EXPECT_EQ(single.betChips[0]->Payouts()[0]->WinAmount, 700);
    EXPECT_EQ(single.betChips[0]->Payouts()[0]->PayoutRatio, 3.5f);

    // The new chip goes to the front of the list and loses here. Its 100 still counts as staked,
    // so the net is 700 - 300 = 400.
    bet.AddSideBet(SideBetTarget::LEFT_WIN, 1.95f, 100, 1);
    EXPECT_EQ(bet.MakePayout({SideBetTarget::RIGHT_WIN, SideBetTarget::NIUNIU}, staked, won), 700);
    EXPECT_EQ(staked, 300);
    EXPECT_EQ(won, 400);
    for (const auto& c : bet.betChips) EXPECT_TRUE(c->IsShowWinLose);
    EXPECT_TRUE(bet.betChips[0]->Payouts().empty());  // the losing chip

    // Rounding is done chip by chip: 3 x 2.5 = 7.5 gives 8 and 1 x 1.5 gives 2, 10 in all, where
    // rounding the sum would give 9. With 4 staked the net is 6.
    SideBet units;  // stakes count in units; the win is rounded half to even
    units.AddSideBet(SideBetTarget::TIE, 2.5f, 3, 1);
    units.AddSideBet(SideBetTarget::TIE, 1.5f, 1, 1);
    EXPECT_EQ(units.MakePayout({SideBetTarget::TIE}, staked, won), 8 + 2);
    EXPECT_EQ(won, 6);
}

// Stakes arrive in records from peers: the most negative one must settle without overflowing.
TEST(SideBet, SettlingExtremeStakesSaturates) {
    constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    SideBet bet;
    bet.AddSideBet(SideBetTarget::TIE, 1.0f, kMin, 1);
    int64_t staked = 0, won = 0;
    // The net is 0 - kMin, one more than int64_t can hold, so it must stop at kMax.
    EXPECT_EQ(bet.MakePayout({SideBetTarget::LEFT_WIN}, staked, won), 0);  // losing
    EXPECT_EQ(staked, kMin);
    EXPECT_EQ(won, kMax);
    // The ratio 1.0 leaves the stake unchanged, since kMin is a power of two and exact in floating
    // point. The stake and net are set afresh by this second settlement, not added to the first.
    EXPECT_EQ(bet.MakePayout({SideBetTarget::TIE}, staked, won), kMin);  // winning
    EXPECT_EQ(won, LongUtils::SaturatingSub(kMin, kMin));
    EXPECT_EQ(won, 0);
    EXPECT_EQ(LongUtils::SaturatingSub(0, kMin), kMax);
    EXPECT_EQ(LongUtils::SaturatingSub(kMin, 1), kMin);
    EXPECT_EQ(LongUtils::SaturatingSub(5, 7), -2);
}

TEST(SideBet, RecordsKeepTheListOrder) {
    SideBet bet;
    bet.AddSideBet(SideBetTarget::LEFT_WIN, 1.95f, 1, 100);
    bet.AddSideBet(SideBetTarget::NIUNIU, 3.5f, 2, 100);
    bet.AddSideBet(SideBetTarget::POINT7, 9.0f, 3, 1000);
    bet.betChips[1]->AddPayout(3.5f, 700, 0);
    EXPECT_EQ(bet.betChips[0]->Target, SideBetTarget::POINT7);  // newest first

    auto record = SideBet::Serialize(bet);
    ASSERT_TRUE(record);
    const Array* chips = record->GetArray("s");
    ASSERT_TRUE(chips && chips->size() == 3);
    // The field r holds the chip's place in the list, counted from 0 at the newest.
    for (int i = 0; i < 3; ++i) EXPECT_EQ((*chips)[static_cast<size_t>(i)].AsTable()->GetInt32("r"), i);
    const Table& first = *(*chips)[0].AsTable();
    // The keys are compared as a sequence, so writing the same fields in another order fails too.
    std::vector<std::string> keys;
    for (const auto& e : first) keys.push_back(e.key.ToString());
    EXPECT_EQ(keys, (std::vector<std::string>{"b", "u", "t", "p", "sh", "r", "s"}));
    EXPECT_EQ(first.GetInt32("t"), 23);
    EXPECT_EQ(first.GetInt64("u"), 1000);

    // the chip records may arrive in any order: Order restores the list
    Table shuffled;
    shuffled.Set("s", Value(Array{(*chips)[2], (*chips)[0], (*chips)[1]}));
    // The typed null pointer selects the overload for a whole bet instead of a single chip. With
    // no object to fill, a new one is returned.
    auto back = SideBet::Deserialize(Value(shuffled), std::shared_ptr<SideBet>());
    ASSERT_TRUE(back);
    ASSERT_EQ(back->betChips.size(), 3u);
    EXPECT_EQ(back->betChips[0]->Target, SideBetTarget::POINT7);
    EXPECT_EQ(back->betChips[1]->Target, SideBetTarget::NIUNIU);
    EXPECT_EQ(back->betChips[2]->Target, SideBetTarget::LEFT_WIN);
    EXPECT_EQ(back->betChips[1]->NetWinAmount(), 700);
    EXPECT_EQ(back->betChips[2]->Payout, 1.95f);
    EXPECT_EQ(back->betChips[0]->RealBetAmount(), 3000);
}

TEST(SideBet, AMalformedChipRecordIsDroppedWhole) {
    SideBet bet;
    bet.AddSideBet(SideBetTarget::TIE, 8.0f, 5, 10);
    bet.betChips[0]->AddPayout(8.0f, 400, 0);
    Table good = *SideBet::Serialize(*bet.betChips[0]);

    // The chip starts with a target other than the record's TIE, so a rejected record that had
    // been partly written would show.
    auto chip = std::make_shared<SideBetChip>(SideBetTarget::HIGHCARD, 1.0f, 1, 1);
    auto expectRejected = [&](Table t, const char* why) {
        EXPECT_EQ(SideBet::Deserialize(Value(t), chip), nullptr) << why;
        EXPECT_EQ(chip->Target, SideBetTarget::HIGHCARD) << why;  // untouched
    };
    // Number types are matched strictly: an int64 target or a float64 ratio is refused even when
    // the value itself would fit.
    Table t1 = good;
    t1.Set("t", int64_t{3});
    expectRejected(t1, "target as int64");
    Table t2 = good;
    t2.Set("p", 8.0);
    expectRejected(t2, "payout as float64");
    Table t3 = good;
    t3.Remove("sh");
    expectRejected(t3, "no settled flag");
    Table t4 = good;
    // Only the win has the wrong type here. A fault inside a nested payout must reject the chip
    // that holds it.
    t4.Set("s", Value(Array{Value(Table{{"w", int32_t{400}}, {"b", int64_t{0}}, {"p", 8.0f}})}));
    expectRejected(t4, "a payout record with an int32 win");
    Table t5 = good;
    t5.Set("s", Value("none"));
    expectRejected(t5, "payouts not an array");

    // The payout list may be absent, unlike the settled flag. The given chip is then filled in
    // place and returned with no payouts.
    Table noPayouts = good;
    noPayouts.Remove("s");
    ASSERT_EQ(SideBet::Deserialize(Value(noPayouts), chip), chip);
    EXPECT_EQ(chip->Target, SideBetTarget::TIE);
    EXPECT_TRUE(chip->Payouts().empty());

    auto existing = std::make_shared<SideBet>();
    existing->AddSideBet(SideBetTarget::LEFT_WIN, 2.0f, 1, 1);
    Table list;
    // The well-formed chip comes first, so the existing list may be replaced only after the whole
    // array has been read.
    list.Set("s", Value(Array{Value(good), Value(t1)}));
    EXPECT_EQ(SideBet::Deserialize(Value(list), existing), nullptr);
    ASSERT_EQ(existing->betChips.size(), 1u);
    EXPECT_EQ(existing->betChips[0]->Target, SideBetTarget::LEFT_WIN);
}

TEST(PlayerSideBets, SettleSerializeAndMergeByUser) {
    PlayerSideBets all;
    all.AddSideBet("alice", SideBetTarget::NIUNIU, 3.5f, 200, 1);
    all.AddSideBet("alice", SideBetTarget::LEFT_WIN, 1.95f, 100, 1);
    all.AddSideBet("bob", SideBetTarget::POINT9, 9.0f, 10, 10);
    std::map<std::string, std::array<int64_t, 3>> paid;
    // The callback runs for losing users as well: bob staked 10 x 10 = 100 and is reported with
    // -100 and no gross.
    all.MakePayout({SideBetTarget::NIUNIU, SideBetTarget::RIGHT_WIN},
                   [&](const std::string& uid, int64_t bet, int64_t won, int64_t gross) {
                       paid[uid] = {bet, won, gross};
                   });
    EXPECT_EQ(paid["alice"], (std::array<int64_t, 3>{300, 400, 700}));
    EXPECT_EQ(paid["bob"], (std::array<int64_t, 3>{100, -100, 0}));

    auto record = PlayerSideBets::Serialize(all);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->Size(), 2u);

    auto local = std::make_shared<PlayerSideBets>();
    local->AddSideBet("carol", SideBetTarget::TIE, 8.0f, 1, 1);
    // bob is in both places with different targets, which shows that the record's bets take over
    // for a user it names.
    local->AddSideBet("bob", SideBetTarget::TIE, 8.0f, 1, 1);
    ASSERT_EQ(PlayerSideBets::Deserialize(Value(*record), local), local);
    EXPECT_EQ(local->sidebets.size(), 3u);
    EXPECT_EQ(local->Find("carol")->betChips.size(), 1u);  // not in the record: kept
    EXPECT_EQ(local->Find("bob")->betChips[0]->Target, SideBetTarget::POINT9);
    EXPECT_EQ(local->Find("alice")->betChips.size(), 2u);

    Table bad = *record;
    // The value is bob's valid entry, so the integer key alone causes the rejection.
    bad.Set(5, record->Get("bob"));  // a user id must be text
    EXPECT_EQ(PlayerSideBets::Deserialize(Value(bad), local), nullptr);
    Table badEntry = *record;
    badEntry.Set("dave", Value(Table{{"s", int32_t{1}}}));
    EXPECT_EQ(PlayerSideBets::Deserialize(Value(badEntry), local), nullptr);
    // Still alice, bob and carol: neither rejected record left an entry behind.
    EXPECT_EQ(local->sidebets.size(), 3u);
    EXPECT_TRUE(PlayerSideBets::Deserialize(Value(*record)));  // creates one when none is given
}

TEST(SideBetStat, TotalsOrderAndBars) {
    SideBetStat stat;
    stat.AddSideBet(SideBetTarget::TIE, 1000, 1);
    stat.AddSideBet(SideBetTarget::LEFT_WIN, 5, 1);
    // Bets on one target add up in a single row: 1000 + 50 x 10 = 1500.
    stat.AddSideBet(SideBetTarget::TIE, 50, 10);
    ASSERT_EQ(stat.stats.size(), 2u);
    EXPECT_EQ(stat.stats[0]->Target, SideBetTarget::TIE);
    EXPECT_EQ(stat.stats[0]->BetAmount, 1500);

    SideBetStat bars;
    bars.AddSideBet(SideBetTarget::TIE, 40, 1);
    bars.AddSideBet(SideBetTarget::NIUNIU, 250, 1);
    // Bars come largest first, whatever the order of adding. They are measured against 300, not
    // against the biggest bet: 250/300 and 40/300.
    auto v = bars.BarValues();
    ASSERT_EQ(v.size(), 2u);
    EXPECT_NEAR(v[0], 0.8333f, 1e-4);
    EXPECT_NEAR(v[1], 0.1333f, 1e-4);
    SideBetStat small;
    small.AddSideBet(SideBetTarget::TIE, 30, 1);
    EXPECT_FLOAT_EQ(small.BarValues()[0], 0.3f);
    // A bet of exactly 300 fills its bar, so the scale does not move up a step when the amount
    // already sits on it.
    SideBetStat exact;
    exact.AddSideBet(SideBetTarget::TIE, 300, 1);
    EXPECT_FLOAT_EQ(exact.BarValues()[0], 1.0f);
}

TEST(SideBetStat, RandomHistoryAndRecords) {
    SideBetStat stat;
    platform::RandomSource rng(99);
    int64_t total = stat.InitRandom(&rng);
    ASSERT_EQ(stat.stats.size(), 17u);
    std::set<int32_t> targets;
    int64_t sum = 0;
    for (const auto& r : stat.stats) {
        targets.insert(static_cast<int32_t>(r->Target));
        EXPECT_GE(r->BetAmount, 1000000);
        EXPECT_LE(r->BetAmount, 9999999);
        sum += r->BetAmount;
    }
    EXPECT_EQ(targets.size(), 17u);
    EXPECT_EQ(sum, total);
    SideBetStat same;
    // A second source with the same seed is needed because the first has already advanced.
    platform::RandomSource rng2(99);
    same.InitRandom(&rng2);
    EXPECT_EQ(same.stats[0]->Target, stat.stats[0]->Target);

    auto record = SideBetStat::Serialize(stat);
    ASSERT_TRUE(record);
    const Array* rows = record->GetArray("s");
    ASSERT_TRUE(rows);
    // The rows are handed over backwards, so the original order can only come back from the
    // position stored in them.
    Array reversed(rows->rbegin(), rows->rend());
    Table shuffled;
    shuffled.Set("s", Value(reversed));
    auto target = std::make_shared<SideBetStat>();
    // This earlier bet must vanish: a row or an amount left over from it would break the
    // comparisons below.
    target->AddSideBet(SideBetTarget::TIE, 1, 1);
    ASSERT_EQ(SideBetStat::Deserialize(Value(shuffled), target), target);
    ASSERT_EQ(target->stats.size(), 17u);
    for (size_t i = 0; i < 17; ++i) {
        EXPECT_EQ(target->stats[i]->Target, stat.stats[i]->Target);
        EXPECT_EQ(target->stats[i]->BetAmount, stat.stats[i]->BetAmount);
    }

    Table badRow = *record;
    Array withBad = *rows;
    withBad.push_back(Value(Table{{"t", int32_t{1}}, {"b", int32_t{5}}, {"r", int32_t{17}}}));
    badRow.Set("s", Value(withBad));
    EXPECT_EQ(SideBetStat::Deserialize(Value(badRow), target), nullptr);
    EXPECT_EQ(target->stats.size(), 17u);
    // A table without the row list is refused here, while a chip record without its payouts is
    // accepted.
    EXPECT_EQ(SideBetStat::Deserialize(Value(Table{}), target), nullptr);
    EXPECT_EQ(SideBetStat::Deserialize(Value(), std::shared_ptr<SideBetStat>()), nullptr);
}
