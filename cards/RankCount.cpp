/*
 * Gives a rank count its text form and its order, in which two twos precede one ace.
 */
#include "cards/RankCount.h"

std::string RankCount::ToString() const {
    return CardRankName(Rank) + ":" + std::to_string(Count);
}

int32_t RankCount::CompareTo(const RankCount& other) const {
    if (Count != other.Count) return Count > other.Count ? -1 : 1;
    if (Rank != other.Rank) return Rank > other.Rank ? -1 : 1;
    return 0;
}
