// The round's rules as plain values: the seat ring, bet stakes, splits, payouts, settlement, the loss
// cap, levels and the shoe.

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cards/CardDeck.h"
#include "engine/RoundRules.h"
#include "platform/core/Random.h"
#include "tests/cards/CardNotation.h"

namespace {

using namespace RoundRules;

constexpr int64_t kMax = std::numeric_limits<int64_t>::max();

// The playing flags of a table's seats, seat 1 first.
struct Seats {
    explicit Seats(std::initializer_list<int> flags) {
        for (int f : flags) raw[n++] = f != 0;
    }
    std::span<const bool> span() const { return {raw, n}; }
    bool raw[8] = {};
    size_t n = 0;
};

TEST(RoundRules, TheDealerMovesToTheNextPlayingSeat) {
    struct Case {
        std::initializer_list<int> playing;
        int32_t prev;
        int32_t dealer;
    };
    const Case cases[] = {
        {{1, 1, 0, 1}, 0, 1},   // first round: the lowest playing seat
        {{0, 1, 0, 1}, 0, 2},   //
        {{1, 1, 0, 1}, 1, 2},   //
        {{1, 1, 0, 1}, 2, 4},   // seat 3 is skipped
        {{1, 1, 0, 1}, 4, 1},   // wraps round
        {{1, 1, 0, 1}, 3, 4},   // the previous dealer left his seat
        {{0, 1, 0, 0}, 2, 2},   // the only one left keeps the deal
        {{0, 0, 0, 0}, 3, 3},   // nobody plays: unchanged
        {{}, 2, 2},             //
        {{1, 1, 0, 1}, 99, 1},  // a seat from the wire that is no seat starts the ring afresh
        {{1, 1, 0, 1}, -5, 1},  //
    };
    for (const Case& c : cases) {
        Seats s(c.playing);
        EXPECT_EQ(DecideDealer(c.prev, s.span()), c.dealer) << "prev " << c.prev;
    }
}

TEST(RoundRules, TheDealIsAfterTheDealerAndEndsWithHim) {
    struct Case {
        std::initializer_list<int> playing;
        int32_t dealer;
        std::vector<int32_t> order;
    };
    const Case cases[] = {
        {{1, 1, 0, 1}, 2, {4, 1, 2}}, {{1, 1, 0, 1}, 4, {1, 2, 4}}, {{1, 1, 0, 1}, 1, {2, 4, 1}},
        {{1, 1}, 2, {1, 2}},          {{1, 1, 0, 1}, 0, {1, 2, 4}},  // no dealer (yet): seat order
        {{1, 1, 0, 1}, 7, {1, 2, 4}}, {{0, 0, 0}, 1, {}},
    };
    for (const Case& c : cases) {
        Seats s(c.playing);
        EXPECT_EQ(DealOrder(c.dealer, s.span()), c.order) << "dealer " << c.dealer;
    }
    // Five passes over seats 1, 2 and 4 with dealer 2 deal fifteen cards, seat 2 taking every third.
    Seats s({1, 1, 0, 1});
    std::vector<int32_t> dealt;
    for (int pass = 0; pass < 5; ++pass)
        for (int32_t seat : DealOrder(2, s.span())) dealt.push_back(seat);
    ASSERT_EQ(dealt.size(), 15u);
    for (size_t i = 0; i < dealt.size(); ++i) EXPECT_EQ(dealt[i], (std::vector<int32_t>{4, 1, 2})[i % 3]);
}

TEST(RoundRules, ABetStaysWithinTheLimitsAndTheChips) {
    struct Case {
        int64_t amount, unit;
        BetLimits limits;
        int64_t chips;
        std::optional<int64_t> stake;
    };
    const BetLimits l{100, 1000};
    const Case cases[] = {
        {1, 100, l, 5000, 100},                             // the minimum
        {10, 100, l, 5000, 1000},                           // the maximum
        {7, 50, l, 5000, 350},                              //
        {11, 100, l, 5000, std::nullopt},                   // above the maximum
        {9, 10, l, 5000, std::nullopt},                     // below the minimum with chips to spare
        {6, 100, l, 500, std::nullopt},                     // more than the chips
        {0, 100, l, 5000, std::nullopt},                    // no amount
        {-2, 100, l, 5000, std::nullopt},                   //
        {5, 0, l, 5000, std::nullopt},                      // no unit
        {5, -100, l, 5000, std::nullopt},                   //
        {-5, -100, l, 5000, std::nullopt},                  // two negatives make no stake
        {kMax, 2, BetLimits{1, kMax}, kMax, std::nullopt},  // the product overflows
        {int64_t{1} << 32, int64_t{1} << 31, BetLimits{1, kMax}, kMax, std::nullopt},
        {int64_t{1} << 31, int64_t{1} << 31, BetLimits{1, kMax}, kMax, int64_t{1} << 62},
        {80, 1, l, 80, 80},                         // less than the minimum: all in
        {8, 10, l, 80, 80},                         //
        {70, 1, l, 80, std::nullopt},               // less than the minimum but not all
        {90, 1, l, 80, std::nullopt},               // more than he has
        {1, 1, BetLimits{0, 0}, 10, std::nullopt},  // a table that takes no bets
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BetStake(c.amount, c.unit, c.limits, c.chips), c.stake)
            << c.amount << " x " << c.unit << " with " << c.chips << " chips";
    }
}

TEST(RoundRules, TheCoveredStakeKeepsTheWorstLossWithinTheChips) {
    struct Case {
        int64_t chips;
        float ratio;
        int64_t stake;
    };
    const Case cases[] = {
        {1000, 5, 200}, {1004, 5, 200},  {4, 5, 0},        {0, 5, 0},
        {-10, 5, 0},    {1000, 1, 1000}, {999, 2.5f, 399}, {999'999'999'999'999, 3, 333'333'333'333'333},
    };
    for (const Case& c : cases) {
        const int64_t s = CoveredStakeCap(c.chips, c.ratio);
        EXPECT_EQ(s, c.stake) << c.chips << " at " << c.ratio;
        if (c.ratio > 1 && c.chips > 0) {
            EXPECT_LE(static_cast<long double>(s) * c.ratio, c.chips);
        }
    }
}

TEST(RoundRules, ASplitIsExactlyTheFiveCardsOfTheHand) {
    const CardList hand = H("10S 10H 10D 5C 5S");
    struct Case {
        const char* name;
        CardList hand, selected, others;
        bool valid;
    };
    const Case cases[] = {
        {"valid", hand, H("5C 5S"), H("10S 10H 10D"), true},
        {"any order", hand, H("10D 5S"), H("5C 10H 10S"), true},
        {"same values, other objects", hand, H("5S 5C"), H("10D 10S 10H"), true},
        {"three selected", hand, H("10S 10H 10D"), H("5C 5S"), false},
        {"one and four", hand, H("5C"), H("10S 10H 10D 5S"), false},
        {"a foreign card", hand, H("5C 5H"), H("10S 10H 10D"), false},
        {"a card twice", hand, H("5C 5C"), H("10S 10H 10D"), false},
        {"a face-down card", hand, H("5C XX"), H("10S 10H 10D"), false},
        {"no cards", hand, {}, {}, false},
        {"a short hand", H("10S 10H 10D 5C"), H("5C"), H("10S 10H 10D"), false},
        {"a hand of six", H("10S 10H 10D 5C 5S 2D"), H("5C 5S"), H("10S 10H 10D"), false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsValidSplit(c.hand, c.selected, c.others), c.valid) << c.name;
    // A hand holding a card twice (from a bad record) splits only with it twice.
    EXPECT_TRUE(IsValidSplit(H("5C 5C 10S 10H 10D"), H("5C 5C"), H("10S 10H 10D")));
    EXPECT_FALSE(IsValidSplit(H("5C 5C 10S 10H 10D"), H("5C 5S"), H("10S 10H 10D")));
}

TEST(RoundRules, TheBestSplitIsAValidSplitOfTheBestPattern) {
    const char* hands[] = {"10S 5C 10H 5S 10D", "JS QS KS JH QH", "AS 2H 3D 4C 8S", "7H 3C KD 2S 6H"};
    for (const char* text : hands) {
        const CardList hand = H(text);
        const BestSplit split = NiuNiuBestSplit(hand);
        EXPECT_TRUE(IsValidSplit(hand, split.twoCards, split.threeCards)) << text;
        EXPECT_EQ(NiuNiuScore(split.threeCards, split.twoCards).Pattern(), NiuNiuScore(hand).Pattern())
            << text;
    }
    EXPECT_EQ(N(NiuNiuBestSplit(H("10S 5C 10H 3S 10D")).twoCards), "3S 5C");  // the only pair that makes 8
    const BestSplit none = NiuNiuBestSplit(H("10S 5C 10H 5S"));
    EXPECT_TRUE(none.twoCards.empty() && none.threeCards.empty());
}

TEST(RoundRules, APayoutIsTheSinglePrecisionProductRoundedHalfToEven) {
    struct Case {
        float ratio;
        int64_t stake;
        int64_t amount;
    };
    const Case cases[] = {
        {3.0f, 1'000, 3'000},
        {2.0f, 25, 50},
        {1.0f, 16'777'217, 16'777'216},  // the float has no room for the last unit
        {3.0f, 10'000'001, 30'000'004},
        {5.0f, 12'345'679, 61'728'396},
        {1.5f, 1, 2},  // halves go to the even neighbour
        {1.5f, 3, 4},
        {0.5f, 5, 2},
        {1.5f, 5, 8},
        {1.0f, 0, 0},
        {5.0f, kMax, kMax},  // beyond the integer range: held at its end
        {5.0f, -kMax, std::numeric_limits<int64_t>::min()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PayoutAmount(c.ratio, c.stake), c.amount) << c.stake << " at " << c.ratio;
}

SeatHand Shown(int32_t seat, int64_t stake, const char* three, const char* two) {
    return SeatHand{seat, stake, H(three), H(two)};
}
// A hand whose player showed no split: its cards are scored on their best split.
SeatHand Unsplit(int32_t seat, int64_t stake, const char* five) {
    return SeatHand{seat, stake, H(five), {}};
}

TEST(RoundRules, EachPlayerIsSettledAgainstTheDealer) {
    const char* ultimate = "JS QS KS JH QH";   // ratio 5
    const char* niuniu = "10S 10H 10D 5C 5S";  // ratio 3
    const char* big8 = "10S 10H 10D 5C 3S";    // ratio 2
    const char* big7 = "10C JC QC 4D 3D";      // ratio 2
    const char* small3 = "10S 10H 10D AC 2S";  // ratio 1
    const char* small3b = "JS JH JD AH 2D";    // ratio 1
    const char* high = "AS 2H 3D 4C 8S";       // ratio 1
    const char* high2 = "AH 2D 3C 4S 9H";      // ratio 1
    struct Case {
        const char* name;
        SeatHand dealer, player;
        int32_t sign;
        float ratio;
        int64_t net;
    };
    const Case cases[] = {
        {"ultimate beats niuniu", Unsplit(1, 0, niuniu), Unsplit(2, 100, ultimate), 1, 5.0f, 500},
        {"lost to a niuniu", Unsplit(1, 0, niuniu), Unsplit(2, 1000, small3), -1, 3.0f, -3000},
        {"won with a big point", Unsplit(1, 0, small3), Unsplit(2, 25, big8), 1, 2.0f, 50},
        {"big points by point", Unsplit(1, 0, big7), Unsplit(2, 40, big8), 1, 2.0f, 80},
        {"lost to a big point", Unsplit(1, 0, big8), Unsplit(2, 40, big7), -1, 2.0f, -80},
        {"high card loses at the dealer's ratio", Unsplit(1, 0, small3), Unsplit(2, 70, high), -1, 1.0f, -70},
        {"equal small points tie", Unsplit(1, 0, small3), Unsplit(2, 500, small3b), 0, 0.0f, 0},
        {"two high cards tie", Unsplit(1, 0, high), Unsplit(2, 500, high2), 0, 0.0f, 0},
        {"two niunius tie", Unsplit(1, 0, niuniu), Unsplit(2, 500, "JD QD 10C 6H 4H"), 0, 0.0f, 0},
        // a shown split is scored as shown, even when the cards had a better one
        {"a poor split stands", Unsplit(1, 0, small3), Shown(2, 100, "10S 10H 5C", "10D 5S"), -1, 1.0f, -100},
        {"the dealer's poor split", Shown(1, 0, "10S 10H 5C", "10D 5S"),
         Shown(2, 100, "10S 10H 10D", "AC 2S"), 1, 1.0f, 100},
        {"groups given the other way round", Unsplit(1, 0, small3), Shown(2, 100, "5C 5S", "10S 10H 10D"), 1,
         3.0f, 300},
        {"a large stake loses precision", Unsplit(1, 0, small3), Unsplit(2, 16'777'217, big8), 1, 2.0f,
         33'554'432},
    };
    for (const Case& c : cases) {
        const SeatHand hands[] = {c.dealer, c.player};
        const Settlement s = SettleNiuNiu(1, hands);
        ASSERT_TRUE(s.ok) << c.name;
        ASSERT_EQ(s.seats.size(), 2u) << c.name;
        const SeatResult& d = s.seats[0];
        const SeatResult& p = s.seats[1];
        EXPECT_EQ(p.seatNo, 2) << c.name;
        EXPECT_EQ(p.playerSign, c.sign) << c.name;
        EXPECT_FLOAT_EQ(p.ratio, c.ratio) << c.name;
        EXPECT_EQ(p.netWinAmount, c.net) << c.name;
        EXPECT_EQ(p.realBetAmount, c.player.stake) << c.name;
        EXPECT_EQ(d.seatNo, 1) << c.name;
        EXPECT_EQ(d.netWinAmount, -c.net) << c.name;
        EXPECT_EQ(d.realBetAmount, 0) << c.name;
        EXPECT_EQ(d.playerSign, 0) << c.name;
        EXPECT_EQ(s.dealerNet, -c.net) << c.name;
    }
}

TEST(RoundRules, TheDealerTakesTheNegativeSumOfTheOthers) {
    // The dealer sits between the players; results come back in the order given.
    const SeatHand hands[] = {
        Unsplit(1, 50, "10S 10H 10D 2C 4S"),  // small 6 beats small 5: +50
        Unsplit(2, 0, "JS JH JD 2H 3D"),      // the dealer: small 5
        Unsplit(3, 200, "10C JC QC AD 2D"),   // small 3 loses: -200
        Unsplit(4, 90, "QS QH QD 4H AS"),     // small 5 ties: 0
    };
    const Settlement s = SettleNiuNiu(2, hands);
    ASSERT_TRUE(s.ok);
    ASSERT_EQ(s.seats.size(), 4u);
    const int64_t nets[] = {50, 150, -200, 0};
    const int64_t stakes[] = {50, 0, 200, 90};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(s.seats[i].seatNo, static_cast<int32_t>(i + 1));
        EXPECT_EQ(s.seats[i].netWinAmount, nets[i]) << "seat " << i + 1;
        EXPECT_EQ(s.seats[i].realBetAmount, stakes[i]) << "seat " << i + 1;
    }
    EXPECT_EQ(s.dealerNet, 150);
}

TEST(RoundRules, ASettlementThatCannotBeMadeCreditsNobody) {
    const char* small3 = "10S 10H 10D AC 2S";
    struct Case {
        const char* name;
        std::vector<SeatHand> hands;
    };
    const Case cases[] = {
        {"no dealer hand", {Unsplit(2, 10, small3), Unsplit(3, 10, small3)}},
        {"no hands", {}},
        {"a seat twice",
         {Unsplit(1, 0, small3), Unsplit(2, 10, "JS QS KS JH QH"), Unsplit(2, 10, "JS QS KS JH QH")}},
        {"a negative stake", {Unsplit(1, 0, small3), Unsplit(2, -10, "JS QS KS JH QH")}},
        {"a payout beyond the integer range",
         {Unsplit(1, 0, small3), Unsplit(2, kMax / 2, "JS QS KS JH QH")}},
        {"a dealer total beyond the integer range",
         {Unsplit(1, 0, "JS QS KS JH QH"), Unsplit(2, kMax / 6, small3), Unsplit(3, kMax / 6, small3)}},
    };
    for (const Case& c : cases) {
        const Settlement s = SettleNiuNiu(1, c.hands);
        EXPECT_FALSE(s.ok) << c.name;
        EXPECT_TRUE(s.seats.empty()) << c.name;
        EXPECT_EQ(s.dealerNet, 0) << c.name;
    }
}

// A settlement as the rules would give it, for the loss cap.
Settlement Made(std::vector<SeatResult> seats) {
    Settlement s;
    s.ok = true;
    for (const SeatResult& r : seats) s.dealerNet -= r.seatNo == 1 ? 0 : r.netWinAmount;
    for (SeatResult& r : seats)
        if (r.seatNo == 1) r.netWinAmount = s.dealerNet;
    s.seats = std::move(seats);
    return s;
}

TEST(RoundRules, NoStackEndsBelowZeroAndTheChipsStayConserved) {
    struct Case {
        const char* name;
        std::vector<SeatResult> seats;  // seat 1 is the dealer
        std::vector<int64_t> chips;
        std::vector<int64_t> nets;
    };
    // {seat, net, stake}
    const auto R = [](int32_t seat, int64_t net, int64_t stake) {
        return SeatResult{seat, net, stake, 1, 0};
    };
    const Case cases[] = {
        {"all covered", {R(1, 0, 0), R(2, 300, 100), R(3, -200, 200)}, {1000, 0, 0}, {-100, 300, -200}},
        // the dealer holds 100 and owes 600: each winner gets a sixth, rounded down
        {"a dealer who cannot cover three winners",
         {R(1, 0, 0), R(2, 300, 100), R(3, 200, 100), R(4, 100, 100)},
         {100, 0, 0, 0},
         {-99, 50, 33, 16}},
        // what a loser pays goes to the winners too: 160 for the 500 owed
        {"a loser's chips pay the winners",
         {R(1, 0, 0), R(2, 300, 100), R(3, 200, 100), R(4, -60, 20)},
         {100, 0, 0, 500},
         {-100, 96, 64, -60}},
        {"an empty dealer", {R(1, 0, 0), R(2, 500, 100), R(3, 100, 100)}, {0, 0, 0}, {0, 0, 0}},
        {"exactly covered", {R(1, 0, 0), R(2, 500, 100), R(3, -100, 100)}, {400, 0, 0}, {-400, 500, -100}},
        // all in below the minimum, then lost at niuniu: he pays his stake and what he kept
        {"a loser who cannot pay",
         {R(1, 0, 0), R(2, -300, 100), R(3, -500, 100)},
         {0, 50, 0},
         {250, -150, -100}},
        {"a loser with a negative stack on record", {R(1, 0, 0), R(2, -300, 100)}, {0, -40}, {100, -100}},
        {"both at once", {R(1, 0, 0), R(2, -500, 100), R(3, 900, 300)}, {50, 100, 0}, {-50, -200, 250}},
    };
    for (const Case& c : cases) {
        Settlement s = Made(c.seats);
        CapLosses(s, 1, c.chips);
        ASSERT_TRUE(s.ok) << c.name;
        int64_t sum = 0;
        for (size_t i = 0; i < s.seats.size(); ++i) {
            EXPECT_EQ(s.seats[i].netWinAmount, c.nets[i]) << c.name << ", seat " << s.seats[i].seatNo;
            EXPECT_GE(std::max<int64_t>(c.chips[i], 0) + s.seats[i].realBetAmount + s.seats[i].netWinAmount,
                      0)
                << c.name << ", seat " << s.seats[i].seatNo;
            sum += s.seats[i].netWinAmount;
        }
        EXPECT_EQ(sum, 0) << c.name;
        EXPECT_EQ(s.dealerNet, c.nets[0]) << c.name;
    }
}

TEST(RoundRules, TheLossCapLeavesAFailedSettlementFailed) {
    const auto R = [](int32_t seat, int64_t net, int64_t stake) {
        return SeatResult{seat, net, stake, 1, 0};
    };
    Settlement failed;
    CapLosses(failed, 1, std::vector<int64_t>{});
    EXPECT_FALSE(failed.ok);

    Settlement s = Made({R(1, 0, 0), R(2, 100, 100)});
    CapLosses(s, 1, std::vector<int64_t>{1000});  // the chips do not match the seats
    EXPECT_FALSE(s.ok);

    Settlement noDealer = Made({R(1, 0, 0), R(2, 100, 100)});
    CapLosses(noDealer, 3, std::vector<int64_t>{1000, 0});
    EXPECT_FALSE(noDealer.ok);
}

TEST(RoundRules, TheWinLevelFollowsThePattern) {
    struct Case {
        NiuNiuPattern pattern;
        WIN_LOSE_LEVEL level;
    };
    const Case cases[] = {
        {NIU_PATTERN_ULTIMATE_NIUNIU, WIN_LOSE_LEVEL::BIG}, {NIU_PATTERN_NIUNIU, WIN_LOSE_LEVEL::MIDDLE},
        {NIU_PATTERN_BIGPOINT, WIN_LOSE_LEVEL::SMALL},      {NIU_PATTERN_SMALLPOINT, WIN_LOSE_LEVEL::SMALL},
        {NIU_PATTERN_HIGHCARD, WIN_LOSE_LEVEL::SMALL},      {NIU_PATTERN_NONE, WIN_LOSE_LEVEL::SMALL},
    };
    for (const Case& c : cases) EXPECT_EQ(WinLoseLevel(c.pattern), c.level) << c.pattern;
}

std::vector<int32_t> Values(const CardList& cards) {
    return Card::ToValues(cards);
}

TEST(RoundRules, TheShoeIsAPermutationDrawnFromTheChanceValues) {
    const std::vector<int32_t> fresh = Values(CardDeck::BuildDeck(false));
    ASSERT_EQ(fresh.size(), 52u);
    // No draws: the deck as built.
    EXPECT_EQ(Values(ShuffledDeck({})), fresh);
    // The first draw picks among all 52, the second among the 51 left, and so on.
    const std::vector<uint32_t> lastFirst = {51, 51};
    const std::vector<int32_t> d = Values(ShuffledDeck(lastFirst));
    EXPECT_EQ(d[0], fresh[51]);
    EXPECT_EQ(d[1], fresh[1]);   // 51 mod 51 picks the first card left
    EXPECT_EQ(d[51], fresh[0]);  // the first card took the place of the one drawn

    platform::Pcg32 rng(7);
    for (int round = 0; round < 50; ++round) {
        std::vector<uint32_t> draws(52);
        for (uint32_t& v : draws) v = rng.Next();
        if (round == 0) draws[3] = std::numeric_limits<uint32_t>::max();
        const std::vector<int32_t> a = Values(ShuffledDeck(draws));
        std::vector<int32_t> sorted = a;
        std::sort(sorted.begin(), sorted.end());
        std::vector<int32_t> expected = fresh;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(sorted, expected) << "round " << round;
        EXPECT_EQ(Values(ShuffledDeck(draws)), a) << "round " << round;
        draws[0] += 1;
        EXPECT_NE(Values(ShuffledDeck(draws)), a) << "round " << round;
    }
    // Extra draws change nothing; the cards are separate objects.
    std::vector<uint32_t> many(60, 5);
    EXPECT_EQ(Values(ShuffledDeck(many)), Values(ShuffledDeck(std::span(many).first(52))));
    const CardList deck = ShuffledDeck(many);
    std::set<const Card*> objects;
    for (const CardPtr& c : deck) objects.insert(c.get());
    EXPECT_EQ(objects.size(), 52u);
}

}  // namespace
