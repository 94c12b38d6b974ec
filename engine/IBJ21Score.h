#pragma once
// What the hand view asks of a blackjack score: the games' blackjack rule fills it in. The hand view
// keeps one per hand and refreshes it from the hand's cards before every use.

#include <string>

#include "cards/Card.h"
#include "cards/NiuNiuScore.h"

class IBJ21Score {
public:
    virtual ~IBJ21Score() = default;

    // Replaces the score's cards with a copy of these and evaluates them again.
    virtual void SetCards(const CardList& cards) = 0;
    // This hand against the dealer's; the result is kept on this score.
    virtual void DecideResult(const IBJ21Score& dealer) = 0;
    // NN_GAME_RESULT_NONE until a decision was made.
    virtual NiuNiuGameResult GameResult() const = 0;
    // What a win pays per unit of the stake.
    virtual float PayoutRatio() const = 0;
    // The text shown under the hand; empty for none.
    virtual std::string PatternString() const = 0;
};
