// Seeded playouts of whole NiuNiu rounds on the round's rules alone: a tiny table model deals, bets,
// plays and settles through them, round after round, and checks that chips are conserved and no
// stack goes below zero. A failing playout prints its seed; PlayTable(seed) replays it.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <numeric>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cards/Card.h"
#include "engine/RoundRules.h"
#include "platform/core/Random.h"

namespace {

using namespace RoundRules;

constexpr int32_t kMaxSeats = 4;
constexpr int32_t kCardsPerHand = 5;
constexpr float kWorstLossRatio = 5.0f;

struct Table {
    int32_t seatCount = 0;
    BetLimits limits;
    std::array<int64_t, kMaxSeats> chips{};
    int32_t prevDealer = 0;

    int64_t Total() const { return std::accumulate(chips.begin(), chips.begin() + seatCount, int64_t{0}); }
};

bool Same(const Table& a, const Table& b) {
    return a.seatCount == b.seatCount && a.limits.minBet == b.limits.minBet &&
           a.limits.maxBet == b.limits.maxBet && a.chips == b.chips && a.prevDealer == b.prevDealer;
}

// A round stopped after the deal: everything a client needs to finish it, as plain values.
struct DealtRound {
    int32_t dealer = 0;
    std::array<bool, kMaxSeats> playing{};
    std::array<int64_t, kMaxSeats> stakes{};
    CardList deck;  // in shoe order
    int32_t dealt = 0;
    std::array<CardList, kMaxSeats> hands;
    // Each player picks his split on his own client; the round carries the seed of those picks so
    // that whoever finishes the round sees the same plays.
    uint64_t playSeed = 0;
};

struct Outcome {
    std::array<int64_t, kMaxSeats> nets{};
    bool capped = false;  // the loss cap changed a result
    bool ok = false;
};

Table RandomTable(platform::Pcg32& rng) {
    Table t;
    t.seatCount = 2 + static_cast<int32_t>(rng.Bounded(3));
    t.limits.minBet = 1 + rng.Bounded(200);
    t.limits.maxBet = t.limits.minBet * (1 + rng.Bounded(50));
    for (int32_t i = 0; i < t.seatCount; ++i) {
        switch (rng.Bounded(5)) {
            case 0:  // an empty seat
                t.chips[i] = 0;
                break;
            case 1:  // less than the minimum bet
                t.chips[i] = 1 + rng.Bounded(static_cast<uint32_t>(t.limits.minBet));
                break;
            case 2:
                t.chips[i] = 1 + rng.Bounded(1'000'000);
                break;
            default:
                t.chips[i] = 100 + rng.Bounded(20'000);
                break;
        }
    }
    return t;
}

// Where a playout stands, for the failure messages.
struct Where {
    uint64_t seed = 0;
    int round = 0;
};
std::ostream& operator<<(std::ostream& o, const Where& w) {
    return o << "seed " << w.seed << ", round " << w.round;
}

// The stake a player picks, as a bet amount and a unit; the rules decide whether it stands.
std::pair<int64_t, int64_t> PickBet(platform::Pcg32& rng, int64_t chips, BetLimits limits) {
    const int64_t covered = std::min(limits.maxBet, CoveredStakeCap(chips, kWorstLossRatio));
    int64_t stake = 0;
    if (chips < limits.minBet) {
        stake = chips;  // all in
    } else if (covered >= limits.minBet) {
        stake = limits.minBet +
                static_cast<int64_t>(rng.Bounded(static_cast<uint32_t>(covered - limits.minBet + 1)));
    } else {
        stake = limits.minBet;  // the smallest bet, though the chips may not cover a dealer's niuniu
    }
    static constexpr int64_t kUnits[] = {1, 10, 100};
    const int64_t unit = kUnits[rng.Bounded(3)];
    if (stake % unit == 0) return {stake / unit, unit};
    return {stake, 1};
}

// Decides the dealer, takes the bets, shuffles and deals. None when fewer than two can play.
std::optional<DealtRound> StartRound(Table& t, platform::Pcg32& rng, const Where& where) {
    DealtRound r;
    int32_t players = 0;
    for (int32_t i = 0; i < t.seatCount; ++i) {
        r.playing[i] = t.chips[i] > 0;
        players += r.playing[i];
    }
    if (players < 2) return std::nullopt;
    const std::span<const bool> playing(r.playing.data(), static_cast<size_t>(t.seatCount));
    r.dealer = DecideDealer(t.prevDealer, playing);
    if (!IsValidSeatNo(r.dealer, t.seatCount) || !r.playing[r.dealer - 1]) {
        ADD_FAILURE() << where << ": dealer " << r.dealer << " is not a playing seat";
        return std::nullopt;
    }
    for (int32_t seat = 1; seat <= t.seatCount; ++seat) {
        const int32_t i = seat - 1;
        if (!r.playing[i] || seat == r.dealer) continue;
        // never more than he holds, never above the table's maximum
        EXPECT_FALSE(BetStake(t.chips[i] + 1, 1, t.limits, t.chips[i])) << where;
        EXPECT_FALSE(BetStake(t.limits.maxBet + 1, 1, t.limits, t.limits.maxBet + 1)) << where;
        const auto [amount, unit] = PickBet(rng, t.chips[i], t.limits);
        const std::optional<int64_t> stake = BetStake(amount, unit, t.limits, t.chips[i]);
        if (!stake || *stake <= 0 || *stake > t.chips[i]) {
            ADD_FAILURE() << where << ": bet " << amount << " x " << unit << " with " << t.chips[i]
                          << " chips";
            return std::nullopt;
        }
        r.stakes[i] = *stake;
        t.chips[i] -= *stake;
    }
    std::array<uint32_t, 52> draws;
    for (uint32_t& d : draws) d = rng.Next();
    r.deck = ShuffledDeck(draws);
    const std::vector<int32_t> order = DealOrder(r.dealer, playing);
    if (order.size() != static_cast<size_t>(players) || order.back() != r.dealer) {
        ADD_FAILURE() << where << ": the deal order misses a seat or does not end with the dealer";
        return std::nullopt;
    }
    for (int pass = 0; pass < kCardsPerHand; ++pass)
        for (int32_t seat : order) r.hands[seat - 1].push_back(r.deck[r.dealt++]);
    r.playSeed = (uint64_t{rng.Next()} << 32) | rng.Next();
    return r;
}

// Every player shows a split (the best one, any valid one, or none), then the round is settled.
Outcome FinishRound(const Table& t, const DealtRound& r, const Where& where) {
    Outcome out;
    platform::Pcg32 picks(r.playSeed);
    std::vector<SeatHand> hands;
    std::vector<int64_t> chipsAfterBets;
    for (int32_t seat = 1; seat <= t.seatCount; ++seat) {
        const int32_t i = seat - 1;
        if (!r.playing[i]) continue;
        const CardList& hand = r.hands[i];
        SeatHand h;
        h.seatNo = seat;
        h.stake = r.stakes[i];
        switch (picks.Bounded(3)) {
            case 0: {
                const BestSplit best = NiuNiuBestSplit(hand);
                h.twoCards = best.twoCards;
                h.threeCards = best.threeCards;
                break;
            }
            case 1: {
                const uint32_t a = picks.Bounded(kCardsPerHand);
                const uint32_t b = (a + 1 + picks.Bounded(kCardsPerHand - 1)) % kCardsPerHand;
                for (uint32_t k = 0; k < kCardsPerHand; ++k)
                    (k == a || k == b ? h.twoCards : h.threeCards).push_back(hand[k]);
                break;
            }
            default:
                h.threeCards = hand;  // no split shown
                break;
        }
        if (!h.twoCards.empty() && !IsValidSplit(hand, h.twoCards, h.threeCards)) {
            ADD_FAILURE() << where << ": seat " << seat << " has an invalid split";
            return out;
        }
        hands.push_back(std::move(h));
        chipsAfterBets.push_back(t.chips[i]);
    }
    Settlement s = SettleNiuNiu(r.dealer, hands);
    if (!s.ok || s.seats.size() != hands.size()) {
        ADD_FAILURE() << where << ": the settlement failed";
        return out;
    }
    const std::vector<SeatResult> before = s.seats;
    CapLosses(s, r.dealer, chipsAfterBets);
    if (!s.ok) {
        ADD_FAILURE() << where << ": the loss cap failed";
        return out;
    }
    for (size_t k = 0; k < s.seats.size(); ++k) {
        const SeatResult& now = s.seats[k];
        const SeatResult& was = before[k];
        if (now.seatNo != was.seatNo) {
            ADD_FAILURE() << where << ": the loss cap reordered the seats";
            return out;
        }
        // the cap only ever shrinks a player's result, never turns it round
        if (now.seatNo != r.dealer &&
            (std::abs(now.netWinAmount) > std::abs(was.netWinAmount) ||
             (now.netWinAmount != 0 && (now.netWinAmount > 0) != (was.netWinAmount > 0)))) {
            ADD_FAILURE() << where << ": seat " << now.seatNo << " went from " << was.netWinAmount << " to "
                          << now.netWinAmount;
            return out;
        }
        out.capped = out.capped || now.netWinAmount != was.netWinAmount;
        out.nets[now.seatNo - 1] = now.netWinAmount;
    }
    out.ok = true;
    return out;
}

bool Apply(Table& t, const DealtRound& r, const Outcome& o, int64_t total, const Where& where) {
    for (int32_t i = 0; i < t.seatCount; ++i) {
        if (!r.playing[i]) continue;
        t.chips[i] += r.stakes[i] + o.nets[i];
        if (t.chips[i] < 0) {
            ADD_FAILURE() << where << ": seat " << i + 1 << " ends at " << t.chips[i];
            return false;
        }
    }
    t.prevDealer = r.dealer;
    if (t.Total() != total) {
        ADD_FAILURE() << where << ": " << total << " chips became " << t.Total();
        return false;
    }
    return true;
}

struct PlayStats {
    int rounds = 0;
    int capped = 0;
    bool ok = true;
};

// One table from one seed, until fewer than two players hold chips or maxRounds are played.
PlayStats PlayTable(uint64_t seed, int maxRounds) {
    PlayStats stats;
    platform::Pcg32 rng(seed);
    Table t = RandomTable(rng);
    const int64_t total = t.Total();
    for (int round = 0; round < maxRounds; ++round) {
        const Where where{seed, round};
        std::optional<DealtRound> r = StartRound(t, rng, where);
        if (!r) break;
        const Outcome o = FinishRound(t, *r, where);
        if (!o.ok || !Apply(t, *r, o, total, where)) {
            stats.ok = false;
            break;
        }
        ++stats.rounds;
        stats.capped += o.capped;
    }
    return stats;
}

TEST(RoundPlayout, ChipsAreConservedAndNoStackGoesBelowZero) {
    constexpr int kRounds = 100'000;
    int rounds = 0, capped = 0, tables = 0;
    for (uint64_t seed = 1; rounds < kRounds; ++seed) {
        const PlayStats s = PlayTable(seed, 400);
        ASSERT_TRUE(s.ok) << "replay with PlayTable(" << seed << ", 400)";
        rounds += s.rounds;
        capped += s.capped;
        ++tables;
    }
    // The playouts reach the loss cap, or they would prove little about it.
    EXPECT_GT(capped, 0);
    EXPECT_GT(tables, 100);
}

// The plain values a new master reads from the room: the table and the dealt round, flattened.
std::vector<int64_t> Save(const Table& t, const DealtRound& r) {
    std::vector<int64_t> v = {t.seatCount,
                              t.limits.minBet,
                              t.limits.maxBet,
                              t.prevDealer,
                              r.dealer,
                              r.dealt,
                              static_cast<int64_t>(r.playSeed)};
    for (int32_t i = 0; i < t.seatCount; ++i) {
        v.push_back(t.chips[i]);
        v.push_back(r.playing[i]);
        v.push_back(r.stakes[i]);
        v.push_back(static_cast<int64_t>(r.hands[i].size()));
        for (const CardPtr& c : r.hands[i]) v.push_back(Card::ServerValueOf(c));
    }
    for (const CardPtr& c : r.deck) v.push_back(Card::ServerValueOf(c));
    return v;
}

// Reads them back into a fresh model; the hands are dealt again from the shoe and must match what
// the room holds.
bool Load(const std::vector<int64_t>& v, Table& t, DealtRound& r) {
    size_t at = 0;
    const auto next = [&](int64_t& out) {
        if (at >= v.size()) return false;
        out = v[at++];
        return true;
    };
    int64_t n = 0, dealer = 0, dealt = 0, seed = 0, prev = 0;
    if (!next(n) || n < 2 || n > kMaxSeats) return false;
    t.seatCount = static_cast<int32_t>(n);
    if (!next(t.limits.minBet) || !next(t.limits.maxBet) || !next(prev) || !next(dealer) || !next(dealt) ||
        !next(seed))
        return false;
    if (!IsValidSeatNo(static_cast<int32_t>(dealer), t.seatCount) || dealt < 0 || dealt > 52) return false;
    t.prevDealer = static_cast<int32_t>(prev);
    r.dealer = static_cast<int32_t>(dealer);
    r.dealt = static_cast<int32_t>(dealt);
    r.playSeed = static_cast<uint64_t>(seed);
    for (int32_t i = 0; i < t.seatCount; ++i) {
        int64_t playing = 0, count = 0;
        if (!next(t.chips[i]) || !next(playing) || !next(r.stakes[i]) || !next(count)) return false;
        if (count < 0 || count > kCardsPerHand) return false;
        r.playing[i] = playing != 0;
        for (int64_t k = 0; k < count; ++k) {
            int64_t card = 0;
            if (!next(card)) return false;
            if (!Card::IsValidValue(static_cast<int32_t>(card))) return false;
            r.hands[i].push_back(Card::FromServerValue(static_cast<int32_t>(card)));
        }
    }
    if (v.size() - at != 52) return false;
    for (; at < v.size(); ++at) r.deck.push_back(Card::FromServerValue(static_cast<int32_t>(v[at])));
    std::array<std::vector<int32_t>, kMaxSeats> dealtAgain;
    int32_t pos = 0;
    const std::vector<int32_t> order =
        DealOrder(r.dealer, std::span<const bool>(r.playing.data(), t.seatCount));
    for (int pass = 0; pass < kCardsPerHand; ++pass)
        for (int32_t seat : order) dealtAgain[seat - 1].push_back(Card::ServerValueOf(r.deck[pos++]));
    if (pos != r.dealt) return false;
    for (int32_t i = 0; i < t.seatCount; ++i)
        if (dealtAgain[i] != Card::ToValues(r.hands[i])) return false;
    return true;
}

TEST(RoundPlayout, ARoundHandedOverAfterTheDealEndsTheSame) {
    for (uint64_t seed = 1; seed <= 200; ++seed) {
        // One table plays on; the other is handed to a fresh model after every deal.
        platform::Pcg32 rngA(seed), rngB(seed);
        Table a = RandomTable(rngA);
        Table b = RandomTable(rngB);
        const int64_t total = a.Total();
        for (int round = 0; round < 50; ++round) {
            const Where where{seed, round};
            std::optional<DealtRound> ra = StartRound(a, rngA, where);
            std::optional<DealtRound> rb = StartRound(b, rngB, where);
            ASSERT_EQ(ra.has_value(), rb.has_value()) << where;
            if (!ra) break;
            const Outcome oa = FinishRound(a, *ra, where);
            ASSERT_TRUE(oa.ok) << where;
            ASSERT_TRUE(Apply(a, *ra, oa, total, where));

            Table fresh;
            DealtRound copy;
            ASSERT_TRUE(Load(Save(b, *rb), fresh, copy)) << where;
            ASSERT_TRUE(Same(fresh, b)) << where;
            const Outcome ob = FinishRound(fresh, copy, where);
            ASSERT_TRUE(ob.ok) << where;
            EXPECT_EQ(ob.nets, oa.nets) << where;
            ASSERT_TRUE(Apply(fresh, copy, ob, total, where));
            b = fresh;  // the new master plays on
            ASSERT_TRUE(Same(b, a)) << where;
        }
    }
}

}  // namespace
