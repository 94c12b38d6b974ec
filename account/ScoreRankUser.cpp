/*
 * Compares the 64-bit scores instead of subtracting them, which could overflow.
 */
#include "account/ScoreRankUser.h"

int ScoreRankUser::CompareTo(const ScoreRankUser& other) const {
    if (s > other.s) return -1;
    if (s < other.s) return 1;
    return 0;
}
