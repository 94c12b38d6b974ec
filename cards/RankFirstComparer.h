#pragma once
// Display order of an evaluated hand: cards outside the marked pattern first (by rank), then the
// pattern's cards in the order of the ranks they stand for (sort rank).

#include <cstdint>

#include "cards/Card.h"

class RankFirstComparer {
public:
    virtual ~RankFirstComparer() = default;

    // Negative when a sorts before b.
    virtual int32_t Compare(const Card& a, const Card& b) const;
    bool operator()(const CardPtr& a, const CardPtr& b) const;
};
