#pragma once
// The NiuNiu hand rule: five cards split into a group of three and a group of two. The split has niu
// when the three cards sum to a multiple of ten; its point is then the two cards' sum mod 10. Hands
// compare by pattern, and by point within small and big points only.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "cards/Card.h"

enum NiuNiuPattern : int32_t {
    NIU_PATTERN_NONE = 0,      // not exactly three plus two cards
    NIU_PATTERN_HIGHCARD = 1,  // no niu
    NIU_PATTERN_SMALLPOINT = 2,
    NIU_PATTERN_BIGPOINT = 3,
    NIU_PATTERN_NIUNIU = 4,
    NIU_PATTERN_ULTIMATE_NIUNIU = 5,  // five jacks, queens or kings
};

// The result of a hand against the dealer, shared by every game's scorer.
enum NiuNiuGameResult : int32_t {
    NN_GAME_RESULT_NONE = 0,
    NN_GAME_RESULT_PLAYER_WIN = 1,
    NN_GAME_RESULT_TIE = 2,
    NN_GAME_RESULT_DEALER_WIN = 3,
};

// The best split of five cards, found without allocating: positions of the two-card group (the other
// three form the three-card group).
struct NiuNiuSplit {
    NiuNiuPattern Pattern = NIU_PATTERN_NONE;
    int32_t Score = 0;
    int8_t TwoA = -1;
    int8_t TwoB = -1;
};

class NiuNiuScore {
public:
    NiuNiuScore() = default;
    // Finds and applies the best split of the cards (pattern none unless there are five).
    explicit NiuNiuScore(const CardList& cards);
    // Scores the given split as it is. A (two, three) pair is taken the other way round; anything but
    // three plus two cards leaves the score empty.
    NiuNiuScore(const CardList& threeCards, const CardList& twoCards);
    virtual ~NiuNiuScore() = default;

    const CardList& Cards() const { return m_Cards; }
    // Sets the hand and applies its best split (MakeBestHand).
    void SetCards(const CardList& cards);
    // Finds the best split of Cards and applies it. With no cards nothing changes; with other than
    // five the score reads as none with empty groups, never as the pattern of an earlier hand.
    void MakeBestHand();
    // Both groups sorted by rank ascending (RankOnlyComparer).
    const CardList& ThreeCards() const { return m_ThreeCards; }
    const CardList& TwoCards() const { return m_TwoCards; }
    NiuNiuPattern Pattern() const { return m_Pattern; }
    // 0 for none and high card, the point 1 to 9, 10 for niuniu, 100 for ultimate niuniu.
    int32_t Score() const { return m_Score; }
    NiuNiuGameResult GameResult() const { return m_GameResult; }
    float PayoutRatio() const { return GetPayoutRatio(m_Pattern); }

    // Positive when this hand is better, negative when worse, 0 when equal.
    virtual int32_t CompareTo(const NiuNiuScore& other) const;
    // This hand against the dealer's.
    void DecideResult(const NiuNiuScore& dealer);

    std::string PatternString() const { return GetPatternString(m_Pattern, m_Score); }
    std::string GameResultString() const { return GetGameResultString(m_GameResult); }
    // Positions in Cards of the two-card group's cards, in the order of TwoCards.
    std::vector<int32_t> GetTwoCardIndexes() const;

    // Scores one split: the pattern through pattern, the score as the result.
    static int32_t EvalScore(const CardList& threeCards, const CardList& twoCards, NiuNiuPattern& pattern);
    static int32_t GetCardValue(int32_t rank);
    static float GetPayoutRatio(NiuNiuPattern pattern);
    static std::string GetPatternString(NiuNiuPattern pattern, int32_t score);
    // The won / tie / lost text; empty for none.
    static std::string GetGameResultString(NiuNiuGameResult result);
    // Orders two (pattern, score) pairs: positive when the first is better.
    static int32_t Compare(NiuNiuPattern patternA, int32_t scoreA, NiuNiuPattern patternB, int32_t scoreB);

    // Allocation-free scoring of five wire values: the best split, and among equally good splits the
    // one enumerated last (two-card positions (0,1), (0,2) ... (3,4)).
    static NiuNiuSplit BestSplit(const std::array<int32_t, 5>& values);
    // The same on per-card codes (CardCode of each card).
    static NiuNiuSplit BestSplitOfCodes(const std::array<uint8_t, 5>& codes);
    // A card's value mod 10 in the low bits, plus FACE_FLAG for a jack, queen or king.
    static constexpr uint8_t FACE_FLAG = 0x10;
    static uint8_t CardCode(int32_t wireValue);
    static uint8_t CardCode(const Card& card);

private:
    void Clear();

    CardList m_Cards;
    CardList m_ThreeCards;
    CardList m_TwoCards;
    NiuNiuPattern m_Pattern = NIU_PATTERN_NONE;
    int32_t m_Score = 0;
    NiuNiuGameResult m_GameResult = NN_GAME_RESULT_NONE;
};
