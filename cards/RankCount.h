#pragma once
// How many cards of one rank a hand holds.

#include <cstdint>
#include <string>

#include "cards/Card.h"

class RankCount {
public:
    RankCount() = default;
    RankCount(CardRank rank, int32_t count) : Rank(rank), Count(count) {}
    virtual ~RankCount() = default;

    // "CR_ACE:2"
    virtual std::string ToString() const;
    // Natural order: higher count first, then higher rank first. Negative when this sorts first.
    virtual int32_t CompareTo(const RankCount& other) const;

    CardRank Rank = CR_NONE;
    int32_t Count = 0;
};
