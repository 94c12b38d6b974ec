/*
 * Checks the scoring of five-card hands that are split into three cards and two. When the three
 * sum to a multiple of ten, the last digit of the other two is the point, and that point selects
 * the pattern and its payout ratio. The score object either searches for the best split itself or
 * takes one it is given, and results are compared by pattern and point alone. Static functions
 * work on raw wire values, and the last test compares their search with a separate count over a
 * whole deck.
 */
#include <gtest/gtest.h>

#include <array>

#include "cards/CardDeck.h"
#include "cards/NiuNiuScore.h"
#include "tests/cards/CardNotation.h"

TEST(NiuNiuScore, BestSplitsOfTheHand) {
    // Faces and tens count 10 and an ace 1. In AH 2H 7D 4C 5S the three make 10 and the two make
    // 9, a big point; 9 + 9 + 2 leaves 3 + 8 = 11, which is point 1. Big points start at 7. The
    // ultimate pattern needs five face cards, so a ten among them lowers the hand to an ordinary
    // niuniu.
    struct Case {
        const char* hand;
        NiuNiuPattern pattern;
        int32_t score;
        float ratio;
        const char* three;
        const char* two;
    } cases[] = {
        // two niuniu splits; the later pair (3,4) wins; within a rank clubs sort before spades
        {"KS 7H 3D 5C 5S", NIU_PATTERN_NIUNIU, 10, 3.0f, "3D 7H KS", "5C 5S"},
        {"9S 9H 2D 8C 3S", NIU_PATTERN_SMALLPOINT, 1, 1.0f, "2D 9H 9S", "3S 8C"},
        {"AH 2H 7D 4C 5S", NIU_PATTERN_BIGPOINT, 9, 2.0f, "2H 7D AH", "4C 5S"},
        {"10S JH QD KC 5S", NIU_PATTERN_SMALLPOINT, 5, 1.0f, "10S JH QD", "5S KC"},
        {"KS QH JD KC QS", NIU_PATTERN_ULTIMATE_NIUNIU, 100, 5.0f, "JD QH KS", "QS KC"},
        {"JS QH KD JC 10S", NIU_PATTERN_NIUNIU, 10, 3.0f, "JS QH KD", "10S JC"},
        // no niu at all: the last split enumerated is kept
        {"AS AH 2D 2C 3S", NIU_PATTERN_HIGHCARD, 0, 1.0f, "2D AH AS", "2C 3S"},
        // a face-down card counts 0; the joker counts as an ace
        {"XX KS QH 5D 5C", NIU_PATTERN_NIUNIU, 10, 3.0f, "XX QH KS", "5C 5D"},
        {"JK 9S KH 3D 4C", NIU_PATTERN_BIGPOINT, 7, 2.0f, "9S KH JK", "3D 4C"},
    };
    for (const auto& c : cases) {
        NiuNiuScore s(H(c.hand));
        EXPECT_EQ(s.Pattern(), c.pattern) << c.hand;
        EXPECT_EQ(s.Score(), c.score) << c.hand;
        // Exact comparison works because the ratios are small whole numbers, which a float holds
        // exactly.
        EXPECT_EQ(s.PayoutRatio(), c.ratio) << c.hand;
        EXPECT_EQ(N(s.ThreeCards()), c.three) << c.hand;
        EXPECT_EQ(N(s.TwoCards()), c.two) << c.hand;
        // The three and the two are sorted for display, but the hand itself keeps the order in
        // which it was given.
        EXPECT_EQ(N(s.Cards()), c.hand);  // never reordered
    }
}

TEST(NiuNiuScore, ComparisonHasNoTieBreakBeyondThePoint) {
    NiuNiuScore high1(H("AS AH 2D 2C 3S")), high2(H("AD AC 2S 2H 4S"));
    NiuNiuScore nn1(H("KS 7H 3D 5C 5S")), nn2(H("QS QH JD 4C 6S"));
    NiuNiuScore small6(H("KS QH JD 2C 4S")), big7(H("KS QH JD 3C 4S")), big9(H("AH 2H 7D 4C 5S"));
    // The hands differ in their cards, a three against a four at the top, yet without a niu split
    // they tie.
    EXPECT_EQ(high1.CompareTo(high2), 0);
    EXPECT_EQ(nn1.CompareTo(nn2), 0);
    // The sign is the usual one, negative when this hand is lower, and so the opposite of
    // CardPattern::CompareTo.
    EXPECT_LT(small6.CompareTo(big7), 0);
    EXPECT_GT(big7.CompareTo(small6), 0);
    EXPECT_LT(big9.CompareTo(nn1), 0);

    NiuNiuScore player(H("AH 2H 7D 4C 5S"));
    // The argument is the dealer's hand and the result is told from the player's side: 9 points
    // lose to niuniu.
    player.DecideResult(nn1);
    EXPECT_EQ(player.GameResult(), NN_GAME_RESULT_DEALER_WIN);
    EXPECT_EQ(player.GameResultString(), "LOST");
    // Deciding again replaces the earlier result, so one object can be matched against several
    // dealers.
    player.DecideResult(small6);
    EXPECT_EQ(player.GameResult(), NN_GAME_RESULT_PLAYER_WIN);
    nn2.DecideResult(nn1);
    EXPECT_EQ(nn2.GameResult(), NN_GAME_RESULT_TIE);
    EXPECT_EQ(NiuNiuScore::GetGameResultString(NN_GAME_RESULT_NONE), "");
}

TEST(NiuNiuScore, GivenSplitsAndOtherCounts) {
    // The two parts may come in either order. The one with three cards is taken as the three and
    // is listed first in Cards().
    NiuNiuScore swapped(H("5C 5S"), H("KS 7H 3D"));
    EXPECT_EQ(swapped.Pattern(), NIU_PATTERN_NIUNIU);
    EXPECT_EQ(N(swapped.Cards()), "KS 7H 3D 5C 5S");
    // the given split is scored as it is, even when a better one exists
    NiuNiuScore given(H("KS 5C 5S"), H("7H 3D"));
    EXPECT_EQ(given.Pattern(), NIU_PATTERN_NIUNIU);
    // 10 + 7 + 5 = 22 is no multiple of ten, so this split has no niu although the five cards hold
    // a better one.
    NiuNiuScore worse(H("KS 7H 5C"), H("3D 5S"));
    EXPECT_EQ(worse.Pattern(), NIU_PATTERN_HIGHCARD);
    // Two groups of three fit no split, so the object stays empty and keeps none of the cards.
    NiuNiuScore empty(H("KS 7H 5C"), H("3D 5S 2C"));
    EXPECT_EQ(empty.Pattern(), NIU_PATTERN_NONE);
    EXPECT_TRUE(empty.Cards().empty());

    for (const char* hand : {"", "KS", "KS 7H 3D 5C", "KS 7H 3D 5C 5S 2D"}) {
        NiuNiuScore s(H(hand));
        EXPECT_EQ(s.Pattern(), NIU_PATTERN_NONE) << hand;
        EXPECT_EQ(s.Score(), 0);
        EXPECT_TRUE(s.ThreeCards().empty());
        EXPECT_TRUE(s.TwoCards().empty());
    }
    NiuNiuScore reused(H("KS 7H 3D 5C 5S"));
    // A wrong number of cards clears the earlier niuniu and its split; compare the empty list
    // further down, which does not.
    reused.SetCards(H("KS 7H"));
    EXPECT_EQ(reused.Pattern(), NIU_PATTERN_NONE);
    EXPECT_TRUE(reused.TwoCards().empty());

    // setting no cards finds no split and leaves the score it had
    NiuNiuScore kept(H("KS 7H 3D 5C 5S"));
    kept.SetCards({});
    EXPECT_TRUE(kept.Cards().empty());
    EXPECT_EQ(kept.Pattern(), NIU_PATTERN_NIUNIU);
    EXPECT_EQ(kept.Score(), 10);
    EXPECT_EQ(N(kept.ThreeCards()), "3D 7H KS");
    EXPECT_EQ(N(kept.TwoCards()), "5C 5S");

    // a given split can be replaced by the best one on demand
    NiuNiuScore improved(H("KS 7H 5C"), H("3D 5S"));
    ASSERT_EQ(improved.Pattern(), NIU_PATTERN_HIGHCARD);
    // The search replaces the split and the pattern but leaves the hand in the order of the two
    // lists it came from.
    improved.MakeBestHand();
    EXPECT_EQ(improved.Pattern(), NIU_PATTERN_NIUNIU);
    EXPECT_EQ(N(improved.Cards()), "KS 7H 5C 3D 5S");
    EXPECT_EQ(N(improved.ThreeCards()), "3D 7H KS");
    EXPECT_EQ(N(improved.TwoCards()), "5C 5S");

    NiuNiuPattern p;
    // The face-down card adds 0, so 0 + 10 + 10 makes the niu and 3 + 4 gives 7. With two cards
    // where three belong, the score is 0 and the output pattern is reset to none.
    EXPECT_EQ(NiuNiuScore::EvalScore(H("XX KS QH"), H("3C 4D"), p), 7);
    EXPECT_EQ(p, NIU_PATTERN_BIGPOINT);
    EXPECT_EQ(NiuNiuScore::EvalScore(H("KS QH"), H("3C 4D"), p), 0);
    EXPECT_EQ(p, NIU_PATTERN_NONE);
}

TEST(NiuNiuScore, TextsAndTwoCardIndexes) {
    EXPECT_EQ(NiuNiuScore::GetPatternString(NIU_PATTERN_SMALLPOINT, 4), "SMALL POINT 4");
    EXPECT_EQ(NiuNiuScore::GetPatternString(NIU_PATTERN_BIGPOINT, 8), "BIG POINT 8");
    EXPECT_EQ(NiuNiuScore::GetPatternString(NIU_PATTERN_NIUNIU, 10), "NIU-NIU");
    EXPECT_EQ(NiuNiuScore::GetPatternString(NIU_PATTERN_ULTIMATE_NIUNIU, 100), "ULTIMATE NIU-NIU");
    EXPECT_EQ(NiuNiuScore::GetPatternString(NIU_PATTERN_NONE, 0), "HIGH CARD");
    NiuNiuScore s(H("KS 7H 3D 5C 5S"));
    // The indexes refer to positions in the hand as given.
    EXPECT_EQ(s.GetTwoCardIndexes(), (std::vector<int32_t>{3, 4}));
    NiuNiuScore dup(H("7H 3D KC 5S 5S"));  // two cards of one wire value (several decks)
    // Both fives find the first matching position, so callers must not count on two different
    // indexes.
    EXPECT_EQ(dup.GetTwoCardIndexes(), (std::vector<int32_t>{3, 3}));
}

TEST(NiuNiuScore, CardValuesAndCodesOfOddWireValues) {
    struct Case {
        // An ace counts 1 and faces count 10, while a rank outside 2 to 14 counts 0, like a
        // face-down card.
        int32_t rank, value;
    } values[] = {{2, 2}, {9, 9}, {10, 10}, {11, 10}, {13, 10}, {14, 1}, {-1, 0}, {1, 0}, {15, 0}, {99, 0}};
    for (const auto& c : values) EXPECT_EQ(NiuNiuScore::GetCardValue(c.rank), c.value) << c.rank;
    // values that are no card score as face down; none of them reads outside a table
    for (int32_t v : {-2147483647 - 1, -114, 0, 5, 1515, 2147483647}) {
        // The low four bits hold the card's value modulo ten, which cannot exceed 9; the face flag
        // is kept apart from them.
        EXPECT_LE(NiuNiuScore::CardCode(v) & 0x0F, 9) << v;
    }
    EXPECT_EQ(NiuNiuScore::CardCode(999), 1);
    EXPECT_EQ(NiuNiuScore::CardCode(513), 1);                        // suit 5 decodes to the joker
    // A face counts 10, so its low digit is 0 and the flag alone remains. A real ten gives plain
    // 0, which keeps it out of the ultimate pattern.
    EXPECT_EQ(NiuNiuScore::CardCode(1512), NiuNiuScore::FACE_FLAG);  // decodes to rank 12
    EXPECT_EQ(NiuNiuScore::CardCode(210), 0);                        // a ten counts 10
    NiuNiuSplit s = NiuNiuScore::BestSplit({1515, -7, 999, 2147483647, 0});
    EXPECT_NE(s.Pattern, NIU_PATTERN_NONE);
}

// Every five-card hand of one deck, against a count that looks at triples instead of pairs: a hand has
// niu when some three cards sum to a multiple of ten, and then every niu split has the point of the
// whole hand's sum mod 10.
TEST(NiuNiuScore, AllHandsOfOneDeck) {
    CardList deck = CardDeck::BuildDeck(false);
    std::array<int32_t, 52> values;
    std::array<int, 52> worth;
    std::array<bool, 52> face;
    for (size_t i = 0; i < 52; ++i) {
        values[i] = deck[i]->ServerValue();
        int r = deck[i]->Rank;
        // Recomputes the values from the rank without calling GetCardValue, so an error there
        // would show as a mismatch.
        worth[i] = r == 14 ? 1 : (r > 10 ? 10 : r);
        face[i] = r >= 11 && r <= 13;
    }
    int64_t counts[6] = {}, independent[6] = {};
    int64_t mismatches = 0, total = 0;
    std::array<int32_t, 5> hand;
    int idx[5];
    for (idx[0] = 0; idx[0] < 48; ++idx[0])
        for (idx[1] = idx[0] + 1; idx[1] < 49; ++idx[1])
            for (idx[2] = idx[1] + 1; idx[2] < 50; ++idx[2])
                for (idx[3] = idx[2] + 1; idx[3] < 51; ++idx[3])
                    for (idx[4] = idx[3] + 1; idx[4] < 52; ++idx[4]) {
                        int v[5], sum = 0;
                        bool allFace = true;
                        for (int k = 0; k < 5; ++k) {
                            hand[k] = values[idx[k]];
                            v[k] = worth[idx[k]];
                            sum += v[k];
                            allFace = allFace && face[idx[k]];
                        }
                        NiuNiuSplit s = NiuNiuScore::BestSplit(hand);
                        ++counts[s.Pattern];
                        ++total;

                        bool niu = false;
                        // Tries the ten possible triples and stops at the first one that sums to a
                        // multiple of ten.
                        for (int a = 0; a < 3 && !niu; ++a)
                            for (int b = a + 1; b < 4 && !niu; ++b)
                                for (int c = b + 1; c < 5 && !niu; ++c) niu = (v[a] + v[b] + v[c]) % 10 == 0;
                        // Five faces must be tested first: their sum of 50 would otherwise pass as
                        // an ordinary niuniu.
                        int expected = allFace         ? NIU_PATTERN_ULTIMATE_NIUNIU
                                       : !niu          ? NIU_PATTERN_HIGHCARD
                                       : sum % 10 == 0 ? NIU_PATTERN_NIUNIU
                                       : sum % 10 >= 7 ? NIU_PATTERN_BIGPOINT
                                                       : NIU_PATTERN_SMALLPOINT;
                        ++independent[expected];
                        // the split: every pair scored on its own, the last of the best kept
                        int bestKey = -1, bestA = -1, bestB = -1;
                        for (int a = 0; a < 4; ++a)
                            for (int b = a + 1; b < 5; ++b) {
                                int two = v[a] + v[b], p = two % 10;
                                // Ranks a split by one number: 100 without niu, 201 to 206 for
                                // small points, 307 to 309 for big points, 400 for niuniu and 500
                                // for five faces. The three cards are checked through the rest of
                                // the sum; with a sum of 29 and a pair worth 9, the rest is 20 and
                                // the key is 309.
                                int key = allFace                 ? 500
                                          : (sum - two) % 10 != 0 ? 100
                                          : p == 0                ? 400
                                                                  : 200 + 100 * (p >= 7) + p;
                                // Accepting equality keeps the last of several equal splits, the
                                // rule BestSplit follows. A hand without niu has 100 for each pair
                                // and so ends with positions 3 and 4.
                                if (key >= bestKey) {
                                    bestKey = key;
                                    bestA = a;
                                    bestB = b;
                                }
                            }
                        // The positions are compared too, since a split with the right pattern may
                        // still use a different pair.
                        if (s.Pattern != expected || s.TwoA != bestA || s.TwoB != bestB) ++mismatches;
                    }
    // The number of ways to choose 5 of 52 cards, which the pattern counts below add up to.
    EXPECT_EQ(total, 2598960);
    EXPECT_EQ(mismatches, 0);
    for (int p = 0; p < 6; ++p) EXPECT_EQ(counts[p], independent[p]) << p;
    // the same counts taken over the multisets of ranks, each weighted by its suit choices
    EXPECT_EQ(counts[NIU_PATTERN_NONE], 0);
    EXPECT_EQ(counts[NIU_PATTERN_HIGHCARD], 872128);
    EXPECT_EQ(counts[NIU_PATTERN_SMALLPOINT], 1024320);
    EXPECT_EQ(counts[NIU_PATTERN_BIGPOINT], 510704);
    EXPECT_EQ(counts[NIU_PATTERN_NIUNIU], 191016);
    // The twelve face cards allow 792 choices of five.
    EXPECT_EQ(counts[NIU_PATTERN_ULTIMATE_NIUNIU], 792);
}
