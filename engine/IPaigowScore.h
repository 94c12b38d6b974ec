#pragma once
// What the hand view asks of a pai gow set (a five-card back hand and a two-card front hand): the
// games' pai gow rule fills it in. The hand view keeps one per hand and builds it from the split shown.

#include <string>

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
};
