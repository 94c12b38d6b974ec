#include "engine/RoundRules.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <utility>

#include "cards/CardDeck.h"
#include "cards/CardUtils.h"

namespace RoundRules {

int32_t PhaseStage(int32_t currentStage, TablePhase phase, bool on) {
    int32_t begin = 0;
    switch (phase) {
        case TablePhase::Betting:
            begin = static_cast<int32_t>(GAMETABLE_SNAPSHOT_STAGE::TSS_PLAYER_BET_BEGIN);
            break;
        case TablePhase::DispatchingCards:
            begin = static_cast<int32_t>(GAMETABLE_SNAPSHOT_STAGE::TSS_DISPATCH_CARDS_BEGIN);
            break;
        case TablePhase::PlayingCard:
            begin = static_cast<int32_t>(GAMETABLE_SNAPSHOT_STAGE::TSS_PLAY_CARDS_BEGIN);
            break;
        case TablePhase::PlayingResult:
            begin = static_cast<int32_t>(GAMETABLE_SNAPSHOT_STAGE::TSS_SHOW_WINLOSE_BEGIN);
            break;
    }
    if (on) return begin;
    return currentStage == begin ? begin + 1 : currentStage;
}

bool IsValidSeatNo(int32_t seatNo, int32_t seatCount) {
    return seatNo >= 1 && seatNo <= seatCount;
}

int32_t NextSeatNo(int32_t seatNo, int32_t seatCount) {
    if (seatCount <= 0) return seatNo + 1;
    // A seat from the wire may be anything; the ring stays within 1..seatCount.
    const int32_t m = ((seatNo % seatCount) + seatCount) % seatCount;
    return m + 1;
}

namespace {

// A seat from the wire may be anything; the ring starts from "no seat" when it is not a seat.
int32_t RingStart(int32_t seatNo, int32_t seatCount) {
    return IsValidSeatNo(seatNo, seatCount) ? seatNo : 0;
}

bool IsPlaying(std::span<const bool> playing, int32_t seatNo) {
    return seatNo >= 1 && static_cast<size_t>(seatNo) <= playing.size() &&
           playing[static_cast<size_t>(seatNo - 1)];
}

struct HandScore {
    NiuNiuPattern pattern = NIU_PATTERN_NONE;
    int32_t score = 0;
};

// A shown split is scored as it is; cards not split (five in all, in either list) on their best split.
// The same reading as NiuNiuScore's, without building one: settlement runs for every seat of every
// round.
HandScore ScoreHand(const SeatHand& hand) {
    HandScore out;
    const size_t three = hand.threeCards.size(), two = hand.twoCards.size();
    if (three == 3 && two == 2) {
        out.score = NiuNiuScore::EvalScore(hand.threeCards, hand.twoCards, out.pattern);
    } else if (three == 2 && two == 3) {
        out.score = NiuNiuScore::EvalScore(hand.twoCards, hand.threeCards, out.pattern);
    } else if (three + two == 5) {
        std::array<uint8_t, 5> codes{};
        size_t k = 0;
        for (const CardList* part : {&hand.threeCards, &hand.twoCards})
            for (const CardPtr& c : *part) codes[k++] = c ? NiuNiuScore::CardCode(*c) : 0;
        const NiuNiuSplit best = NiuNiuScore::BestSplitOfCodes(codes);
        out.pattern = best.Pattern;
        out.score = best.Score;
    }
    return out;
}

constexpr float kInt64Limit = 0x1p63f;

}  // namespace

int32_t DecideDealer(int32_t prevDealer, std::span<const bool> playing) {
    const auto seatCount = static_cast<int32_t>(playing.size());
    int32_t seat = RingStart(prevDealer, seatCount);
    for (int32_t i = 0; i < seatCount; ++i) {
        seat = NextSeatNo(seat, seatCount);
        if (IsPlaying(playing, seat)) return seat;
    }
    return prevDealer;
}

std::vector<int32_t> DealOrder(int32_t dealerSeatNo, std::span<const bool> playing) {
    const auto seatCount = static_cast<int32_t>(playing.size());
    std::vector<int32_t> order;
    int32_t seat = RingStart(dealerSeatNo, seatCount);
    for (int32_t i = 0; i < seatCount; ++i) {
        seat = NextSeatNo(seat, seatCount);
        if (IsPlaying(playing, seat)) order.push_back(seat);
    }
    return order;
}

std::optional<int64_t> BetStake(int64_t betAmount, int64_t unitAmount, BetLimits limits, int64_t chips) {
    if (betAmount <= 0 || unitAmount <= 0) return std::nullopt;
    int64_t stake = 0;
    if (__builtin_mul_overflow(betAmount, unitAmount, &stake)) return std::nullopt;
    if (stake > chips || stake > limits.maxBet) return std::nullopt;
    // A player holding less than the minimum may still go all in.
    if (stake < limits.minBet && stake != chips) return std::nullopt;
    return stake;
}

int64_t CoveredStakeCap(int64_t chips, float worstLossRatio) {
    if (chips <= 0) return 0;
    if (!(worstLossRatio > 1.0f)) return chips;
    const long double r = worstLossRatio;
    auto stake = static_cast<int64_t>(std::floor(static_cast<long double>(chips) / r));
    // The quotient may round up at the last digit; the loss must stay within the chips.
    while (stake > 0 && static_cast<long double>(stake) * r > static_cast<long double>(chips)) --stake;
    return stake;
}

bool IsValidSplit(const CardList& hand, const CardList& selected, const CardList& others) {
    return hand.size() == 5 && selected.size() == 2 && others.size() == 3 &&
           CardUtils::EqualTo(hand, selected, others);
}

BestSplit NiuNiuBestSplit(const CardList& hand) {
    const NiuNiuScore score(hand);
    return BestSplit{score.TwoCards(), score.ThreeCards()};
}

int64_t PayoutAmount(float ratio, int64_t stake) {
    // Every client must pay the same amount, so the product is the single-precision one.
    const float product = std::nearbyint(static_cast<float>(stake) * ratio);
    if (std::isnan(product)) return 0;
    if (product >= kInt64Limit) return std::numeric_limits<int64_t>::max();
    if (product < -kInt64Limit) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(product);
}

Settlement SettleNiuNiu(int32_t dealerSeatNo, std::span<const SeatHand> hands) {
    Settlement out;
    const SeatHand* dealer = nullptr;
    for (size_t i = 0; i < hands.size(); ++i) {
        // One hand per seat: a seat given twice would be paid twice.
        for (size_t j = 0; j < i; ++j)
            if (hands[j].seatNo == hands[i].seatNo) return out;
        if (hands[i].seatNo == dealerSeatNo) dealer = &hands[i];
    }
    if (!dealer) return out;
    const HandScore dealerScore = ScoreHand(*dealer);
    int64_t dealerNet = 0;
    out.seats.reserve(hands.size());
    for (const SeatHand& hand : hands) {
        SeatResult r;
        r.seatNo = hand.seatNo;
        if (hand.seatNo != dealerSeatNo) {
            if (hand.stake < 0) return Settlement{};
            const HandScore score = ScoreHand(hand);
            const int32_t c =
                NiuNiuScore::Compare(score.pattern, score.score, dealerScore.pattern, dealerScore.score);
            if (c > 0) {
                r.ratio = NiuNiuScore::GetPayoutRatio(score.pattern);
                r.playerSign = 1;
            } else if (c < 0) {
                r.ratio = NiuNiuScore::GetPayoutRatio(dealerScore.pattern);
                r.playerSign = -1;
            }
            if (r.playerSign != 0) {
                const float product = static_cast<float>(hand.stake) * r.ratio;
                if (!(product < kInt64Limit)) return Settlement{};
                r.netWinAmount = r.playerSign * PayoutAmount(r.ratio, hand.stake);
            }
            r.realBetAmount = hand.stake;
            if (__builtin_sub_overflow(dealerNet, r.netWinAmount, &dealerNet)) return Settlement{};
        }
        out.seats.push_back(r);
    }
    for (SeatResult& r : out.seats)
        if (r.seatNo == dealerSeatNo) r.netWinAmount = dealerNet;
    out.dealerNet = dealerNet;
    out.ok = true;
    return out;
}

void CapLosses(Settlement& settlement, int32_t dealerSeatNo, std::span<const int64_t> chipsAfterBets) {
    if (!settlement.ok) return;
    if (chipsAfterBets.size() != settlement.seats.size()) {
        settlement.ok = false;
        return;
    }
    auto& seats = settlement.seats;
    size_t dealerIndex = seats.size();
    for (size_t i = 0; i < seats.size(); ++i)
        if (seats[i].seatNo == dealerSeatNo) dealerIndex = i;
    if (dealerIndex == seats.size()) {
        settlement.ok = false;
        return;
    }
    const auto chipsOf = [&](size_t i) { return std::max<int64_t>(chipsAfterBets[i], 0); };

    // A loser pays at most what he put on the table and what he still holds. Sums are kept in 128
    // bits: every term fits 64 bits, their total need not.
    __int128 collected = 0, owed = 0;
    for (size_t i = 0; i < seats.size(); ++i) {
        if (i == dealerIndex) continue;
        SeatResult& r = seats[i];
        if (r.netWinAmount < 0) {
            const __int128 most = static_cast<__int128>(std::max<int64_t>(r.realBetAmount, 0)) + chipsOf(i);
            if (-static_cast<__int128>(r.netWinAmount) > most) r.netWinAmount = -static_cast<int64_t>(most);
            collected -= r.netWinAmount;
        } else {
            owed += r.netWinAmount;
        }
    }
    // The dealer pays the winners from his chips and what the losers pay him; short of that, every
    // winner gets the same share of his win (rounded down).
    const __int128 available = collected + chipsOf(dealerIndex);
    if (owed > available) {
        for (size_t i = 0; i < seats.size(); ++i) {
            if (i == dealerIndex || seats[i].netWinAmount <= 0) continue;
            seats[i].netWinAmount =
                static_cast<int64_t>(static_cast<__int128>(seats[i].netWinAmount) * available / owed);
        }
    }
    __int128 others = 0;
    for (size_t i = 0; i < seats.size(); ++i)
        if (i != dealerIndex) others += seats[i].netWinAmount;
    const __int128 dealerNet = -others;
    if (dealerNet > std::numeric_limits<int64_t>::max() || dealerNet < std::numeric_limits<int64_t>::min()) {
        settlement.ok = false;
        return;
    }
    settlement.dealerNet = static_cast<int64_t>(dealerNet);
    seats[dealerIndex].netWinAmount = settlement.dealerNet;
}

WIN_LOSE_LEVEL WinLoseLevel(NiuNiuPattern pattern) {
    switch (pattern) {
        case NIU_PATTERN_ULTIMATE_NIUNIU:
            return WIN_LOSE_LEVEL::BIG;
        case NIU_PATTERN_NIUNIU:
            return WIN_LOSE_LEVEL::MIDDLE;
        default:
            return WIN_LOSE_LEVEL::SMALL;
    }
}

CardList ShuffledDeck(std::span<const uint32_t> draws) {
    CardList deck = CardDeck::BuildDeck(false);
    // Fisher-Yates: place i takes one of the cards from i on, which are the ones not yet placed.
    for (size_t i = 0; i + 1 < deck.size(); ++i) {
        const uint32_t draw = i < draws.size() ? draws[i] : 0;
        const size_t remaining = deck.size() - i;
        std::swap(deck[i], deck[i + draw % remaining]);
    }
    return deck;
}

}  // namespace RoundRules
