#pragma once
// The final ranking of a tournament: more table chips first, equal chips by nickname in ascending
// text order.

#include <cstdint>
#include <memory>

class VORN_Player;

class RoundsWinnerComparer {
public:
    // Negative when a ranks before b, positive after, 0 when equal; a missing record ranks last.
    static int32_t Compare(const std::shared_ptr<VORN_Player>& a, const std::shared_ptr<VORN_Player>& b);
};
