#include "cards/NiuNiuScore.h"

#include <algorithm>
#include <exception>

#include "cards/CardUtils.h"
#include "cards/CardsHost.h"
#include "cards/RankOnlyComparer.h"

namespace {

constexpr uint8_t kValueMask = 0x0F;

// the card's value mod 10 (all the rule ever looks at), with the face flag
constexpr uint8_t CodeOfRank(int32_t rank) {
    if (rank >= CR_TWO && rank <= 9) return static_cast<uint8_t>(rank);
    if (rank == CR_TEN) return 0;
    if (rank >= CR_JACK && rank <= CR_KING) return NiuNiuScore::FACE_FLAG;
    if (rank == CR_ACE) return 1;
    return 0;
}

// Same reading as decoding the value into a card: 0 and suit 0 are face down, suit 5 is the joker.
constexpr uint8_t CodeOfValue(int32_t v) {
    if (v == 0) return 0;
    if (v == Card::JOKER_VALUE) return 1;
    int32_t suit = v / 100;
    if (suit == CS_BACK) return 0;
    if (suit == CS_JOKER) return 1;
    return CodeOfRank(v % 100);
}

constexpr std::array<uint8_t, 1000> kCodeTable = [] {
    std::array<uint8_t, 1000> t{};
    for (int32_t v = 0; v < 1000; ++v) t[static_cast<size_t>(v)] = CodeOfValue(v);
    return t;
}();

// (pattern, score) as one ordered key: pattern first, the point only within small and big points.
constexpr int32_t Key(NiuNiuPattern p, int32_t score) {
    return p * 16 + ((p == NIU_PATTERN_SMALLPOINT || p == NIU_PATTERN_BIGPOINT) ? score : 0);
}

void EvalCodes(int32_t threeSum, int32_t twoSum, bool allFace, NiuNiuPattern& pattern, int32_t& score) {
    if (allFace) {
        pattern = NIU_PATTERN_ULTIMATE_NIUNIU;
        score = 100;
    } else if (threeSum % 10 != 0) {
        pattern = NIU_PATTERN_HIGHCARD;
        score = 0;
    } else {
        int32_t p = twoSum % 10;
        if (p == 0) {
            pattern = NIU_PATTERN_NIUNIU;
            score = 10;
        } else {
            pattern = p >= 7 ? NIU_PATTERN_BIGPOINT : NIU_PATTERN_SMALLPOINT;
            score = p;
        }
    }
}

void SortByRank(CardList& cards) {
    std::stable_sort(cards.begin(), cards.end(), RankOnlyComparer(true));
}

}  // namespace

uint8_t NiuNiuScore::CardCode(int32_t wireValue) {
    if (wireValue >= 0 && wireValue < 1000) return kCodeTable[static_cast<size_t>(wireValue)];
    return CodeOfValue(wireValue);
}

uint8_t NiuNiuScore::CardCode(const Card& card) {
    if (card.IsBack()) return 0;
    if (card.IsJoker()) return 1;
    return CodeOfRank(card.Rank);
}

int32_t NiuNiuScore::GetCardValue(int32_t rank) {
    if (rank >= CR_TWO && rank <= CR_TEN) return rank;
    if (rank >= CR_JACK && rank <= CR_KING) return 10;
    return rank == CR_ACE ? 1 : 0;
}

// Every split with niu has the same point: its two cards sum to the hand's total mod 10, because its
// three cards sum to a multiple of ten. So all niu splits score alike and beat every split without
// niu, and the best split, the last enumerated among equals, is the last pair (i, j) whose two cards
// sum to the total mod 10; without one every split is a high card and the last pair stands.
//
// The ten pair sums are taken at once, one 6-bit lane per pair of a 64-bit word, in the order
// (0,1), (0,2), (0,3), (0,4), (1,2), (1,3), (1,4), (2,3), (2,4), (3,4).
namespace {

constexpr uint64_t Lane(int k) {
    return uint64_t{1} << (6 * k);
}
// the lanes each card takes part in
constexpr uint64_t kCard[5] = {
    Lane(0) | Lane(1) | Lane(2) | Lane(3), Lane(0) | Lane(4) | Lane(5) | Lane(6),
    Lane(1) | Lane(4) | Lane(7) | Lane(8), Lane(2) | Lane(5) | Lane(7) | Lane(9),
    Lane(3) | Lane(6) | Lane(8) | Lane(9),
};
constexpr int8_t kPairA[10] = {0, 0, 0, 0, 1, 1, 1, 2, 2, 3};
constexpr int8_t kPairB[10] = {1, 2, 3, 4, 2, 3, 4, 3, 4, 4};
constexpr uint64_t kLanes =
    Lane(0) | Lane(1) | Lane(2) | Lane(3) | Lane(4) | Lane(5) | Lane(6) | Lane(7) | Lane(8) | Lane(9);
constexpr uint64_t kLow5 = kLanes * 31;
constexpr uint64_t kHigh = kLanes * 32;

constexpr NiuNiuPattern kPatternOfPoint[10] = {
    NIU_PATTERN_NIUNIU,     NIU_PATTERN_SMALLPOINT, NIU_PATTERN_SMALLPOINT, NIU_PATTERN_SMALLPOINT,
    NIU_PATTERN_SMALLPOINT, NIU_PATTERN_SMALLPOINT, NIU_PATTERN_SMALLPOINT, NIU_PATTERN_BIGPOINT,
    NIU_PATTERN_BIGPOINT,   NIU_PATTERN_BIGPOINT};
constexpr int8_t kScoreOfPoint[10] = {10, 1, 2, 3, 4, 5, 6, 7, 8, 9};

}  // namespace

namespace {

inline NiuNiuSplit Best(const std::array<uint8_t, 5>& codes) {
    constexpr uint8_t FACE_FLAG = NiuNiuScore::FACE_FLAG;
    const uint32_t a0 = codes[0] & kValueMask, a1 = codes[1] & kValueMask, a2 = codes[2] & kValueMask,
                   a3 = codes[3] & kValueMask, a4 = codes[4] & kValueMask;
    const uint32_t point = (a0 + a1 + a2 + a3 + a4) % 10;
    // lane k: the sum mod 10 of pair k's two cards, as 0 to 18
    const uint64_t sums = a0 * kCard[0] + a1 * kCard[1] + a2 * kCard[2] + a3 * kCard[3] + a4 * kCard[4];
    // a lane matches when it equals the point or the point + 10; (x & 31) + 31 carries into bit 5 of
    // its lane exactly when x is not 0
    const uint64_t x1 = sums ^ (point * kLanes), x2 = sums ^ ((point + 10) * kLanes);
    const uint64_t niu = ~(((x1 & kLow5) + kLow5) & ((x2 & kLow5) + kLow5)) & kHigh;
    const bool allFace = (codes[0] & codes[1] & codes[2] & codes[3] & codes[4] & FACE_FLAG) != 0;
    // the last niu pair, or the last pair of all, (3,4), when every split scores alike
    const uint64_t pick = (allFace || niu == 0) ? (uint64_t{1} << (6 * 9 + 5)) : niu;
    const int k = (63 - __builtin_clzll(pick)) / 6;
    NiuNiuSplit best;
    best.TwoA = kPairA[k];
    best.TwoB = kPairB[k];
    best.Pattern =
        allFace ? NIU_PATTERN_ULTIMATE_NIUNIU : (niu ? kPatternOfPoint[point] : NIU_PATTERN_HIGHCARD);
    best.Score = allFace ? 100 : (niu ? kScoreOfPoint[point] : 0);
    return best;
}

}  // namespace

NiuNiuSplit NiuNiuScore::BestSplitOfCodes(const std::array<uint8_t, 5>& codes) {
    return Best(codes);
}

NiuNiuSplit NiuNiuScore::BestSplit(const std::array<int32_t, 5>& values) {
    std::array<uint8_t, 5> codes;
    for (int i = 0; i < 5; ++i) codes[i] = CardCode(values[i]);
    return Best(codes);
}

NiuNiuScore::NiuNiuScore(const CardList& cards) {
    SetCards(cards);
}

NiuNiuScore::NiuNiuScore(const CardList& threeCards, const CardList& twoCards) {
    const CardList* three = &threeCards;
    const CardList* two = &twoCards;
    if (three->size() == 2 && two->size() == 3) std::swap(three, two);
    if (three->size() != 3 || two->size() != 2) return;
    m_Cards = *three;
    m_Cards.insert(m_Cards.end(), two->begin(), two->end());
    m_ThreeCards = *three;
    m_TwoCards = *two;
    m_Score = EvalScore(m_ThreeCards, m_TwoCards, m_Pattern);
    SortByRank(m_ThreeCards);
    SortByRank(m_TwoCards);
}

void NiuNiuScore::Clear() {
    m_ThreeCards.clear();
    m_TwoCards.clear();
    m_Pattern = NIU_PATTERN_NONE;
    m_Score = 0;
}

void NiuNiuScore::SetCards(const CardList& cards) {
    m_Cards = cards;
    MakeBestHand();
}

void NiuNiuScore::MakeBestHand() {
    // No cards give no candidate split: the score is left as it was.
    if (m_Cards.empty()) return;
    // Any other count but five has no split to score: it reads as none.
    Clear();
    if (m_Cards.size() != 5) return;
    std::array<uint8_t, 5> codes;
    for (size_t i = 0; i < 5; ++i) codes[i] = m_Cards[i] ? CardCode(*m_Cards[i]) : 0;
    NiuNiuSplit best = BestSplitOfCodes(codes);
    for (int8_t i = 0; i < 5; ++i) {
        if (i == best.TwoA || i == best.TwoB) {
            m_TwoCards.push_back(m_Cards[static_cast<size_t>(i)]);
        } else {
            m_ThreeCards.push_back(m_Cards[static_cast<size_t>(i)]);
        }
    }
    m_Pattern = best.Pattern;
    m_Score = best.Score;
    SortByRank(m_ThreeCards);
    SortByRank(m_TwoCards);
}

int32_t NiuNiuScore::EvalScore(const CardList& threeCards, const CardList& twoCards, NiuNiuPattern& pattern) {
    pattern = NIU_PATTERN_NONE;
    if (threeCards.size() != 3 || twoCards.size() != 2) return 0;
    int32_t threeSum = 0, twoSum = 0;
    uint8_t face = FACE_FLAG;
    for (const auto& c : threeCards) {
        uint8_t code = c ? CardCode(*c) : 0;
        threeSum += code & kValueMask;
        face &= code;
    }
    for (const auto& c : twoCards) {
        uint8_t code = c ? CardCode(*c) : 0;
        twoSum += code & kValueMask;
        face &= code;
    }
    int32_t score = 0;
    EvalCodes(threeSum, twoSum, face != 0, pattern, score);
    return score;
}

int32_t NiuNiuScore::Compare(NiuNiuPattern patternA, int32_t scoreA, NiuNiuPattern patternB, int32_t scoreB) {
    int32_t a = Key(patternA, scoreA), b = Key(patternB, scoreB);
    return a > b ? 1 : (a < b ? -1 : 0);
}

int32_t NiuNiuScore::CompareTo(const NiuNiuScore& other) const {
    return Compare(m_Pattern, m_Score, other.m_Pattern, other.m_Score);
}

void NiuNiuScore::DecideResult(const NiuNiuScore& dealer) {
    int32_t c = CompareTo(dealer);
    m_GameResult =
        c > 0 ? NN_GAME_RESULT_PLAYER_WIN : (c < 0 ? NN_GAME_RESULT_DEALER_WIN : NN_GAME_RESULT_TIE);
}

std::vector<int32_t> NiuNiuScore::GetTwoCardIndexes() const {
    std::vector<int32_t> out;
    for (const auto& c : m_TwoCards) {
        int32_t i = CardUtils::FindCard(m_Cards, c);
        if (i >= 0) out.push_back(i);
    }
    return out;
}

float NiuNiuScore::GetPayoutRatio(NiuNiuPattern pattern) {
    switch (pattern) {
        case NIU_PATTERN_BIGPOINT:
            return 2.0f;
        case NIU_PATTERN_NIUNIU:
            return 3.0f;
        case NIU_PATTERN_ULTIMATE_NIUNIU:
            return 5.0f;
        default:
            return 1.0f;
    }
}

std::string NiuNiuScore::GetPatternString(NiuNiuPattern pattern, int32_t score) {
    switch (pattern) {
        case NIU_PATTERN_SMALLPOINT:
            return CardsHost::Term("SMALL POINT") + " " + std::to_string(score);
        case NIU_PATTERN_BIGPOINT:
            return CardsHost::Term("BIG POINT") + " " + std::to_string(score);
        case NIU_PATTERN_NIUNIU:
            return CardsHost::Term("NIU-NIU");
        case NIU_PATTERN_ULTIMATE_NIUNIU:
            return CardsHost::Term("ULTIMATE NIU-NIU");
        default:
            return CardsHost::Term("HIGH CARD");
    }
}

std::string NiuNiuScore::GetGameResultString(NiuNiuGameResult result) {
    switch (result) {
        case NN_GAME_RESULT_PLAYER_WIN:
            return CardsHost::Term("WON");
        case NN_GAME_RESULT_TIE:
            return CardsHost::Term("TIE");
        case NN_GAME_RESULT_DEALER_WIN:
            return CardsHost::Term("LOST");
        default:
            return {};
    }
}
