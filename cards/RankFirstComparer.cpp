/*
 * Orders cards by SortRank, then Rank, joker and Suit, and offers that order as a less-than on
 * card pointers.
 */
#include "cards/RankFirstComparer.h"

int32_t RankFirstComparer::Compare(const Card& a, const Card& b) const {
    if (a.SortRank != b.SortRank) {
        // CR_NONE goes first whatever its numeric value.
        if (a.SortRank == CR_NONE) return -1;
        if (b.SortRank == CR_NONE) return 1;
        return a.SortRank < b.SortRank ? -1 : 1;
    }
    if (a.Rank != b.Rank) return a.Rank < b.Rank ? -1 : 1;
    if (a.IsJoker() != b.IsJoker()) return a.IsJoker() ? 1 : -1;
    // Suit runs the other way: the higher one sorts first.
    if (a.Suit != b.Suit) return a.Suit > b.Suit ? -1 : 1;
    return 0;
}

bool RankFirstComparer::operator()(const CardPtr& a, const CardPtr& b) const {
    // Null pointers compare as a default card.
    static const Card kBack;
    return Compare(a ? *a : kBack, b ? *b : kBack) < 0;
}
