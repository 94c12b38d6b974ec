/*
 * Compares rank, then joker status, then suit, each key only breaking ties in the one before;
 * m_Sign flips all three, so descending exactly mirrors ascending.
 */
#include "cards/RankOnlyComparer.h"

int32_t RankOnlyComparer::Compare(const Card& a, const Card& b) const {
    if (a.Rank != b.Rank) return (a.Rank < b.Rank ? -1 : 1) * m_Sign;
    if (a.IsJoker() != b.IsJoker()) return (a.IsJoker() ? 1 : -1) * m_Sign;
    if (a.Suit != b.Suit) return (b.Suit < a.Suit ? -1 : 1) * m_Sign;
    return 0;
}

bool RankOnlyComparer::operator()(const CardPtr& a, const CardPtr& b) const {
    static const Card kBack;
    return Compare(a ? *a : kBack, b ? *b : kBack) < 0;
}
