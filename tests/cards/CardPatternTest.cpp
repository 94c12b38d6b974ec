/*
 * Checks how CardPattern classifies, marks, compares and names poker hands of two or five cards in
 * which a joker may take part. Small tables of written hands pin down single rules, and loops over
 * whole decks compare the totals with known combinatorial counts. Evaluation leaves its result in
 * two places: in the pattern object, and as SortRank marks on the cards, which the display order
 * then reads. Cards are shared pointers, so the makeCopy argument decides whether those marks
 * become visible on the caller's cards.
 */
#include <gtest/gtest.h>

#include <array>
#include <unordered_set>

#include "cards/CardDeck.h"
#include "cards/CardPattern.h"
#include "cards/RankFirstComparer.h"
#include "tests/cards/CardNotation.h"

namespace {

// Builds the pattern on copies of freshly parsed cards, so hands in one test cannot influence each
// other through their marks.
CardPattern P(const char* hand) {
    return CardPattern(H(hand), true);
}

}  // namespace

TEST(CardPattern, PatternsOrdersAndDominantCards) {
    // The order is the rank that decides within a pattern, except for straights: ace-high is 99
    // and five-high is 98, so both stand above a king-high 13. The second order is the lower pair,
    // the pair of a full house or the card beside four of a kind, and 0 elsewhere. The dominant
    // card is the joker when it takes the top place: 5 6 7 8 JK makes it a nine and dominant,
    // while in 5 6 8 9 JK it fills the seven and 9C dominates.
    struct Case {
        const char* hand;
        CARD_PATTERN pattern;
        int32_t order;
        int32_t second;
        const char* dominant;
    } cases[] = {
        {"AS AH AD AC JK", CARD_PATTERN_FIVE_OF_A_KIND, 14, 0, "JK"},
        {"AS AH AD JK KC", CARD_PATTERN_FOUR_OF_A_KIND, 14, 13, "JK"},
        {"2S 3H 4D 5C AS", CARD_PATTERN_STRAIGHT, 98, 0, "5C"},
        {"KS QH JD 10C 9S", CARD_PATTERN_STRAIGHT, 13, 0, "KS"},
        {"AD KS QH JD 10C", CARD_PATTERN_STRAIGHT, 99, 0, "AD"},
        {"3S 4H 5D AC JK", CARD_PATTERN_STRAIGHT, 98, 0, "5D"},
        {"2S 3H 4D 5C JK", CARD_PATTERN_STRAIGHT, 98, 0, "5C"},
        {"AS 2H 3D 4C JK", CARD_PATTERN_ONE_PAIR, 14, 0, "JK"},
        {"5S 6H 8D 9C JK", CARD_PATTERN_STRAIGHT, 9, 0, "9C"},
        {"5S 6H 7D 8C JK", CARD_PATTERN_STRAIGHT, 9, 0, "JK"},
        {"JS QH KD AC JK", CARD_PATTERN_STRAIGHT, 99, 0, "AC"},
        {"10S JH QD KC JK", CARD_PATTERN_STRAIGHT, 99, 0, "JK"},
        {"2S 7S 9S KS JK", CARD_PATTERN_FLUSH, 14, 0, "JK"},
        {"2H 7H 9H KH 4H", CARD_PATTERN_FLUSH, 13, 0, "KH"},
        {"10S JS QS KS JK", CARD_PATTERN_ROYAL_FLUSH, 99, 0, "JK"},
        {"AH KH QH JH 10H", CARD_PATTERN_ROYAL_FLUSH, 99, 0, "AH"},
        {"2D 3D 4D 5D AD", CARD_PATTERN_STRAIGHT_FLUSH, 98, 0, "5D"},
        {"9C KC QC JC 10C", CARD_PATTERN_STRAIGHT_FLUSH, 13, 0, "KC"},
        {"KC KS KH 9D 9C", CARD_PATTERN_FULL_HOUSE, 13, 9, "KS"},
        {"KC KS KH 4D 9C", CARD_PATTERN_THREE_OF_A_KIND, 13, 0, "KS"},
        {"KS KH 9D 9C 4S", CARD_PATTERN_TWO_PAIR, 13, 9, "KS"},
        {"7S 7H 9D 2C 4S", CARD_PATTERN_ONE_PAIR, 7, 0, "7S"},
        {"7S 3H 9D 2C QS", CARD_PATTERN_HIGH_CARD, 12, 0, "QS"},
        {"AS JK", CARD_PATTERN_ONE_PAIR, 14, 0, "JK"},
        {"KS 9H", CARD_PATTERN_HIGH_CARD, 13, 0, "KS"},
        {"AH 2H 3H 4H JK", CARD_PATTERN_FLUSH, 14, 0, "JK"},  // no straight, but the joker makes the flush
    };
    // A joker next to 2 3 4 5 completes the five-high straight, because 98 beats the 6 it could
    // reach at the other end. A joker next to A 2 3 4 does not count as the five, so that hand
    // stays a pair of aces.
    for (const auto& c : cases) {
        CardPattern p = P(c.hand);
        EXPECT_TRUE(p.IsValid());
        EXPECT_EQ(p.Pattern(), c.pattern) << c.hand;
        EXPECT_EQ(p.PatternOrder(), c.order) << c.hand;
        EXPECT_EQ(p.SecondOrder(), c.second) << c.hand;
        EXPECT_EQ(N(p.DominantCard()), c.dominant) << c.hand;
    }
}

TEST(CardPattern, SortRankMarksReachTheCallersCards) {
    // In the expected text -1 stands for a card without a mark. Sets mark just their own cards, so
    // in KC KS KH 4D 9C the three kings get 13 and the kickers stay unmarked.
    struct Case {
        const char* hand;
        const char* sortRanks;  // per card, in the given order
    } cases[] = {
        {"2S 3H 4D 5C AS", "2 3 4 5 14"},     // a plain straight marks every card with its own rank
        {"2D 3D 4D 5D AD", "-1 -1 -1 -1 1"},  // in a straight flush the low ace keeps rank 1
        {"3S 4H 5D AC JK", "3 4 5 14 2"},     {"5S 6H 8D 9C JK", "5 6 8 9 7"},
        {"5S 6H 7D 8C JK", "5 6 7 8 9"},      {"JS QH KD AC JK", "11 12 13 14 10"},
        {"AS AH AD JK KC", "14 14 14 -1 -1"},  // marks never touch the joker
        {"KC KS KH 4D 9C", "13 13 13 -1 -1"}, {"KS KH 9D 9C 4S", "13 13 9 9 -1"},
        {"7S 3H 9D 2C QS", "-1 -1 -1 -1 -1"},
    };
    for (const auto& c : cases) {
        CardList cards = H(c.hand);
        for (auto& card : cards) card->SortRank = CR_QUEEN;  // stale marks are cleared first
        // Without a copy the marks land on the very cards held in the list. Reading them back in
        // the original order also shows that the caller's list was not rearranged.
        CardPattern p(cards, false);
        std::string marks;
        for (const auto& card : cards) marks += (marks.empty() ? "" : " ") + std::to_string(card->SortRank);
        EXPECT_EQ(marks, c.sortRanks) << c.hand;
    }
    // with makeCopy the caller's cards are left alone
    CardList cards = H("KC KS KH 4D 9C");
    CardPattern copy(cards, true);
    for (const auto& card : cards) EXPECT_EQ(card->SortRank, CR_NONE);
    EXPECT_EQ(copy.Cards()[0]->SortRank, CR_KING);

    // the display order: the kickers by rank, then the set
    CardList three = H("KC 9C KS 4D KH");
    // The pattern must be built before the sort, because RankFirstComparer reads the marks that
    // this constructor sets.
    CardPattern p(three, false);
    std::stable_sort(three.begin(), three.end(), RankFirstComparer());
    EXPECT_EQ(N(three), "4D 9C KC KH KS");
    // RankingCards gives the kickers from high to low, the reverse of their place in the display
    // order.
    EXPECT_EQ(N(p.RankingCards()), "9C 4D");
}

TEST(CardPattern, ComparisonSignIsPositiveWhenTheOtherIsBetter) {
    // These three have orders 98, 13 and 99, which is why the five-high straight beats the
    // king-high one and loses to the ace-high one.
    CardPattern wheel = P("2S 3H 4D 5C AS"), kingHigh = P("KS QH JD 10C 9S"), aceHigh = P("AD KS QH JD 10C");
    EXPECT_LT(wheel.CompareTo(kingHigh), 0);
    EXPECT_TRUE(wheel.Win(kingHigh));
    EXPECT_GT(wheel.CompareTo(aceHigh), 0);
    EXPECT_FALSE(wheel.Win(aceHigh));
    // A joker standing in for the ace gives the same value as the natural five-high straight;
    // suits do not break the tie.
    EXPECT_EQ(wheel.CompareTo(P("2D 3C 4S 5H JK")), 0);

    EXPECT_TRUE(P("10S JS QS KS JK").Win(P("9C KC QC JC 10C")));  // royal over straight flush
    EXPECT_TRUE(
        P("2D 3D 4D 5D AD").Win(P("9C KC QC JC 10C")));  // five-high straight flush (98) over king-high (13)

    // Both hands are kings and nines, so the fives-and-up comparison comes down to kicker 4
    // against kicker 7. CompareOrder leaves the kickers out and therefore reports a tie.
    CardPattern a = P("KS KH 9D 9C 4S"), b = P("KD KC 9H 9S 7D");
    EXPECT_GT(a.CompareTo(b), 0);  // the second hand wins on the kicker
    EXPECT_EQ(a.CompareOrder(b), 0);
    EXPECT_GT(P("KS KH 8D 8C AS").CompareTo(a), 0);  // two pair: the lower pair before the kicker

    EXPECT_EQ(P("KC KS KH 9D 9C").CompareTo(P("KD KS KH 9H 9S")), 0);
    // Equal kings leave the decision to the second order, ten against nine.
    EXPECT_LT(P("KC KS KH 10D 10C").CompareTo(P("KD KS KH 9H 9S")), 0);
    EXPECT_LT(P("AS KS 9S 7S 2S").CompareTo(P("AH KH 9H 7H 3C")), 0);  // flush against a high card
    EXPECT_GT(P("AS KS 9S 7S 2S").CompareTo(P("AH KH 9H 7H 3H")), 0);  // flushes by the last kicker
    // The kickers run 9, 4, 2 against 9, 4, 3, so the lowest one decides for the second hand.
    EXPECT_GT(P("7S 7H 9D 2C 4S").CompareTo(P("7D 7C 9S 3C 4H")), 0);

    // two cards against five: the kickers are compared over the shorter list
    EXPECT_EQ(P("AS KH").CompareTo(P("AD KC 9S 7H 3C")), 0);
    EXPECT_GT(P("AS QH").CompareTo(P("AD KC 9S 7H 3C")), 0);
    // The joker pairs with the ace, and a pair of aces beats a pair of kings.
    EXPECT_LT(P("AS JK").CompareTo(P("KD KC 9S 7H 3C")), 0);
}

TEST(CardPattern, Names) {
    // The full name adds the second rank for a full house and for two pairs. The others here show
    // one rank, and five of a kind shows none.
    EXPECT_EQ(P("KC KS KH 9D 9C").PatternFullName(), "CARD_PATTERN_FULL_HOUSE K,9");
    EXPECT_EQ(P("KS KH 9D 9C 4S").PatternFullName(), "CARD_PATTERN_TWO_PAIR K,9");
    // The joker plays as the ace of the flush, so the name says A although the highest natural
    // card is a king.
    EXPECT_EQ(P("2S 7S 9S KS JK").PatternFullName(), "CARD_PATTERN_FLUSH A");
    // The name shows the top card of the straight, 5, and not the internal order 98.
    EXPECT_EQ(P("2S 3H 4D 5C AS").PatternFullName(), "CARD_PATTERN_STRAIGHT 5");
    EXPECT_EQ(P("AS AH AD AC JK").PatternFullName(), "CARD_PATTERN_FIVE_OF_A_KIND");
    EXPECT_EQ(P("AS AH AD JK KC").PatternName(), "CARD_PATTERN_FOUR_OF__KIND");
    // The key writes the first rank as its enum name but the second as a plain number.
    EXPECT_EQ(P("KC KS KH 9D 9C").PatternKey(), "CARD_PATTERN_FULL_HOUSE_CR_KING_9");
    EXPECT_EQ(P("7S 7H 9D 2C 4S").PatternKey(), "CARD_PATTERN_ONE_PAIR_CR_SEVEN");
    EXPECT_EQ(CardPattern::GetPatternName(CARD_PATTERN_NONE), "");
    // The text holds the cards as given, then pattern, order and dominant card, then the display
    // order: kickers 2, 4 and 9 before the pair of sevens.
    EXPECT_EQ(
        P("7S 7H 9D 2C 4S").ToString(),
        "CS_SPADE 7,CS_HEART 7,CS_DIAMOND 9,CS_CLUB 2,CS_SPADE 4--> CARD_PATTERN_ONE_PAIR:7:CS_SPADE 7 -->"
        "CS_CLUB 2,CS_SPADE 4,CS_DIAMOND 9,CS_HEART 7,CS_SPADE 7");
}

TEST(CardPattern, ShortOrEmptyHandsAreAnErrorNotACrash) {
    // These are hands of 0, 1, 3, 4 and 6 cards, the sizes on either side of the accepted 2 and 5.
    for (const char* hand : {"", "AS", "AS KS QS", "AS KS QS JS", "AS KS QS JS 10S 9S"}) {
        CardPattern p = P(hand);
        EXPECT_FALSE(p.IsValid()) << hand;
        EXPECT_EQ(p.Pattern(), CARD_PATTERN_NONE);
        EXPECT_EQ(p.DominantCard(), nullptr);
        EXPECT_EQ(p.PatternFullName(), "");
        EXPECT_EQ(p.PatternKey(), "");
        // Two invalid hands tie, while an invalid hand loses even to a high card, so comparing
        // needs no validity check beforehand.
        EXPECT_EQ(p.CompareTo(P("")), 0);
        EXPECT_GT(p.CompareTo(P("KS 9H")), 0);
    }
    // values that are no card evaluate without reading outside a table
    int32_t odd[] = {1515, -114, 2147483647, 599, 7};
    CardPatternEval e = CardPattern::Evaluate(odd);
    // Five values are enough to make the result valid here, although 1515 and -114 name no card.
    EXPECT_TRUE(e.Valid);
    EXPECT_NE(e.Pattern, CARD_PATTERN_NONE);
}

TEST(CardPattern, FlushAndStraightTestsOnTheirOwn) {
    CardList cards = H("2S 7S JK KS 9S");
    CardPtr dominant;
    // The start value differs from both expected results, 14 and 0, so the checks prove that the
    // call wrote the order.
    int32_t order = -5;
    ASSERT_TRUE(CardPattern::IsFlush(cards, true, dominant, order));
    EXPECT_EQ(N(cards), "JK KS 9S 7S 2S");  // sorted in the natural order
    EXPECT_EQ(N(dominant), "JK");
    EXPECT_EQ(order, 14);
    CardList noJoker = H("2S 7S JK KS 9S");
    // With the second argument false the joker cannot complete the flush. Failure overwrites both
    // outputs, replacing the joker and 14 left by the call above with a face-down card and 0, and
    // the list keeps its order.
    EXPECT_FALSE(CardPattern::IsFlush(noJoker, false, dominant, order));
    EXPECT_TRUE(dominant->IsBack());
    EXPECT_EQ(order, 0);
    EXPECT_EQ(N(noJoker), "2S 7S JK KS 9S");
    CardList four = H("2S 7S KS 9S");
    EXPECT_FALSE(CardPattern::IsFlush(four, true, dominant, order));

    // Between 6 and 8 the joker becomes a seven and carries that mark, while the natural nine
    // stays the top card and sets the order.
    CardList gap = H("9C 5S JK 6H 8D");
    ASSERT_TRUE(CardPattern::IsStraight(gap, dominant, order));
    EXPECT_EQ(order, 9);
    EXPECT_EQ(N(dominant), "9C");
    EXPECT_EQ(gap[2]->SortRank, CR_SEVEN);
    CardList none = H("AS 2H 3D 4C JK");
    none[4]->SortRank = CR_FIVE;
    EXPECT_FALSE(CardPattern::IsStraight(none, dominant, order));
    EXPECT_EQ(none[4]->SortRank, CR_NONE);  // a failed test clears the joker's mark
    // marks left by an earlier evaluation do not change the order
    CardList marked = H("AD KS QH JD 10C");
    for (auto& c : marked) c->SortRank = c->Rank;
    ASSERT_TRUE(CardPattern::IsStraight(marked, dominant, order));
    EXPECT_EQ(order, 99);

    // A sequence must match the given ranks in length and in order: {2, 3} is too short, and {2,
    // 4, 3} has the right ranks in the wrong places.
    EXPECT_TRUE(CardPattern::IsSequence(H("2S 3H 4D"), {2, 3, 4}));
    EXPECT_FALSE(CardPattern::IsSequence(H("2S 3H 4D"), {2, 3}));
    EXPECT_FALSE(CardPattern::IsSequence(H("2S 3H 4D"), {2, 4, 3}));
}

// Every five-card hand of one deck: the standard counts, with the wheel counted as a straight (it
// ranks just below the ace-high straight here, but it is a straight all the same). Equal hands must
// compare equal: the number of distinct hand values is the standard 7,462.
TEST(CardPattern, AllHandsOfOneDeck) {
    CardList deck = CardDeck::BuildDeck(false);
    std::array<int32_t, 52> values;
    for (size_t i = 0; i < 52; ++i) values[i] = deck[i]->ServerValue();
    // The twelve slots cover the pattern values, CARD_PATTERN_NONE included, because the pattern
    // itself is the index.
    int64_t counts[12] = {};
    std::unordered_set<uint64_t> classes;
    classes.reserve(16384);
    std::array<int32_t, 5> hand;
    CardPatternEval e;
    // Rising indexes visit each set of five cards once, whatever its order.
    for (int a = 0; a < 48; ++a)
        for (int b = a + 1; b < 49; ++b)
            for (int c = b + 1; c < 50; ++c)
                for (int d = c + 1; d < 51; ++d)
                    for (int f = d + 1; f < 52; ++f) {
                        hand = {values[a], values[b], values[c], values[d], values[f]};
                        CardPattern::Evaluate(hand, e);
                        ++counts[e.Pattern];
                        // Packs everything that decides a comparison into one number. Pattern,
                        // order and second order take eight bits each, enough for 99. Kicker ranks
                        // go up to 14 and need four bits, so they sit at shifts 32, 28, 24, 20 and
                        // 16 without touching each other. Widening a field without moving its
                        // neighbours would merge different hands.
                        uint64_t key = (static_cast<uint64_t>(e.Pattern) << 56) |
                                       (static_cast<uint64_t>(e.PatternOrder) << 48) |
                                       (static_cast<uint64_t>(e.SecondOrder) << 40);
                        for (int k = 0; k < e.KickerCount(); ++k)
                            key |= static_cast<uint64_t>(e.KickerRank(k)) << (32 - 4 * k);
                        classes.insert(key);
                    }
    EXPECT_EQ(counts[CARD_PATTERN_ROYAL_FLUSH], 4);
    // Ten possible top cards in four suits make 40, four of which are the royal flushes.
    EXPECT_EQ(counts[CARD_PATTERN_STRAIGHT_FLUSH] + counts[CARD_PATTERN_ROYAL_FLUSH], 40);
    EXPECT_EQ(counts[CARD_PATTERN_FOUR_OF_A_KIND], 624);
    EXPECT_EQ(counts[CARD_PATTERN_FULL_HOUSE], 3744);
    // Four suits times 1,287 rank sets give 5,148 single-suit hands, less the 40 that are also
    // straights.
    EXPECT_EQ(counts[CARD_PATTERN_FLUSH], 5108);
    // Ten rank runs times 1,024 suit choices, less the four single-suit ones, give 10 x 1,020.
    EXPECT_EQ(counts[CARD_PATTERN_STRAIGHT], 10200);
    EXPECT_EQ(counts[CARD_PATTERN_THREE_OF_A_KIND], 54912);
    EXPECT_EQ(counts[CARD_PATTERN_TWO_PAIR], 123552);
    EXPECT_EQ(counts[CARD_PATTERN_ONE_PAIR], 1098240);
    EXPECT_EQ(counts[CARD_PATTERN_HIGH_CARD], 1302540);
    // Five equal ranks need a joker or a second deck, and this deck has neither.
    EXPECT_EQ(counts[CARD_PATTERN_FIVE_OF_A_KIND] + counts[CARD_PATTERN_NONE], 0);
    EXPECT_EQ(classes.size(), 7462u);
}

// The joker is at least as good as a natural ace of any suit in its place.
TEST(CardPattern, TheJokerNeverDoesWorseThanAnAce) {
    CardList deck = CardDeck::BuildDeck(false);
    std::array<int32_t, 52> values;
    for (size_t i = 0; i < 52; ++i) values[i] = deck[i]->ServerValue();
    int64_t hands = 0, worse = 0;
    std::array<int32_t, 5> hand, ace;
    CardPatternEval withJoker, withAce;
    for (int a = 0; a < 49; ++a)
        for (int b = a + 1; b < 50; ++b)
            for (int c = b + 1; c < 51; ++c)
                for (int d = c + 1; d < 52; ++d) {
                    hand = {values[a], values[b], values[c], values[d], Card::JOKER_VALUE};
                    CardPattern::Evaluate(hand, withJoker);
                    ++hands;
                    for (int s = 1; s <= 4; ++s) {
                        ace = hand;
                        // Builds the wire value of the ace, 114 to 414. It may repeat an ace
                        // already in the hand, which then reads as a hand from several decks.
                        ace[4] = s * 100 + 14;
                        CardPattern::Evaluate(ace, withAce);
                        // A positive result means that the second argument is better, so this
                        // counts the cases where the ace beats the joker.
                        if (CardPattern::Compare(withJoker, withAce) > 0) ++worse;
                    }
                }
    // The number of ways to choose 4 of 52 cards.
    EXPECT_EQ(hands, 270725);
    EXPECT_EQ(worse, 0);
}

TEST(CardPattern, AllTwoCardHands) {
    CardList deck = CardDeck::BuildDeck(true);
    int pairs = 0, high = 0;
    for (size_t a = 0; a < deck.size(); ++a)
        for (size_t b = a + 1; b < deck.size(); ++b) {
            int32_t two[] = {deck[a]->ServerValue(), deck[b]->ServerValue()};
            CardPatternEval e = CardPattern::Evaluate(two);
            pairs += e.Pattern == CARD_PATTERN_ONE_PAIR;
            high += e.Pattern == CARD_PATTERN_HIGH_CARD;
        }
    EXPECT_EQ(pairs, 78 + 4);  // 13 ranks of 6 pairs, and the joker with each ace
    // There are 1,378 ways to choose 2 of 53 cards. The joker acts as an ace here, so beside a
    // king it leaves a high card and adds just the four pairs with aces.
    EXPECT_EQ(high, 1378 - 82);
}
