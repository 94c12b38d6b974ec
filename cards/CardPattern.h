#pragma once
// Five-card (and, for the small hand of pai gow, two-card) poker patterns with one semi-wild joker:
// it counts as an ace, or completes a straight or a flush. The evaluation also marks on each card the
// rank it stands for inside the pattern (Card::SortRank), for the hand display.
//
// Comparison signs: CompareTo is positive when the OTHER hand is better (the opposite of NiuNiuScore).

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "cards/Card.h"

enum CARD_PATTERN : int32_t {
    CARD_PATTERN_NONE = 0,
    CARD_PATTERN_HIGH_CARD = 1,
    CARD_PATTERN_ONE_PAIR = 2,
    CARD_PATTERN_TWO_PAIR = 3,
    CARD_PATTERN_THREE_OF_A_KIND = 4,
    CARD_PATTERN_STRAIGHT = 5,
    CARD_PATTERN_FLUSH = 6,
    CARD_PATTERN_FULL_HOUSE = 7,
    CARD_PATTERN_FOUR_OF_A_KIND = 8,
    CARD_PATTERN_STRAIGHT_FLUSH = 9,
    CARD_PATTERN_ROYAL_FLUSH = 10,
    CARD_PATTERN_FIVE_OF_A_KIND = 11,
};

// "CARD_PATTERN_FLUSH"; the decimal number for a value without a name.
std::string CardPatternName(int32_t pattern);

// The result of one evaluation, by position in the evaluated cards; no allocation.
struct CardPatternEval {
    static constexpr int MAX_CARDS = 5;

    CARD_PATTERN Pattern = CARD_PATTERN_NONE;
    int32_t PatternOrder = 0;
    int32_t SecondOrder = 0;
    int8_t Count = 0;
    // Position of the dominant card; -1 when there is none (an invalid hand).
    int8_t Dominant = -1;
    // Working positions of the kickers (they run from the highest position down), and of the cards
    // whose sort rank is their own rank.
    uint8_t KickerMask = 0;
    uint8_t MarkMask = 0;
    // The working order, one key per card: rank index (rank + 1) << 6 | suit order << 3 | position.
    // It runs by rank ascending; within a rank clubs come first and spades last, the joker after
    // the natural cards.
    std::array<uint16_t, MAX_CARDS> Keys{};
    // Sort ranks that are not the card's own rank (the ace played low, the joker in a straight), by
    // working position; -1 for none.
    std::array<int8_t, MAX_CARDS> OtherSortRanks{-1, -1, -1, -1, -1};
    // The flush test put the cards into the natural order (the list form reorders its cards).
    bool FlushSorted = false;
    // Two or five cards were given; anything else is an error and evaluates to CARD_PATTERN_NONE.
    bool Valid = false;

    // Card position and rank (the joker's is 14; -1 for no rank) at working position p.
    int8_t Work(int p) const { return static_cast<int8_t>(Keys[static_cast<size_t>(p)] & 7); }
    int8_t WorkRank(int p) const { return static_cast<int8_t>((Keys[static_cast<size_t>(p)] >> 6) - 1); }
    // The sort rank the card at working position p ends with (-1 unset).
    int8_t WorkSortRank(int p) const {
        return ((MarkMask >> p) & 1) ? WorkRank(p) : OtherSortRanks[static_cast<size_t>(p)];
    }
    // The sort rank of the card at a position of the evaluated cards.
    int8_t SortRank(int card) const {
        for (int p = 0; p < Count; ++p) {
            if (Work(p) == card) return WorkSortRank(p);
        }
        return -1;
    }
    int KickerCount() const { return __builtin_popcount(KickerMask); }
    // Card position and rank of kicker i, highest first.
    int8_t Kicker(int i) const { return Work(KickerSlot(i)); }
    int8_t KickerRank(int i) const { return WorkRank(KickerSlot(i)); }

private:
    int KickerSlot(int i) const {
        unsigned m = KickerMask;
        for (int k = 0; k < i && m; ++k) m &= ~(1u << (31 - __builtin_clz(m)));
        return m ? 31 - __builtin_clz(m) : 0;
    }
};

class CardPattern {
public:
    static constexpr int32_t MAX_STRAIGHT_ORDER = 99;
    // order of the five-high straight (the wheel): second only to the ace-high one
    static constexpr int32_t WHEEL_STRAIGHT_ORDER = 98;

    // Evaluates at once. With makeCopy the pattern works on copies; otherwise the given cards' sort
    // ranks are cleared and the evaluation's marks land on them. Two or five cards are expected; any
    // other count (an empty hand included) gives CARD_PATTERN_NONE with IsValid() false.
    explicit CardPattern(const CardList& cards, bool makeCopy = false);
    virtual ~CardPattern() = default;

    const CardList& Cards() const { return m_Cards; }
    // The kickers, highest first.
    const CardList& RankingCards() const { return m_RankingCards; }
    CARD_PATTERN Pattern() const { return m_Eval.Pattern; }
    // The card that names the pattern; none for an invalid hand.
    const CardPtr& DominantCard() const { return m_DominantCard; }
    int32_t PatternOrder() const { return m_Eval.PatternOrder; }
    int32_t SecondOrder() const { return m_Eval.SecondOrder; }
    bool IsValid() const { return m_Eval.Valid; }
    const CardPatternEval& Eval() const { return m_Eval; }

    // Positive when other is better, negative when this hand is better, 0 when equal.
    virtual int32_t CompareTo(const CardPattern& other) const;
    // This hand beats other.
    bool Win(const CardPattern& other) const { return CompareTo(other) < 0; }
    // CompareTo without the kickers.
    int32_t CompareOrder(const CardPattern& other) const;

    std::string PatternName() const { return GetPatternName(m_Eval.Pattern); }
    // The name with the ranks that matter ("<name> K", "<name> K,9").
    std::string PatternFullName() const;
    // "<pattern>_<dominant rank>" (with "_<second order>" for two pair and full house); empty for none.
    std::string PatternKey() const;
    // For logs.
    virtual std::string ToString() const;

    static std::string GetPatternName(CARD_PATTERN pattern);

    // Five cards of one suit (a joker counts when allowJoker, and spoils the flush otherwise). On a
    // flush the list is sorted in the natural order and dominant is its first card, order that card's
    // rank; otherwise dominant is a new face-down card and order 0.
    static bool IsFlush(CardList& cards, bool allowJoker, CardPtr& dominant, int32_t& order);
    // Five cards in sequence, the joker filling a gap or an end; writes the sort ranks the ace (played
    // low) and the joker take.
    static bool IsStraight(CardList& cards, CardPtr& dominant, int32_t& order);
    // Exactly as many cards as ranks, each card of the rank at its position.
    static bool IsSequence(const CardList& cards, const std::vector<int32_t>& ranks);

    // The allocation-free evaluation behind the class, on wire values.
    static CardPatternEval Evaluate(std::span<const int32_t> values);
    static void Evaluate(std::span<const int32_t> values, CardPatternEval& out);
    // Positive when b is better (same sign as CompareTo); CompareOrder's rule when withKickers is false.
    static int32_t Compare(const CardPatternEval& a, const CardPatternEval& b, bool withKickers = true);

private:
    CardList m_Cards;
    CardList m_RankingCards;
    CardPtr m_DominantCard;
    CardPatternEval m_Eval;
};
