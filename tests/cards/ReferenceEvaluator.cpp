// The five-card evaluation written step by step in the order the rules are stated, kept as an oracle
// for the engine's optimised evaluator: both must agree on every field for every hand.

#include "tests/cards/ReferenceEvaluator.h"

#include <initializer_list>

namespace reference {

namespace {

// The reference reads wire values on its own, from the encoding as documented and not from the
// engine's code: a table of the deck's 52 cards and the joker, and the digits of any other value.
// Ranks outside 2..14 read as -1 and suits outside 1..4 as 0 (never counted in a flush); the joker is
// suit 5 with rank 14 (it counts as an ace where only ranks matter).
struct Decoded {
    int8_t rank;
    int8_t suit;
};

constexpr int8_t kNoRank = -1;
constexpr int8_t kNoSuit = 0;
constexpr int8_t kJokerSuit = 5;
constexpr int8_t kJokerRank = 14;
constexpr int32_t kFaceDown = 0;
constexpr int32_t kJoker = 999;

// Suit digits: 1 spades, 2 hearts, 3 diamonds, 4 clubs. Rank digits: 02..10, 11 jack, 12 queen,
// 13 king, 14 ace.
constexpr int8_t kSuits[] = {1, 2, 3, 4};
constexpr int8_t kRanks[] = {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};

struct TableEntry {
    bool card = false;
    Decoded d{kNoRank, kNoSuit};
};

constexpr std::array<TableEntry, 1000> kDeckTable = [] {
    std::array<TableEntry, 1000> t{};
    for (int8_t suit : kSuits)
        for (int8_t rank : kRanks) t[static_cast<size_t>(suit * 100 + rank)] = {true, {rank, suit}};
    t[kJoker] = {true, {kJokerRank, kJokerSuit}};
    return t;
}();

// A value that is no card of the deck, digit by digit: the hundreds (with the value's sign) name
// the suit and the last two digits the rank. Hundreds 0 are a face-down card, hundreds 5 a joker.
struct Digits {
    int64_t hundreds;
    int64_t lastTwo;
};

constexpr Digits DigitsOf(int32_t v) {
    const int64_t magnitude = v < 0 ? -static_cast<int64_t>(v) : static_cast<int64_t>(v);
    const int64_t sign = v < 0 ? -1 : 1;
    return {sign * (magnitude / 100), sign * (magnitude % 100)};
}

Decoded Decode(int32_t v) {
    if (v >= 0 && v < 1000 && kDeckTable[static_cast<size_t>(v)].card)
        return kDeckTable[static_cast<size_t>(v)].d;
    const Digits d = DigitsOf(v);
    if (d.hundreds == 0) return {kNoRank, kNoSuit};
    if (d.hundreds == kJokerSuit) return {kJokerRank, kJokerSuit};
    const bool rankOk = d.lastTwo >= 2 && d.lastTwo <= 14;
    const bool suitOk = d.hundreds >= 1 && d.hundreds <= 4;
    return {rankOk ? static_cast<int8_t>(d.lastTwo) : kNoRank,
            suitOk ? static_cast<int8_t>(d.hundreds) : kNoSuit};
}

// The wire value of the card the value decodes to (the natural order sorts by it): a face-down card
// is 0, every joker 999, anything else keeps its value.
int32_t Canonical(int32_t v) {
    if (v >= 0 && v < 1000 && kDeckTable[static_cast<size_t>(v)].card) return v;
    const int64_t hundreds = DigitsOf(v).hundreds;
    if (hundreds == 0) return kFaceDown;
    if (hundreds == kJokerSuit) return kJoker;
    return v;
}

struct Hand {
    int n = 0;
    int8_t rank[5];
    int8_t suit[5];
    bool joker[5];
    // positions by rank ascending (RankOnlyComparer ascending: within a rank clubs first, spades
    // last, the joker after the natural cards; ties keep their given order)
    int8_t w[5];
    // rank counts: count descending, then rank descending
    int ecount = 0;
    int8_t erank[5];
    int8_t ecnt[5];
};

void Prepare(std::span<const int32_t> values, Hand& h) {
    h.n = static_cast<int>(values.size());
    uint16_t keys[5] = {};
    for (int i = 0; i < h.n; ++i) {
        Decoded d = Decode(values[static_cast<size_t>(i)]);
        h.rank[i] = d.rank;
        h.suit[i] = d.suit;
        h.joker[i] = d.suit == kJokerSuit;
        int sub = h.joker[i] ? 7 : 4 - d.suit;
        keys[i] = static_cast<uint16_t>((((d.rank + 1) << 3 | sub) << 3) | i);
    }
    for (int i = 1; i < h.n; ++i) {
        uint16_t k = keys[i];
        int j = i - 1;
        while (j >= 0 && keys[j] > k) {
            keys[j + 1] = keys[j];
            --j;
        }
        keys[j + 1] = k;
    }
    for (int i = 0; i < h.n; ++i) h.w[i] = static_cast<int8_t>(keys[i] & 7);

    h.ecount = 0;
    for (int k = h.n - 1; k >= 0; --k) {
        int8_t r = h.rank[h.w[k]];
        if (h.ecount && h.erank[h.ecount - 1] == r) {
            ++h.ecnt[h.ecount - 1];
        } else {
            h.erank[h.ecount] = r;
            h.ecnt[h.ecount] = 1;
            ++h.ecount;
        }
    }
    // stable: equal counts keep rank descending
    for (int i = 1; i < h.ecount; ++i) {
        int8_t r = h.erank[i], c = h.ecnt[i];
        int j = i - 1;
        while (j >= 0 && h.ecnt[j] < c) {
            h.erank[j + 1] = h.erank[j];
            h.ecnt[j + 1] = h.ecnt[j];
            --j;
        }
        h.erank[j + 1] = r;
        h.ecnt[j + 1] = c;
    }
}

// The count of rank-count entry i, or -1 when the hand has no such entry (the tests that ask for it
// then fail quietly).
inline int CountAt(const Hand& h, int i) {
    return i < h.ecount ? h.ecnt[i] : -1;
}

inline int8_t LastOfRank(const Hand& h, int8_t r) {
    for (int k = h.n - 1; k >= 0; --k) {
        if (h.rank[h.w[k]] == r) return h.w[k];
    }
    return -1;
}

// Natural cards of the matching ranks get their own rank as sort rank; jokers keep theirs.
template <class Pred>
void Mark(const Hand& h, RefEval& out, Pred pred) {
    for (int i = 0; i < h.n; ++i) {
        if (!h.joker[i] && pred(h.rank[i])) out.SortRanks[i] = h.rank[i];
    }
}

// Kickers: the cards of the matching ranks, highest first.
template <class Pred>
void Kickers(const Hand& h, RefEval& out, Pred pred) {
    out.KickerCount = 0;
    for (int k = h.n - 1; k >= 0; --k) {
        int8_t i = h.w[k];
        if (pred(h.rank[i])) {
            out.Kickers[out.KickerCount] = i;
            out.KickerRanks[out.KickerCount] = h.rank[i];
            ++out.KickerCount;
        }
    }
}

bool FlushTest(const Hand& h, bool allowJoker) {
    if (h.n != 5) return false;
    int counted = 0, suit = 0;
    for (int i = 0; i < 5; ++i) {
        if (h.joker[i]) {
            if (!allowJoker) return false;
            ++counted;
        } else if (h.suit[i] != 0) {
            if (suit == 0) {
                suit = h.suit[i];
            } else if (h.suit[i] != suit) {
                return false;
            }
            ++counted;
        }
    }
    return counted == 5;
}

// First card of the natural order (highest wire value, the joker first; ties keep the given order).
int8_t NaturalFirst(std::span<const int32_t> values) {
    int8_t best = 0;
    int32_t bestValue = Canonical(values[0]);
    for (size_t i = 1; i < values.size(); ++i) {
        int32_t v = Canonical(values[i]);
        if (v > bestValue) {
            bestValue = v;
            best = static_cast<int8_t>(i);
        }
    }
    return best;
}

bool RanksAre(const Hand& h, const int8_t* idx, int count, std::initializer_list<int8_t> ranks) {
    if (static_cast<size_t>(count) != ranks.size()) return false;
    int k = 0;
    for (int8_t r : ranks) {
        if (h.rank[idx[k++]] != r) return false;
    }
    return true;
}

// The straight test on five cards. sortRanks holds the cards' sort ranks and receives those the ace
// (played low) and the jokers take.
bool StraightTest(const Hand& h, std::array<int8_t, 5>& sortRanks, int8_t& dominant, int32_t& order) {
    if (h.n != 5) return false;
    if (RanksAre(h, h.w, 5, {2, 3, 4, 5, 14})) {
        dominant = h.w[3];
        order = CardPattern::WHEEL_STRAIGHT_ORDER;
        sortRanks[h.w[4]] = CR_DUMMY_ONE;
        return true;
    }
    if (RanksAre(h, h.w, 5, {10, 11, 12, 13, 14})) {
        dominant = h.w[4];
        order = CardPattern::MAX_STRAIGHT_ORDER;
        return true;
    }
    int8_t nat[5], jok[5];
    int nn = 0, nj = 0;
    for (int k = 0; k < 5; ++k) {
        int8_t i = h.w[k];
        if (h.joker[i]) {
            jok[nj++] = i;
        } else {
            nat[nn++] = i;
        }
    }
    if (nj >= 1 && RanksAre(h, nat, nn, {3, 4, 5, 14})) {
        // the wheel with the joker as the two
        dominant = nat[2];
        order = CardPattern::WHEEL_STRAIGHT_ORDER;
        sortRanks[nat[3]] = CR_DUMMY_ONE;
        sortRanks[jok[0]] = CR_TWO;
        return true;
    }
    auto fail = [&] {
        for (int k = 0; k < nj; ++k) sortRanks[jok[k]] = CR_NONE;
        return false;
    };
    if (nn == 0) return fail();
    int used = 0;
    for (int k = 1; k < nn; ++k) {
        int lower = h.rank[nat[k - 1]];
        int d = h.rank[nat[k]] - lower;
        if (d == 0) return fail();
        if (d > 1) {
            int need = d - 1;
            if (need > nj - used) return fail();
            for (int t = 0; t < need; ++t) sortRanks[jok[used + t]] = static_cast<int8_t>(lower + 1 + t);
            used += need;
        }
    }
    int8_t top = nat[nn - 1];
    int topRank = h.rank[top];
    int lowest = h.rank[nat[0]];
    while (used < nj) {
        int8_t j = jok[used++];
        if (topRank == CR_ACE) {
            // the ace stays on top; the joker goes below the lowest card
            sortRanks[j] = static_cast<int8_t>(--lowest);
        } else {
            sortRanks[j] = static_cast<int8_t>(++topRank);
            top = j;
        }
    }
    dominant = top;
    order = topRank == CR_ACE ? CardPattern::MAX_STRAIGHT_ORDER : topRank;
    return true;
}

}  // namespace

void ReferenceEvaluate(std::span<const int32_t> values, RefEval& out) {
    out = RefEval{};
    if (values.size() != 2 && values.size() != 5) return;
    out.Count = static_cast<int8_t>(values.size());
    out.Valid = true;
    Hand h;
    Prepare(values, h);
    const int8_t topRank = h.erank[0];
    const int topCount = h.ecnt[0];

    if (topCount == 5) {
        out.Pattern = CARD_PATTERN_FIVE_OF_A_KIND;
        out.Dominant = h.w[4];
        out.PatternOrder = h.rank[h.w[4]];
        return;
    }

    bool flush = FlushTest(h, true);
    bool straight = false;
    if (flush) {
        out.FlushSorted = true;
        out.Pattern = CARD_PATTERN_FLUSH;
        out.Dominant = NaturalFirst(values);
        out.PatternOrder = h.rank[out.Dominant];
        int8_t dom;
        int32_t order;
        if (StraightTest(h, out.SortRanks, dom, order)) {
            out.Pattern = order == CardPattern::MAX_STRAIGHT_ORDER ? CARD_PATTERN_ROYAL_FLUSH
                                                                   : CARD_PATTERN_STRAIGHT_FLUSH;
            out.Dominant = dom;
            out.PatternOrder = order;
            return;
        }
    } else {
        int8_t dom;
        int32_t order;
        if (StraightTest(h, out.SortRanks, dom, order)) {
            straight = true;
            out.Pattern = CARD_PATTERN_STRAIGHT;
            out.Dominant = dom;
            out.PatternOrder = order;
            Mark(h, out, [](int8_t) { return true; });
        }
    }

    if (topCount == 4) {
        out.Pattern = CARD_PATTERN_FOUR_OF_A_KIND;
        out.PatternOrder = topRank;
        out.SecondOrder = h.erank[1];
        out.Dominant = LastOfRank(h, topRank);
        Mark(h, out, [&](int8_t r) { return r == topRank; });
        return;
    }
    if (topCount == 3 && CountAt(h, 1) == 2) {
        out.Pattern = CARD_PATTERN_FULL_HOUSE;
        out.PatternOrder = topRank;
        out.SecondOrder = h.erank[1];
        out.Dominant = LastOfRank(h, topRank);
        Mark(h, out, [](int8_t) { return true; });
        return;
    }
    if (straight) return;
    if (flush) {
        Kickers(h, out, [](int8_t) { return true; });
        return;
    }
    if (topCount == 3 && CountAt(h, 1) >= 0 && CountAt(h, 1) < 2 && CountAt(h, 2) >= 0 && CountAt(h, 2) < 2) {
        out.Pattern = CARD_PATTERN_THREE_OF_A_KIND;
        out.PatternOrder = topRank;
        out.Dominant = LastOfRank(h, topRank);
        Mark(h, out, [&](int8_t r) { return r == topRank; });
        Kickers(h, out, [&](int8_t r) { return r != topRank; });
        return;
    }
    if (topCount == 2 && CountAt(h, 1) == 2 && CountAt(h, 2) >= 0 && CountAt(h, 2) < 2) {
        const int8_t low = h.erank[1];
        out.Pattern = CARD_PATTERN_TWO_PAIR;
        out.PatternOrder = topRank;
        out.SecondOrder = low;
        out.Dominant = LastOfRank(h, topRank);
        Mark(h, out, [&](int8_t r) { return r == topRank || r == low; });
        Kickers(h, out, [&](int8_t r) { return r != topRank && r != low; });
        return;
    }
    if (topCount == 2 &&
        (h.n < 4 || (CountAt(h, 1) >= 0 && CountAt(h, 1) < 2 && CountAt(h, 2) >= 0 && CountAt(h, 2) < 2))) {
        out.Pattern = CARD_PATTERN_ONE_PAIR;
        out.PatternOrder = topRank;
        out.Dominant = LastOfRank(h, topRank);
        Mark(h, out, [&](int8_t r) { return r == topRank; });
        Kickers(h, out, [&](int8_t r) { return r != topRank; });
        return;
    }
    out.Pattern = CARD_PATTERN_HIGH_CARD;
    out.Dominant = h.w[h.n - 1];
    out.PatternOrder = h.rank[out.Dominant];
    Kickers(h, out, [](int8_t) { return true; });
}

}  // namespace reference
