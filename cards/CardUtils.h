#pragma once
// Helpers over card lists. None of them changes its input list unless it says so; an empty entry in a
// list reads as a face-down card.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "cards/Card.h"
#include "cards/RankCount.h"

namespace CardUtils {

using CardMatch = std::function<bool(const Card&)>;

// Index of the first card with card's wire value; -1 when none.
int32_t FindCard(const CardList& cards, const CardPtr& card);
// True when selected and non-selected together are exactly the cards, as a multiset of wire values.
bool EqualTo(const CardList& cards, const CardList& selectedCards, const CardList& nonSelectedCards);
// A copy of cards without, for each target in order, the first remaining card of its wire value.
CardList RemoveCards(const CardList& cards, const CardList& targets);
// New cards with the same suits and ranks (sort ranks unset).
CardList Copy(const CardList& cards);

// The first card of rank 14 (an ace or the joker), or none.
CardPtr FindAce(const CardList& cards);
CardPtr FindJoker(const CardList& cards);

// One entry per distinct rank, count descending then rank descending; the joker counts as an ace.
std::vector<RankCount> BuildRankCount(const CardList& cards);
// Ranks held exactly twice / exactly three times.
int32_t GetPairCount(const CardList& cards);
int32_t GetThreeCount(const CardList& cards);
std::vector<CardRank> GetPairRanks(const CardList& cards);

// Clears every card's sort rank.
void Reset(const CardList& cards);
// The cards that match (a new list, in list order), each given its own rank as sort rank except
// jokers, which keep theirs; sorted with RankFirstComparer when sorting.
CardList MarkSortRank(const CardList& list, const CardMatch& match, bool sorting);
// The same selection with every sort rank cleared, jokers included.
CardList ClearSortRank(const CardList& list, const CardMatch& match, bool sorting);

// Natural order (descending wire value), stable.
void SortNatural(CardList& cards);

// The cards' text forms joined with ","; empty for an empty list.
std::string AsString(const CardList& cards);

}  // namespace CardUtils
