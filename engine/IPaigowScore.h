#pragma once
// What the hand view asks of a pai gow set (a five-card back hand and a two-card front hand): the
// games' pai gow rule fills it in. The hand view keeps one per hand and builds it from the split shown.

#include <cstdint>
#include <string>
#include <vector>

#include "cards/Card.h"
#include "cards/NiuNiuScore.h"

class IPaigowScore {
public:
    virtual ~IPaigowScore() = default;

    // Rebuilds the set from a five-card back hand and a two-card front hand.
    virtual void BuildHand(const CardList& fiveCards, const CardList& twoCards) = 0;
    // This set against the dealer's; the result is kept on this set.
    virtual void DecideResult(const IPaigowScore& dealer) = 0;
    // NN_GAME_RESULT_NONE until a decision was made.
    virtual NiuNiuGameResult GameResult() const = 0;
    // What the winner's back hand pays per unit of the stake.
    virtual float PayoutRatio() const = 0;
    // The back hand's and the front hand's pattern names; empty for none.
    virtual std::string PatternString() const = 0;
    virtual std::string TwoCardPatternString() const = 0;

    // ---- what the user's set-up panel asks; a score without a rule keeps these answers ----
    // Sets seven cards by the house way (the split the panel suggests).
    virtual void MakeBestHand(const CardList& sevenCards) { (void)sevenCards; }
    // Positions in the seven cards of the house way's front-hand cards; none without a rule.
    virtual std::vector<int32_t> GetTwoCardIndexes() const { return {}; }
    // Whether the set built last may be played (without a rule none may).
    virtual bool IsValid() const { return false; }
    // The front (two-card) and back (five-card) hands of the set built last.
    virtual CardList TwoCards() const { return {}; }
    virtual CardList FiveCards() const { return {}; }
};
