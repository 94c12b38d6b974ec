#pragma once
// Orders cards by rank; within a rank the joker after the natural cards, then by suit (ascending:
// clubs first, spades last).

#include <cstdint>

#include "cards/Card.h"

class RankOnlyComparer {
public:
    explicit RankOnlyComparer(bool isAscending = true)
        : IsAscending(isAscending), m_Sign(isAscending ? 1 : -1) {}
    virtual ~RankOnlyComparer() = default;

    // Negative when a sorts before b. Two jokers of one rank are equal, so the order stays a strict
    // weak order even in a shoe of several decks with jokers.
    virtual int32_t Compare(const Card& a, const Card& b) const;
    // For std::sort and friends; an empty entry sorts as a face-down card.
    bool operator()(const CardPtr& a, const CardPtr& b) const;

    bool IsAscending;

private:
    int32_t m_Sign;
};
