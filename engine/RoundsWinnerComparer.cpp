/*
 * Orders two player records, giving exactly -1, 0 or 1.
 */
#include "engine/RoundsWinnerComparer.h"

#include "rooms/VORN_Player.h"

int32_t RoundsWinnerComparer::Compare(const std::shared_ptr<VORN_Player>& a,
                                      const std::shared_ptr<VORN_Player>& b) {
    // Two missing records compare as equal, which keeps the order consistent for a sort.
    if (!a || !b) return a ? -1 : (b ? 1 : 0);
    if (a->ChipAmount != b->ChipAmount) return a->ChipAmount > b->ChipAmount ? -1 : 1;
    const int c = a->Nickname.compare(b->Nickname);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}
