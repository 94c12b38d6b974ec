/*
 * Covers the card type and the small helpers built around it: wire encoding, comparers, rank
 * counting, list operations, weighted random choice and saturating arithmetic. Cards travel as
 * integers of suit times 100 plus rank, and both equality and the natural order rest on that
 * number. Lists hold shared card pointers, so several tests check whether a helper changes the
 * caller's cards or returns a new list. Random helpers get a seeded or scripted source, which
 * keeps their results repeatable.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

#include "cards/Card.h"
#include "cards/CardUtils.h"
#include "cards/ListExtensions.h"
#include "cards/LongUtils.h"
#include "cards/RandomUtils.h"
#include "cards/RankFirstComparer.h"
#include "cards/RankOnlyComparer.h"
#include "platform/core/Value.h"
#include "tests/cards/CardNotation.h"

TEST(Card, WireValueBothWays) {
    // An ace of spades is 1 x 100 + 14 = 114. For the face-down card and the joker the rank given
    // is dropped, leaving the fixed values 0 and 999.
    struct Case {
        CardSuit suit;
        CardRank rank;
        int32_t value;
    } cases[] = {
        {CS_SPADE, CR_ACE, 114},    {CS_HEART, CR_TEN, 210}, {CS_CLUB, CR_TWO, 402},
        {CS_DIAMOND, CR_KING, 313}, {CS_BACK, CR_FIVE, 0},   {CS_JOKER, CR_TWO, 999},
    };
    for (const auto& c : cases) EXPECT_EQ(Card(c.suit, c.rank).ServerValue(), c.value) << c.value;

    Card back = Card::Decode(0);
    EXPECT_EQ(back.Suit, CS_BACK);
    EXPECT_EQ(back.Rank, CR_NONE);
    Card joker = Card::Decode(999);
    EXPECT_TRUE(joker.IsJoker());
    EXPECT_EQ(joker.Rank, 14);
    Card odd = Card::Decode(1515);  // no card, but decoding never fails
    // 1515 splits into 15 and 15, and these meaningless parts are kept so that it encodes back to
    // the same number.
    EXPECT_EQ(odd.Suit, 15);
    EXPECT_EQ(odd.Rank, 15);
    EXPECT_EQ(odd.ServerValue(), 1515);
    // suit 0 reads as face down and suit 5 as the joker; every other value encodes back to itself
    struct RoundTrip {
        // Dividing -1 or 42 by 100 gives suit 0, as C++ rounds toward zero, so both come back as
        // the face-down 0. In the same way 599 has suit 5 and comes back as 999.
        int32_t in, out;
    } trips[] = {{INT_MIN, INT_MIN}, {-105, -105}, {150, 150}, {INT_MAX, INT_MAX}, {-1, 0}, {42, 0},
                 {599, 999}};
    for (const auto& t : trips) EXPECT_EQ(Card::Decode(t.in).ServerValue(), t.out) << t.in;
}

TEST(Card, IsValidValueAcceptsOnlyValuesThatNameACard) {
    // Validity is stricter than decoding. 502 would decode to a joker and 2 to a face-down card,
    // yet just 999 and 0 are accepted for those two; suited cards need a suit from 1 to 4 and a
    // rank from 2 to 14.
    const struct {
        int32_t value;
        bool valid;
    } cases[] = {{0, true},    {999, true},   {102, true},        {114, true},
                 {402, true},  {414, true},   {101, false},       {115, false},
                 {2, false},   {502, false},  {-102, false},      {1, false},
                 {998, false}, {1000, false}, {INT32_MIN, false}, {INT32_MAX, false}};
    for (const auto& c : cases) EXPECT_EQ(Card::IsValidValue(c.value), c.valid) << c.value;
}

TEST(Card, CopyLeavesSortRankUnsetAndEqualityIsByWireValue) {
    Card a(CS_HEART, CR_QUEEN);
    a.SortRank = CR_QUEEN;
    // The mark belongs to one evaluation of one card object, so a copy starts without it.
    Card b(a);
    EXPECT_EQ(b.SortRank, CR_NONE);
    EXPECT_TRUE(a.IsEqual(b));
    // Both face-down cards encode to 0, which makes them equal despite their different ranks.
    EXPECT_TRUE(Card(CS_BACK, CR_TWO).IsEqual(Card(CS_BACK, CR_ACE)));
    EXPECT_TRUE(Card(CS_SPADE, CR_KING).IsFace());
    EXPECT_FALSE(Card(CS_SPADE, CR_TEN).IsFace());
    EXPECT_FALSE(Card(CS_JOKER, CR_JOKER).IsFace());
    EXPECT_EQ(Card(CS_JOKER, CR_JOKER).ToString(), "Joker");
    EXPECT_EQ(Card(CS_SPADE, CR_ACE).ToString(), "CS_SPADE A");  // without a Player a term reads as its key
    EXPECT_EQ(Card::GetRankName(10), "10");
    // A number without a rank or suit name is printed as its digits.
    EXPECT_EQ(Card::GetRankName(-1), "-1");
    EXPECT_EQ(Card::GetSuitName(7), "7");
}

TEST(Card, ListsTravelAsInt32ArraysAndWrongTypesReadAsEmpty) {
    CardList cards = H("AS 10H JK XX");
    platform::Value v = Card::ToArrayValues(cards);
    EXPECT_EQ(v.AsInt32s(), (std::vector<int32_t>{114, 210, 999, 0}));
    EXPECT_EQ(N(Card::FromArrayValues(v)), "AS 10H JK XX");
    EXPECT_TRUE(Card::FromArrayValues(platform::Value()).empty());
    // The element type has to match exactly: 64-bit numbers are not narrowed, even when they would
    // fit.
    EXPECT_TRUE(Card::FromArrayValues(platform::Value::FromInt64s({114, 210})).empty());
    // One element of the wrong type empties the whole list; the valid 114 before it is not kept.
    EXPECT_TRUE(Card::FromArrayValues(
                    platform::Value(platform::Array{platform::Value(int32_t{114}), platform::Value("x")}))
                    .empty());
    EXPECT_TRUE(Card::ToValues({}).empty());
}

TEST(Card, NaturalOrderIsDescendingWireValue) {
    CardList cards = H("2S JK AC XX");
    std::stable_sort(cards.begin(), cards.end(),
                     [](const CardPtr& a, const CardPtr& b) { return a->CompareTo(*b) < 0; });
    EXPECT_EQ(N(cards), "JK AC 2S XX");
    CardList again = H("2S JK AC XX");
    CardUtils::SortNatural(again);
    EXPECT_EQ(N(again), "JK AC 2S XX");
}

TEST(Card, RankOnlyComparer) {
    CardList cards = H("AS JK AC KH");
    // Ascending order puts the joker above the natural aces. Between equal ranks the higher wire
    // value comes first, so the ace of clubs (414) precedes the ace of spades (114); passing false
    // reverses all of this.
    std::stable_sort(cards.begin(), cards.end(), RankOnlyComparer(true));
    EXPECT_EQ(N(cards), "KH AC AS JK");
    std::stable_sort(cards.begin(), cards.end(), RankOnlyComparer(false));
    EXPECT_EQ(N(cards), "JK AS AC KH");
    // two jokers of several decks are equal, keeping the order strict and weak
    Card j1(CS_JOKER, CR_JOKER), j2(CS_JOKER, CR_JOKER);
    EXPECT_EQ(RankOnlyComparer(true).Compare(j1, j2), 0);
    EXPECT_EQ(RankFirstComparer().Compare(j1, j2), 0);
}

TEST(Card, RankFirstComparerPutsUnmarkedCardsFirst) {
    CardList cards = H("KS 9H KD 4C JK");
    // Marks outrank the printed rank. The joker marked as a five therefore sorts below the kings,
    // yet after the nine, which has no mark.
    cards[0]->SortRank = CR_KING;
    cards[2]->SortRank = CR_KING;
    cards[4]->SortRank = CR_FIVE;
    std::stable_sort(cards.begin(), cards.end(), RankFirstComparer());
    EXPECT_EQ(N(cards), "4C 9H JK KD KS");
}

TEST(CardUtils, RankCountsAndPairs) {
    CardList cards = H("AS JK KH KD 7C");
    auto counts = CardUtils::BuildRankCount(cards);
    // An ASSERT stops the test here, because the lines below index into the list.
    ASSERT_EQ(counts.size(), 3u);
    // The joker is counted as an ace, so AS and JK together give two aces and later the second
    // pair.
    EXPECT_EQ(counts[0].ToString(), "CR_ACE:2");
    EXPECT_EQ(counts[1].ToString(), "CR_KING:2");
    EXPECT_EQ(counts[2].ToString(), "CR_SEVEN:1");
    EXPECT_EQ(CardUtils::GetPairCount(cards), 2);
    EXPECT_EQ(CardUtils::GetThreeCount(H("5S 5H 5D 2C")), 1);
    EXPECT_EQ(CardUtils::GetPairRanks(cards), (std::vector<CardRank>{CR_ACE, CR_KING}));
    // The joker satisfies a search for an ace, and it is returned because it comes before the
    // natural one.
    EXPECT_EQ(N(CardUtils::FindAce(H("KS JK AS"))), "JK");
    EXPECT_EQ(N(CardUtils::FindJoker(H("KS AS JK"))), "JK");
    EXPECT_EQ(CardUtils::FindJoker(H("KS AS")), nullptr);
}

TEST(CardUtils, FindEqualToAndRemove) {
    CardList cards = H("AS AS 5H");
    // The sought card is a new object, so the match is by value and not by pointer.
    EXPECT_EQ(CardUtils::FindCard(cards, C("5H")), 2);
    EXPECT_EQ(CardUtils::FindCard(cards, C("5D")), -1);
    // The first list must equal the other two put together, duplicates included. AS 5H plus 5H has
    // one ace too few, while AS 5H plus AS fits.
    EXPECT_FALSE(CardUtils::EqualTo(cards, H("AS 5H"), H("5H")));
    EXPECT_TRUE(CardUtils::EqualTo(cards, H("AS 5H"), H("AS")));
    EXPECT_FALSE(CardUtils::EqualTo(cards, H("AS 5H"), {}));
    EXPECT_TRUE(CardUtils::EqualTo({}, {}, {}));

    CardList kkq = H("KS KS QH");
    // Removes one copy for each card listed, so the second king of spades stays. The result is a
    // new list and the source keeps its three cards.
    EXPECT_EQ(N(CardUtils::RemoveCards(kkq, H("KS"))), "KS QH");
    EXPECT_EQ(N(CardUtils::RemoveCards(kkq, H("2C"))), "KS KS QH");
    CardList copy = CardUtils::RemoveCards(kkq, {});
    EXPECT_EQ(N(copy), "KS KS QH");
    EXPECT_EQ(kkq.size(), 3u);
    EXPECT_EQ(CardUtils::AsString({}), "");
}

TEST(CardUtils, MarkAndClearSortRankLandOnSharedCards) {
    CardList cards = H("9S JK 9H 3C");
    cards[1]->SortRank = CR_TEN;
    auto nines = CardUtils::MarkSortRank(
        cards, [](const Card& c) { return c.Rank == CR_NINE || c.IsJoker(); }, true);
    EXPECT_EQ(N(nines), "9H 9S JK");  // the joker stands for a ten and keeps that mark
    // The marks are read through the original list, which works because the returned list shares
    // its card objects.
    EXPECT_EQ(cards[0]->SortRank, CR_NINE);
    EXPECT_EQ(cards[1]->SortRank, CR_TEN);
    EXPECT_EQ(cards[3]->SortRank, CR_NONE);
    CardUtils::ClearSortRank(
        cards, [](const Card&) { return true; }, false);
    // The predicate accepts every card, so the joker loses the ten it kept during marking.
    for (const auto& c : cards) EXPECT_EQ(c->SortRank, CR_NONE);
}

TEST(ListExtensions, LastSwapDuplicate) {
    std::vector<char> abc = {'a', 'b', 'c'};
    // Positions count back from the end: -1 is the last element and -3 the first of three.
    // Anything outside, 0 included, yields an empty result.
    EXPECT_EQ(ListExtensions::Last(abc, -1), 'c');
    EXPECT_EQ(ListExtensions::Last(abc, -3), 'a');
    EXPECT_FALSE(ListExtensions::Last(abc, -4));
    EXPECT_FALSE(ListExtensions::Last(abc, 0));
    ListExtensions::Swap(abc, 0, 2);
    EXPECT_EQ(abc, (std::vector<char>{'c', 'b', 'a'}));
    ListExtensions::Swap(abc, 0, 9);  // out of range: unchanged
    EXPECT_EQ(abc, (std::vector<char>{'c', 'b', 'a'}));
    // The list is repeated as a whole, not element by element.
    EXPECT_EQ(ListExtensions::Duplicate(std::vector<int>{1, 2}, 3), (std::vector<int>{1, 2, 1, 2, 1, 2}));
    EXPECT_FALSE(ListExtensions::Random(std::vector<int>{}));
    CardList cards = H("AS KH");
    CardList twice = ListExtensions::Duplicate(cards, 2);
    // Index 2 is the start of the second round, so a mark set on one entry is also seen through
    // its duplicate.
    EXPECT_EQ(twice[2].get(), cards[0].get());  // the same card objects
}

TEST(ListExtensions, ShuffleRepeatsWithSeededSeedsAndIsAPermutation) {
    std::vector<int> base(52);
    for (int i = 0; i < 52; ++i) base[static_cast<size_t>(i)] = i;
    // Each call starts from a new source and an unshuffled list, so the seed alone determines the
    // result.
    auto shuffled = [&](int seed) {
        platform::RandomSource seeds(seed);
        std::vector<int> v = base;
        ListExtensions::Shuffle(v, &seeds);
        return v;
    };
    EXPECT_EQ(shuffled(7), shuffled(7));
    EXPECT_NE(shuffled(7), shuffled(8));
    std::vector<int> v = shuffled(7);
    // Sorting the result back to 0 to 51 shows that no element was lost or doubled.
    std::sort(v.begin(), v.end());
    EXPECT_EQ(v, base);
}

TEST(RandomUtils, WeightedIndex) {
    EXPECT_EQ(RandomUtils::GetRandomWeightedIndex({}), -1);
    EXPECT_EQ(RandomUtils::GetRandomWeightedIndex({0, 0}), -1);
    platform::RandomSource rng(42);
    int hits[3] = {0, 0, 0};
    for (int i = 0; i < 4000; ++i) {
        // A negative weight counts as zero, so index 1 is not drawn and the other two share the
        // draws evenly.
        int32_t k = RandomUtils::GetRandomWeightedIndex({5, -3, 5}, &rng);
        ASSERT_TRUE(k == 0 || k == 2) << k;
        ++hits[k];
    }
    // The standard deviation of 4,000 even draws is about 32, so a margin of 200 leaves ample
    // room.
    EXPECT_NEAR(hits[0], 2000, 200);
    // the ends of [0, 1] are both drawable
    platform::ScriptedRandom ends({0.0, 1.0});
    // A draw of 0 has to pass over the leading zero weight and pick index 1. The second call uses
    // the scripted 1 and gets the last index.
    EXPECT_EQ(RandomUtils::GetRandomWeightedIndex({0, 3, 1}, &ends), 1);
    EXPECT_EQ(RandomUtils::GetRandomWeightedIndex({0, 3, 1}, &ends), 2);
}

// The single-precision shares of 1, 10, 1 add up to just under 1: a draw of exactly 1 must still
// pick an index (the last one with weight), never -1, which callers would use as an index.
TEST(RandomUtils, WeightedIndexRoundingShortfallPicksTheLastWeightedIndex) {
    float total = 0;
    for (int32_t w : {1, 10, 1}) total += static_cast<float>(w) / 12.0f;
    // Confirms the premise first: if these shares reached 1, the checks below would not exercise
    // the shortfall.
    ASSERT_LT(total, 1.0f);
    platform::ScriptedRandom top({1.0, 1.0});
    EXPECT_EQ(RandomUtils::GetRandomWeightedIndex({1, 10, 1}, &top), 2);
    // Trailing entries without weight must not receive the leftover, so the answer stays 2 and not
    // the last position, 4.
    EXPECT_EQ(RandomUtils::GetRandomWeightedIndex({1, 10, 1, 0, -4}, &top), 2);
}

TEST(LongUtils, MinMaxAndSaturation) {
    EXPECT_EQ(LongUtils::Min(3, -4), -4);
    EXPECT_EQ(LongUtils::Max(3, -4), 3);
    EXPECT_EQ(LongUtils::SaturatingMul(INT64_MAX / 2, 3), INT64_MAX);
    // Negating INT64_MIN gives one more than INT64_MAX, so even this product has to be capped.
    EXPECT_EQ(LongUtils::SaturatingMul(INT64_MIN, -1), INT64_MAX);
    EXPECT_EQ(LongUtils::SaturatingMul(-5, INT64_MAX), INT64_MIN);
    EXPECT_EQ(LongUtils::SaturatingAdd(INT64_MAX, 1), INT64_MAX);
    EXPECT_EQ(LongUtils::SaturatingAdd(INT64_MIN, -1), INT64_MIN);
}
