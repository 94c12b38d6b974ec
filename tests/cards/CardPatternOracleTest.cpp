/*
 * Runs the same hands through CardPattern::Evaluate and through a separate reference evaluator and
 * compares the two results field by field. One test enumerates a whole deck with its joker, the
 * other draws from shuffled shoes and mixes in values that name no card. Both count the hands that
 * differ but print just the first five, so a broken rule does not flood the log.
 */
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "cards/CardDeck.h"
#include "cards/CardPattern.h"
#include "platform/core/Random.h"
#include "tests/cards/ReferenceEvaluator.h"

namespace {

// Every field of two evaluations, or the first difference.
std::string Diff(const CardPatternEval& a, const reference::RefEval& b) {
    if (a.Valid != b.Valid) return "Valid";
    if (a.Pattern != b.Pattern) return "Pattern";
    if (a.PatternOrder != b.PatternOrder) return "PatternOrder";
    if (a.SecondOrder != b.SecondOrder) return "SecondOrder";
    if (a.Count != b.Count) return "Count";
    if (a.Dominant != b.Dominant) return "Dominant";
    if (a.FlushSorted != b.FlushSorted) return "FlushSorted";
    // The counts must agree before the loop below, which reads both kicker lists up to the
    // reference's count.
    if (a.KickerCount() != b.KickerCount) return "KickerCount";
    for (int k = 0; k < b.KickerCount; ++k) {
        if (a.Kicker(k) != b.Kickers[static_cast<size_t>(k)] ||
            a.KickerRank(k) != b.KickerRanks[static_cast<size_t>(k)])
            return "Kickers";
    }
    // Count was found equal above, so one bound serves both sides.
    for (int i = 0; i < a.Count; ++i) {
        if (a.SortRank(i) != b.SortRanks[static_cast<size_t>(i)]) return "SortRanks";
    }
    return "";
}

std::string Text(std::span<const int32_t> v) {
    std::string s;
    for (int32_t x : v) s += std::to_string(x) + " ";
    return s;
}

}  // namespace

// The evaluator against the rules written out step by step, on every hand of one deck with a joker.
TEST(CardPatternOracle, EveryHandOfADeckWithJoker) {
    CardList deck = CardDeck::BuildDeck(true);
    std::array<int32_t, 53> values;
    for (size_t i = 0; i < 53; ++i) values[i] = deck[i]->ServerValue();
    std::array<int32_t, 5> hand;
    // One result object per evaluator serves the whole run, so a field left over from the previous
    // hand can show up as a difference.
    CardPatternEval fast;
    reference::RefEval slow;
    int64_t hands = 0, differ = 0;
    for (int a = 0; a < 49; ++a)
        for (int b = a + 1; b < 50; ++b)
            for (int c = b + 1; c < 51; ++c)
                for (int d = c + 1; d < 52; ++d)
                    for (int f = d + 1; f < 53; ++f) {
                        // the joker (last in the deck) also takes every position in turn
                        hand = {values[a], values[b], values[c], values[d], values[f]};
                        // With f at 52 the joker sits in hand[4]. The running hand counter picks
                        // its new place, so it moves through positions 0 to 4 and the evaluator
                        // cannot rely on finding it last.
                        if (f == 52) std::swap(hand[static_cast<size_t>(hands % 5)], hand[4]);
                        CardPattern::Evaluate(hand, fast);
                        reference::ReferenceEvaluate(hand, slow);
                        ++hands;
                        std::string diff = Diff(fast, slow);
                        if (!diff.empty() && ++differ <= 5) ADD_FAILURE() << diff << " in " << Text(hand);
                    }
    // Choosing 5 of 53 cards gives 2,869,685 hands; the total guards the loop bounds.
    EXPECT_EQ(hands, 2869685);
    EXPECT_EQ(differ, 0);
}

// Shoes of several decks (two jokers in a hand, duplicate cards) and values that are no card.
TEST(CardPatternOracle, SeveralDecksAndOddValues) {
    CardDeck shoe;
    shoe.SetRandomSource(std::make_shared<platform::RandomSource>(5));
    platform::RandomSource rng(11);
    CardPatternEval fast;
    reference::RefEval slow;
    int64_t differ = 0;
    // face down, the joker's forms, suit-less and rank-less values, negative and extreme values
    const int32_t odd[] = {0,   999,  599,  500, 550,  1515, 1414, 150, 7,       99,      -5,
                           -99, -114, -214, 600, 1000, 414,  102,  114, INT_MIN, INT_MAX, 315};
    for (int round = 0; round < 4000; ++round) {
        shoe.Shuffle(3, true);
        for (int h = 0; h < 30; ++h) {
            std::array<int32_t, 5> hand;
            // A round deals 30 hands of five, 150 cards, from one shuffle; three decks of 53 hold
            // 159.
            for (auto& v : hand) v = shoe.DealCard()->ServerValue();
            if (round % 4 == 0)
                hand[static_cast<size_t>(h % 5)] = odd[rng.Range(0, static_cast<int32_t>(std::size(odd)))];
            // Puts jokers in two neighbouring places, wrapping from 4 to 0. Rounds 1, 9, 17 and so
            // on are not multiples of 4, so no odd value is placed in the same hand.
            if (round % 8 == 1)
                hand[static_cast<size_t>(h % 5)] = hand[static_cast<size_t>((h + 1) % 5)] = 999;
            // The first two cards are also evaluated as a hand of their own, since two-card hands
            // are valid too.
            for (size_t n : {size_t{5}, size_t{2}}) {
                std::span<const int32_t> v(hand.data(), n);
                CardPattern::Evaluate(v, fast);
                reference::ReferenceEvaluate(v, slow);
                std::string diff = Diff(fast, slow);
                if (!diff.empty() && ++differ <= 5) ADD_FAILURE() << diff << " in " << Text(v);
            }
        }
    }
    EXPECT_EQ(differ, 0);
}
