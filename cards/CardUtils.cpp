/*
 * Searches, compares, groups, marks and orders lists of shared card pointers. Matching two cards
 * goes by wire value through Card::ServerValueOf, while the pair and three counts go by rank and
 * build on BuildRankCount. A returned list is a new container, but except for Copy it holds the
 * same card objects as its input, so a sort rank written through one list shows in the other.
 */
#include "cards/CardUtils.h"

#include <algorithm>

#include "cards/RankFirstComparer.h"

namespace CardUtils {

namespace {

// An empty entry yields CR_NONE here, so callers can group it without a null check. Jokers join
// the aces only as far as CR_JOKER and CR_ACE have the same value.
CardRank CountedRank(const CardPtr& c) {
    if (!c) return CR_NONE;
    return c->IsJoker() ? CR_JOKER : c->Rank;
}

}  // namespace

int32_t FindCard(const CardList& cards, const CardPtr& card) {
    int32_t v = Card::ServerValueOf(card);
    for (size_t i = 0; i < cards.size(); ++i) {
        if (Card::ServerValueOf(cards[i]) == v) return static_cast<int32_t>(i);
    }
    return -1;
}

bool EqualTo(const CardList& cards, const CardList& selectedCards, const CardList& nonSelectedCards) {
    if (selectedCards.size() + nonSelectedCards.size() != cards.size()) return false;
    // The flags outlive both take calls, so each position is claimed once. For cards 5,5,9,
    // selected 5 claims index 0 and non-selected 5,9 must claim 1 and 2. With the sizes already
    // equal, success means no card is left over.
    std::vector<bool> used(cards.size(), false);
    auto take = [&](const CardList& part) {
        for (const auto& c : part) {
            int32_t v = Card::ServerValueOf(c);
            bool found = false;
            for (size_t i = 0; i < cards.size(); ++i) {
                if (!used[i] && Card::ServerValueOf(cards[i]) == v) {
                    used[i] = true;
                    found = true;
                    break;
                }
            }
            if (!found) return false;
        }
        return true;
    };
    return take(selectedCards) && take(nonSelectedCards);
}

CardList RemoveCards(const CardList& cards, const CardList& targets) {
    CardList out = cards;
    for (const auto& t : targets) {
        // The search runs on the shrinking copy, so repeated targets remove separate cards: 5,5,9
        // without 5,5 leaves 9. A target that isn't found is skipped.
        int32_t i = FindCard(out, t);
        if (i >= 0) out.erase(out.begin() + i);
    }
    return out;
}

CardList Copy(const CardList& cards) {
    CardList out;
    out.reserve(cards.size());
    for (const auto& c : cards) out.push_back(c ? std::make_shared<Card>(*c) : Card::MakeBack());
    return out;
}

CardPtr FindAce(const CardList& cards) {
    for (const auto& c : cards) {
        if (c && CountedRank(c) == CR_ACE) return c;
    }
    return nullptr;
}

CardPtr FindJoker(const CardList& cards) {
    for (const auto& c : cards) {
        if (c && c->IsJoker()) return c;
    }
    return nullptr;
}

std::vector<RankCount> BuildRankCount(const CardList& cards) {
    std::vector<RankCount> out;
    for (const auto& c : cards) {
        CardRank r = CountedRank(c);
        // A linear search keeps groups in order of first appearance until the sort below.
        // K,9,K,9,9 builds K:2, 9:3 and then sorts to 9:3, K:2.
        auto it = std::find_if(out.begin(), out.end(), [r](const RankCount& rc) { return rc.Rank == r; });
        if (it == out.end()) {
            out.emplace_back(r, 1);
        } else {
            ++it->Count;
        }
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const RankCount& a, const RankCount& b) { return a.CompareTo(b) < 0; });
    return out;
}

int32_t GetPairCount(const CardList& cards) {
    int32_t n = 0;
    // The match is exact: a full house gives one pair here and one three in GetThreeCount, and
    // four of a kind adds to neither.
    for (const auto& rc : BuildRankCount(cards)) n += rc.Count == 2 ? 1 : 0;
    return n;
}

int32_t GetThreeCount(const CardList& cards) {
    int32_t n = 0;
    for (const auto& rc : BuildRankCount(cards)) n += rc.Count == 3 ? 1 : 0;
    return n;
}

std::vector<CardRank> GetPairRanks(const CardList& cards) {
    std::vector<CardRank> out;
    // The ranks inherit BuildRankCount's order, so with two pairs the higher one comes first.
    for (const auto& rc : BuildRankCount(cards)) {
        if (rc.Count == 2) out.push_back(rc.Rank);
    }
    return out;
}

void Reset(const CardList& cards) {
    for (const auto& c : cards) {
        if (c) c->Reset();
    }
}

CardList MarkSortRank(const CardList& list, const CardMatch& match, bool sorting) {
    CardList out;
    for (const auto& c : list) {
        if (c && match(*c)) out.push_back(c);
    }
    // Marks are written before sorting, so the comparer sees the updated cards. Cards that don't
    // match keep whatever sort rank they had.
    for (const auto& c : out) {
        if (!c->IsJoker()) c->SortRank = c->Rank;
    }
    if (sorting) std::stable_sort(out.begin(), out.end(), RankFirstComparer());
    return out;
}

CardList ClearSortRank(const CardList& list, const CardMatch& match, bool sorting) {
    CardList out;
    for (const auto& c : list) {
        if (c && match(*c)) out.push_back(c);
    }
    for (const auto& c : out) c->Reset();
    if (sorting) std::stable_sort(out.begin(), out.end(), RankFirstComparer());
    return out;
}

void SortNatural(CardList& cards) {
    std::stable_sort(cards.begin(), cards.end(), [](const CardPtr& a, const CardPtr& b) {
        // The comparison must stay strict, since std::stable_sort requires equal cards to compare
        // false both ways.
        return Card::ServerValueOf(a) > Card::ServerValueOf(b);
    });
}

std::string AsString(const CardList& cards) {
    std::string out;
    for (size_t i = 0; i < cards.size(); ++i) {
        if (i) out += ",";
        out += cards[i] ? cards[i]->ToString() : Card().ToString();
    }
    return out;
}

}  // namespace CardUtils
