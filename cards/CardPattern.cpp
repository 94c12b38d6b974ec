#include "cards/CardPattern.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "cards/CardUtils.h"
#include "cards/CardsHost.h"
#include "cards/RankFirstComparer.h"

std::string CardPatternName(int32_t pattern) {
    static const char* const kNames[] = {
        "CARD_PATTERN_NONE",           "CARD_PATTERN_HIGH_CARD",       "CARD_PATTERN_ONE_PAIR",
        "CARD_PATTERN_TWO_PAIR",       "CARD_PATTERN_THREE_OF_A_KIND", "CARD_PATTERN_STRAIGHT",
        "CARD_PATTERN_FLUSH",          "CARD_PATTERN_FULL_HOUSE",      "CARD_PATTERN_FOUR_OF_A_KIND",
        "CARD_PATTERN_STRAIGHT_FLUSH", "CARD_PATTERN_ROYAL_FLUSH",     "CARD_PATTERN_FIVE_OF_A_KIND"};
    if (pattern >= CARD_PATTERN_NONE && pattern <= CARD_PATTERN_FIVE_OF_A_KIND) return kNames[pattern];
    return std::to_string(pattern);
}

namespace {

// What the evaluator reads of a card. Ranks outside 2..14 (face-down cards, values that are no card)
// read as -1 and suits outside 1..4 as 0 (never counted in a flush), so nothing a peer sends can
// index past an array. The joker is suit 5 with rank 14.
struct Decoded {
    int8_t rank;
    int8_t suit;
};

constexpr int8_t kJokerSuit = CS_JOKER;

constexpr Decoded DecodeValue(int32_t v) {
    if (v == 0) return {-1, 0};
    if (v == Card::JOKER_VALUE) return {CR_JOKER, kJokerSuit};
    int32_t s = v / 100, r = v % 100;
    if (s == CS_BACK) return {-1, 0};
    if (s == CS_JOKER) return {CR_JOKER, kJokerSuit};
    return {static_cast<int8_t>(r >= CR_MIN && r <= CR_MAX ? r : -1),
            static_cast<int8_t>(s >= CS_MIN && s <= CS_MAX ? s : 0)};
}

// The wire value the decoded card would encode to (the natural order sorts by it).
inline int32_t Canonical(int32_t v) {
    int32_t s = v / 100;
    if (v == 0 || s == CS_BACK) return 0;
    if (v == Card::JOKER_VALUE || s == CS_JOKER) return Card::JOKER_VALUE;
    return v;
}

// Per card value: its key without the position (rank index (rank + 1: 0 for no rank, 3 to 15) << 6 |
// the order of its suit within a rank << 3, the suit order being 0 for clubs ... 3 for spades, 4 for
// no suit, 7 for the joker), and above it the bit of that suit order. Sorting the keys gives the
// working order of the hand: rank ascending (RankOnlyComparer ascending), jokers last.
constexpr uint32_t kKeyMask = 0x3F8;
constexpr uint32_t kJokerKey = 127u << 3;
constexpr int kSuitBitsShift = 10;
constexpr uint32_t kNoSuitBit = 1u << 4;
constexpr uint32_t kJokerBit = 1u << 7;

// a joker also counts 1 at this bit, so that the entries of a hand add up to its number of jokers
constexpr int kJokerCountShift = 24;

constexpr uint32_t EntryOf(Decoded d) {
    uint32_t sub = d.suit == kJokerSuit ? 7u : static_cast<uint32_t>(4 - d.suit);
    uint32_t joker = d.suit == kJokerSuit ? 1u : 0u;
    return joker << kJokerCountShift | (1u << sub) << kSuitBitsShift |
           static_cast<uint32_t>(d.rank + 1) << 6 | sub << 3;
}

constexpr std::array<uint32_t, 1000> kEntries = [] {
    std::array<uint32_t, 1000> t{};
    for (int32_t v = 0; v < 1000; ++v) t[static_cast<size_t>(v)] = EntryOf(DecodeValue(v));
    return t;
}();

inline uint32_t Entry(int32_t v) {
    if (static_cast<uint32_t>(v) < 1000u) return kEntries[static_cast<size_t>(v)];
    return EntryOf(DecodeValue(v));
}

inline int8_t RankOfValue(int32_t v) {
    return static_cast<int8_t>(((Entry(v) & kKeyMask) >> 6) - 1);
}

inline void CompareExchange(uint32_t& a, uint32_t& b) {
    uint32_t lo = a < b ? a : b;
    uint32_t hi = a < b ? b : a;
    a = lo;
    b = hi;
}

// The keys of a hand, sorted, with the suit orders present as bits (kNoSuitBit: a card without a
// suit, kJokerBit: a joker) and the number of jokers (the last keys).
struct Keys {
    int n = 0;
    uint32_t k[5] = {};
    uint32_t subs = 0;
    int jokers = 0;
};

inline void LoadKeys(std::span<const int32_t> values, Keys& keys) {
    keys.n = static_cast<int>(values.size());
    uint32_t* k = keys.k;
    for (int i = 0; i < keys.n; ++i) {
        uint32_t entry = Entry(values[static_cast<size_t>(i)]);
        keys.subs |= (entry >> kSuitBitsShift) & 0xFFu;
        keys.jokers += (entry & kKeyMask) == kJokerKey;
        k[i] = (entry & kKeyMask) | static_cast<uint32_t>(i);
    }
    for (int i = 1; i < keys.n; ++i) {
        for (int j = i; j > 0 && k[j - 1] > k[j]; --j) std::swap(k[j - 1], k[j]);
    }
}

// The hand as the straight test reads it: working order, ranks in that order, the jokers (last).
struct Hand {
    int n = 0;
    int8_t w[5] = {};
    int8_t sr[5] = {};
    int jokers = 0;
};

inline Hand HandOf(const Keys& keys) {
    Hand h;
    h.n = keys.n;
    h.jokers = keys.jokers;
    for (int p = 0; p < keys.n; ++p) {
        h.w[p] = static_cast<int8_t>(keys.k[p] & 7);
        h.sr[p] = static_cast<int8_t>((keys.k[p] >> 6) - 1);
    }
    return h;
}

// Five cards of one suit; a joker counts when allowed. A card without a suit is never counted, so it
// spoils the flush as surely as another suit does.
inline bool FlushTest(uint32_t subs, bool allowJoker) {
    if (!allowJoker && (subs & kJokerBit)) return false;
    uint32_t suits = subs & 0x0Fu;
    return (subs & kNoSuitBit) == 0 && (suits & (suits - 1)) == 0;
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

bool RanksAre(const int8_t* ranks, int count, std::initializer_list<int8_t> expected) {
    if (static_cast<size_t>(count) != expected.size()) return false;
    int k = 0;
    for (int8_t r : expected) {
        if (ranks[k++] != r) return false;
    }
    return true;
}

// The straight test on five cards. sortRanks (by card position) holds the cards' sort ranks and
// receives those the ace (played low) and the jokers take. The jokers sit at the end of the working
// order.
bool StraightTest(const Hand& h, std::array<int8_t, 5>& sortRanks, int8_t& dominant, int32_t& order) {
    if (h.n != 5) return false;
    if (RanksAre(h.sr, 5, {2, 3, 4, 5, 14})) {
        dominant = h.w[3];
        order = CardPattern::WHEEL_STRAIGHT_ORDER;
        sortRanks[h.w[4]] = CR_DUMMY_ONE;
        return true;
    }
    if (RanksAre(h.sr, 5, {10, 11, 12, 13, 14})) {
        dominant = h.w[4];
        order = CardPattern::MAX_STRAIGHT_ORDER;
        return true;
    }
    const int nn = 5 - h.jokers, nj = h.jokers;
    const int8_t* nat = h.w;  // the natural cards, rank ascending
    const int8_t* jok = h.w + nn;
    if (nj >= 1 && RanksAre(h.sr, nn, {3, 4, 5, 14})) {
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
        int lower = h.sr[k - 1];
        int d = h.sr[k] - lower;
        if (d == 0) return fail();
        if (d > 1) {
            int need = d - 1;
            if (need > nj - used) return fail();
            for (int t = 0; t < need; ++t) sortRanks[jok[used + t]] = static_cast<int8_t>(lower + 1 + t);
            used += need;
        }
    }
    int8_t top = nat[nn - 1];
    int topRank = h.sr[nn - 1];
    int lowest = h.sr[0];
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

// The runs of equal ranks of a sorted five-card hand, for each pattern of equal neighbours (bit k:
// working positions k and k + 1 hold one rank), ordered as the rank counts are: count descending,
// then rank descending.
struct Runs {
    int8_t count = 0;
    int8_t start[5] = {};
    int8_t len[5] = {};
};

constexpr std::array<Runs, 16> kRuns = [] {
    std::array<Runs, 16> t{};
    for (int e = 0; e < 16; ++e) {
        Runs r;
        int s = 0;
        for (int p = 0; p < 5; ++p) {
            if (p == 4 || !((e >> p) & 1)) {
                r.start[r.count] = static_cast<int8_t>(s);
                r.len[r.count] = static_cast<int8_t>(p - s + 1);
                ++r.count;
                s = p + 1;
            }
        }
        // longer runs first, then the later (higher) run first
        for (int i = 1; i < r.count; ++i) {
            for (int j = i; j > 0; --j) {
                bool before =
                    r.len[j] > r.len[j - 1] || (r.len[j] == r.len[j - 1] && r.start[j] > r.start[j - 1]);
                if (!before) break;
                int8_t ts = r.start[j], tl = r.len[j];
                r.start[j] = r.start[j - 1];
                r.len[j] = r.len[j - 1];
                r.start[j - 1] = ts;
                r.len[j - 1] = tl;
            }
        }
        t[static_cast<size_t>(e)] = r;
    }
    return t;
}();

// What the rank counts alone make of a five-card hand, for each pattern of equal neighbours in the
// working order: the pattern, and the working positions of its orders, its dominant card, its marked
// cards and its kickers. Flushes and straights are looked at separately.
struct Shape {
    CARD_PATTERN pattern = CARD_PATTERN_HIGH_CARD;
    int8_t orderPos = 4;
    int8_t secondPos = -1;
    int8_t dominantPos = 4;
    uint8_t marks = 0;
    uint8_t kickers = 0;
};

constexpr std::array<Shape, 16> kShapes = [] {
    std::array<Shape, 16> t{};
    for (size_t e = 0; e < 16; ++e) {
        const Runs& r = kRuns[e];
        // a count entry the hand does not have fails its test quietly
        auto count = [&](int i) { return i < r.count ? r.len[i] : -1; };
        auto below2 = [&](int i) { return count(i) >= 0 && count(i) < 2; };
        auto bits = [&](int i) { return static_cast<uint8_t>(((1u << r.len[i]) - 1) << r.start[i]); };
        // a card of the set: the last of its rank in the working order
        auto last = [&](int i) { return static_cast<int8_t>(r.start[i] + r.len[i] - 1); };
        Shape s;
        if (count(0) == 5) {
            s.pattern = CARD_PATTERN_FIVE_OF_A_KIND;
        } else if (count(0) == 4) {
            s = {CARD_PATTERN_FOUR_OF_A_KIND, r.start[0], r.start[1], last(0), bits(0), 0};
        } else if (count(0) == 3 && count(1) == 2) {
            s = {CARD_PATTERN_FULL_HOUSE, r.start[0], r.start[1], last(0), 31, 0};
        } else if (count(0) == 3 && below2(1) && below2(2)) {
            s = {CARD_PATTERN_THREE_OF_A_KIND,       r.start[0], -1, last(0), bits(0),
                 static_cast<uint8_t>(31 & ~bits(0))};
        } else if (count(0) == 2 && count(1) == 2 && below2(2)) {
            uint8_t pairs = static_cast<uint8_t>(bits(0) | bits(1));
            s = {CARD_PATTERN_TWO_PAIR,
                 r.start[0],
                 r.start[1],
                 last(0),
                 pairs,
                 static_cast<uint8_t>(31 & ~pairs)};
        } else if (count(0) == 2 && below2(1) && below2(2)) {
            s = {
                CARD_PATTERN_ONE_PAIR, r.start[0], -1, last(0), bits(0), static_cast<uint8_t>(31 & ~bits(0))};
        } else {
            s.kickers = 31;
        }
        t[e] = s;
    }
    return t;
}();

// Natural cards (all but the last `jokers` working positions) among the given positions take their
// own rank as sort rank; jokers keep theirs.
inline void Mark(CardPatternEval& out, uint32_t positions, int jokers) {
    out.MarkMask = static_cast<uint8_t>(out.MarkMask | (positions & ((1u << (out.Count - jokers)) - 1)));
}

inline void ApplyShape(const Shape& s, int jokers, CardPatternEval& out) {
    out.Pattern = s.pattern;
    out.PatternOrder = out.WorkRank(s.orderPos);
    out.SecondOrder = s.secondPos >= 0 ? out.WorkRank(s.secondPos) : 0;
    out.Dominant = out.Work(s.dominantPos);
    out.KickerMask = s.kickers;
    Mark(out, s.marks, jokers);
}

inline void StoreKeys(const Keys& keys, CardPatternEval& out) {
    out.Count = static_cast<int8_t>(keys.n);
    out.Valid = true;
    for (int p = 0; p < keys.n; ++p) out.Keys[static_cast<size_t>(p)] = static_cast<uint16_t>(keys.k[p]);
}

void EvaluateTwo(std::span<const int32_t> values, CardPatternEval& out) {
    Keys keys;
    LoadKeys(values, keys);
    StoreKeys(keys, out);
    if (out.WorkRank(0) == out.WorkRank(1)) {
        out.Pattern = CARD_PATTERN_ONE_PAIR;
        Mark(out, 3u, keys.jokers);
    } else {
        out.Pattern = CARD_PATTERN_HIGH_CARD;
        out.KickerMask = 3u;
    }
    out.PatternOrder = out.WorkRank(1);
    out.Dominant = out.Work(1);
}

// The flushes, straights and the hands that might be one, in the order the rules are stated: a
// straight flush stands; four of a kind and a full house beat a plain flush; then the straight, then
// the flush.
void EvaluateRare(std::span<const int32_t> values, const Keys& keys, const Shape& shape, bool flush,
                  bool maybeStraight, CardPatternEval& out) {
    const Hand h = HandOf(keys);
    bool straight = false;
    int8_t dom = -1;
    int32_t order = 0;
    auto straightTest = [&] {
        // the test marks by card position
        std::array<int8_t, 5> byCard{-1, -1, -1, -1, -1};
        bool ok = StraightTest(h, byCard, dom, order);
        for (int p = 0; p < 5; ++p)
            out.OtherSortRanks[static_cast<size_t>(p)] = byCard[static_cast<size_t>(h.w[p])];
        return ok;
    };
    if (flush) {
        out.FlushSorted = true;
        out.Pattern = CARD_PATTERN_FLUSH;
        out.Dominant = NaturalFirst(values);
        out.PatternOrder = RankOfValue(values[static_cast<size_t>(out.Dominant)]);
        if (maybeStraight && straightTest()) {
            out.Pattern = order == CardPattern::MAX_STRAIGHT_ORDER ? CARD_PATTERN_ROYAL_FLUSH
                                                                   : CARD_PATTERN_STRAIGHT_FLUSH;
            out.Dominant = dom;
            out.PatternOrder = order;
            return;
        }
    } else if (straightTest()) {
        straight = true;
        out.Pattern = CARD_PATTERN_STRAIGHT;
        out.Dominant = dom;
        out.PatternOrder = order;
        Mark(out, 31u, keys.jokers);
    }
    if (shape.pattern == CARD_PATTERN_FOUR_OF_A_KIND || shape.pattern == CARD_PATTERN_FULL_HOUSE) {
        ApplyShape(shape, keys.jokers, out);
        return;
    }
    if (straight) return;
    if (flush) {
        out.KickerMask = 31u;
        return;
    }
    ApplyShape(shape, keys.jokers, out);
}

inline void EvaluateFive(std::span<const int32_t> values, CardPatternEval& out) {
    // all in locals: this is the path every hand takes
    const uint32_t t0 = Entry(values[0]), t1 = Entry(values[1]), t2 = Entry(values[2]), t3 = Entry(values[3]),
                   t4 = Entry(values[4]);
    const uint32_t subs = ((t0 | t1 | t2 | t3 | t4) >> kSuitBitsShift) & 0xFFu;
    uint32_t k0 = t0 & kKeyMask, k1 = (t1 & kKeyMask) | 1, k2 = (t2 & kKeyMask) | 2, k3 = (t3 & kKeyMask) | 3,
             k4 = (t4 & kKeyMask) | 4;
    CompareExchange(k0, k1);
    CompareExchange(k3, k4);
    CompareExchange(k2, k4);
    CompareExchange(k2, k3);
    CompareExchange(k0, k3);
    CompareExchange(k0, k2);
    CompareExchange(k1, k4);
    CompareExchange(k1, k3);
    CompareExchange(k1, k2);
    static_assert(std::endian::native == std::endian::little, "the keys are stored as one word");
    const uint64_t low4 = uint64_t{k0} | uint64_t{k1} << 16 | uint64_t{k2} << 32 | uint64_t{k3} << 48;
    std::memcpy(out.Keys.data(), &low4, sizeof low4);
    out.Keys[4] = static_cast<uint16_t>(k4);
    out.Count = 5;
    out.Valid = true;
    // jokers sort last; the entries' low parts add up to less than 2^21, so nothing carries into the
    // count
    const int jokers = static_cast<int>((t0 + t1 + t2 + t3 + t4) >> kJokerCountShift);
    // equal neighbours: bit p when working positions p and p + 1 hold one rank
    const unsigned e = unsigned((k0 ^ k1) < 64) | unsigned((k1 ^ k2) < 64) << 1 |
                       unsigned((k2 ^ k3) < 64) << 2 | unsigned((k3 ^ k4) < 64) << 3;
    const Shape& shape = kShapes[e];
    if (shape.pattern == CARD_PATTERN_FIVE_OF_A_KIND) {
        out.Pattern = CARD_PATTERN_FIVE_OF_A_KIND;
        out.Dominant = out.Work(4);
        out.PatternOrder = out.WorkRank(4);
        return;
    }
    // a flush: no card without a suit, at most one natural suit (jokers count)
    const bool flush = FlushTest(subs, true);
    // A straight needs distinct natural ranks within a span of five, or an ace on top of cards that
    // all fit below a five (the wheel). Worked out without branches: half of all hands have distinct
    // ranks, so a branch on it would be a coin toss.
    bool maybeStraight;
    if (jokers == 0) {
        const int top = out.WorkRank(4);
        // ints, so that the '|' stays a plain bitwise or
        const int span = top - out.WorkRank(0) <= 4;
        const int wheel = (top == CR_ACE) & (out.WorkRank(3) <= CR_FIVE);
        maybeStraight = (e == 0) & (span | wheel);
    } else if (jokers == 1) {
        const int top = out.WorkRank(3);
        const int span = top - out.WorkRank(0) <= 4;
        const int wheel = (top == CR_ACE) & (out.WorkRank(2) <= CR_FIVE);
        maybeStraight = ((e & 7u) == 0) & (span | wheel);
    } else {
        const int nn = 5 - jokers;
        const int top = out.WorkRank(nn > 0 ? nn - 1 : 0);
        const int belowTop = out.WorkRank(nn > 1 ? nn - 2 : 0);
        const bool distinct = (e & ((1u << (nn > 1 ? nn - 1 : 0)) - 1)) == 0;
        maybeStraight =
            (nn <= 1) |
            (distinct & ((top - out.WorkRank(0) <= 4) | ((top == CR_ACE) & (belowTop <= CR_FIVE))));
    }
    if (flush || maybeStraight) {
        Keys keys;
        keys.n = 5;
        keys.subs = subs;
        keys.jokers = jokers;
        keys.k[0] = k0;
        keys.k[1] = k1;
        keys.k[2] = k2;
        keys.k[3] = k3;
        keys.k[4] = k4;
        EvaluateRare(values, keys, shape, flush, maybeStraight, out);
        return;
    }
    ApplyShape(shape, jokers, out);
}

}  // namespace

CardPatternEval CardPattern::Evaluate(std::span<const int32_t> values) {
    CardPatternEval out;
    Evaluate(values, out);
    return out;
}

void CardPattern::Evaluate(std::span<const int32_t> values, CardPatternEval& out) {
    out = CardPatternEval{};
    if (values.size() == 5) {
        EvaluateFive(values, out);
    } else if (values.size() == 2) {
        EvaluateTwo(values, out);
    }
}

int32_t CardPattern::Compare(const CardPatternEval& a, const CardPatternEval& b, bool withKickers) {
    if (a.Pattern != b.Pattern) return b.Pattern > a.Pattern ? 1 : -1;
    if (a.PatternOrder != b.PatternOrder) return b.PatternOrder > a.PatternOrder ? 1 : -1;
    auto second = [&] {
        return a.SecondOrder == b.SecondOrder ? 0 : (b.SecondOrder > a.SecondOrder ? 1 : -1);
    };
    // position by position over the shorter list of kickers, highest first
    auto kickers = [&] {
        unsigned ma = a.KickerMask, mb = b.KickerMask;
        while (ma && mb) {
            int pa = 31 - __builtin_clz(ma), pb = 31 - __builtin_clz(mb);
            int8_t ra = a.WorkRank(pa), rb = b.WorkRank(pb);
            if (ra != rb) return rb > ra ? 1 : -1;
            ma &= ~(1u << pa);
            mb &= ~(1u << pb);
        }
        return 0;
    };
    switch (a.Pattern) {
        case CARD_PATTERN_HIGH_CARD:
        case CARD_PATTERN_ONE_PAIR:
        case CARD_PATTERN_THREE_OF_A_KIND:
        case CARD_PATTERN_FLUSH:
            return withKickers ? kickers() : 0;
        case CARD_PATTERN_TWO_PAIR: {
            int s = second();
            return (s != 0 || !withKickers) ? s : kickers();
        }
        case CARD_PATTERN_FULL_HOUSE:
        case CARD_PATTERN_FOUR_OF_A_KIND:
            return second();
        default:
            return 0;
    }
}

CardPattern::CardPattern(const CardList& cards, bool makeCopy) {
    if (makeCopy) {
        m_Cards = CardUtils::Copy(cards);
    } else {
        m_Cards = cards;
        for (auto& c : m_Cards) {
            if (!c) c = Card::MakeBack();
        }
        CardUtils::Reset(m_Cards);
    }
    if (m_Cards.size() != 2 && m_Cards.size() != 5) {
        CardsHost::WriteLog("CardPattern: expected two or five cards, got " + std::to_string(m_Cards.size()));
        return;
    }
    std::array<int32_t, 5> values{};
    for (size_t i = 0; i < m_Cards.size(); ++i) values[i] = m_Cards[i]->ServerValue();
    Evaluate(std::span<const int32_t>(values.data(), m_Cards.size()), m_Eval);

    for (int p = 0; p < m_Eval.Count; ++p) {
        m_Cards[static_cast<size_t>(m_Eval.Work(p))]->SortRank =
            static_cast<CardRank>(m_Eval.WorkSortRank(p));
    }
    for (int k = 0; k < m_Eval.KickerCount(); ++k)
        m_RankingCards.push_back(m_Cards[static_cast<size_t>(m_Eval.Kicker(k))]);
    if (m_Eval.Dominant >= 0) m_DominantCard = m_Cards[static_cast<size_t>(m_Eval.Dominant)];
    // the flush test sorts the cards it is given into the natural order
    if (m_Eval.FlushSorted) CardUtils::SortNatural(m_Cards);
}

int32_t CardPattern::CompareTo(const CardPattern& other) const {
    return Compare(m_Eval, other.m_Eval, true);
}

int32_t CardPattern::CompareOrder(const CardPattern& other) const {
    return Compare(m_Eval, other.m_Eval, false);
}

std::string CardPattern::GetPatternName(CARD_PATTERN pattern) {
    static const char* const kTerms[] = {
        "CARD_PATTERN_HIGH_CARD",       "CARD_PATTERN_ONE_PAIR",      "CARD_PATTERN_TWO_PAIR",
        "CARD_PATTERN_THREE_OF_A_KIND", "CARD_PATTERN_STRAIGHT",      "CARD_PATTERN_FLUSH",
        "CARD_PATTERN_FULL_HOUSE",      "CARD_PATTERN_FOUR_OF__KIND", "CARD_PATTERN_STRAIGHT_FLUSH",
        "CARD_PATTERN_ROYAL_FLUSH",     "CARD_PATTERN_FIVE_OF_A_KIND"};
    if (pattern >= CARD_PATTERN_HIGH_CARD && pattern <= CARD_PATTERN_FIVE_OF_A_KIND) {
        return CardsHost::Term(kTerms[pattern - CARD_PATTERN_HIGH_CARD]);
    }
    return {};
}

namespace {

int32_t RankOf(const CardPtr& card) {
    return !card ? CR_NONE : (card->IsJoker() ? CR_JOKER : card->Rank);
}

}  // namespace

std::string CardPattern::PatternFullName() const {
    std::string name = PatternName();
    switch (m_Eval.Pattern) {
        case CARD_PATTERN_HIGH_CARD:
        case CARD_PATTERN_ONE_PAIR:
        case CARD_PATTERN_THREE_OF_A_KIND:
        case CARD_PATTERN_STRAIGHT:
        case CARD_PATTERN_FLUSH:
        case CARD_PATTERN_FOUR_OF_A_KIND:
        case CARD_PATTERN_STRAIGHT_FLUSH:
            return name + " " + Card::GetRankName(RankOf(m_DominantCard));
        case CARD_PATTERN_TWO_PAIR:
        case CARD_PATTERN_FULL_HOUSE:
            return name + " " + Card::GetRankName(RankOf(m_DominantCard)) + "," +
                   Card::GetRankName(m_Eval.SecondOrder);
        default:
            return name;
    }
}

std::string CardPattern::PatternKey() const {
    if (m_Eval.Pattern == CARD_PATTERN_NONE) return {};
    std::string key = CardPatternName(m_Eval.Pattern);
    key += '_';
    key += CardRankName(RankOf(m_DominantCard));
    if (m_Eval.Pattern == CARD_PATTERN_TWO_PAIR || m_Eval.Pattern == CARD_PATTERN_FULL_HOUSE) {
        key += '_';
        key += std::to_string(m_Eval.SecondOrder);
    }
    return key;
}

std::string CardPattern::ToString() const {
    CardList display = m_Cards;
    std::stable_sort(display.begin(), display.end(), RankFirstComparer());
    return CardUtils::AsString(m_Cards) + "--> " + CardPatternName(m_Eval.Pattern) + ":" +
           std::to_string(m_Eval.PatternOrder) + ":" + (m_DominantCard ? m_DominantCard->ToString() : "") +
           " -->" + CardUtils::AsString(display);
}

namespace {

// Wire values of up to five cards; false for any other count.
bool ValuesOf(const CardList& cards, std::array<int32_t, 5>& values) {
    if (cards.empty() || cards.size() > 5) return false;
    for (size_t i = 0; i < cards.size(); ++i) values[i] = Card::ServerValueOf(cards[i]);
    return true;
}

}  // namespace

bool CardPattern::IsFlush(CardList& cards, bool allowJoker, CardPtr& dominant, int32_t& order) {
    dominant = Card::MakeBack();
    order = 0;
    std::array<int32_t, 5> values{};
    if (cards.size() != 5 || !ValuesOf(cards, values)) return false;
    Keys keys;
    LoadKeys(std::span<const int32_t>(values.data(), 5), keys);
    if (!FlushTest(keys.subs, allowJoker)) return false;
    CardUtils::SortNatural(cards);
    dominant = cards[0] ? cards[0] : Card::MakeBack();
    order = RankOf(dominant);
    if (order < CR_MIN || order > CR_MAX) order = CR_NONE;
    return true;
}

bool CardPattern::IsStraight(CardList& cards, CardPtr& dominant, int32_t& order) {
    std::array<int32_t, 5> values{};
    if (cards.size() != 5 || !ValuesOf(cards, values)) return false;
    Keys keys;
    LoadKeys(std::span<const int32_t>(values.data(), 5), keys);
    const Hand h = HandOf(keys);
    // The test writes only the sort ranks the ace played low and the jokers take; it does not read
    // the marks an earlier evaluation left on the cards.
    std::array<int8_t, 5> before{-1, -1, -1, -1, -1};
    std::array<int8_t, 5> sortRanks = before;
    int8_t dom = -1;
    int32_t ord = 0;
    bool ok = StraightTest(h, sortRanks, dom, ord);
    for (size_t i = 0; i < 5; ++i) {
        bool joker = (Entry(values[i]) & kKeyMask) == kJokerKey;
        if (cards[i] && (joker || sortRanks[i] != before[i])) {
            cards[i]->SortRank = static_cast<CardRank>(sortRanks[i]);
        }
    }
    if (ok) {
        dominant = cards[static_cast<size_t>(dom)];
        order = ord;
    }
    return ok;
}

bool CardPattern::IsSequence(const CardList& cards, const std::vector<int32_t>& ranks) {
    if (cards.size() != ranks.size()) return false;
    for (size_t i = 0; i < cards.size(); ++i) {
        if (!cards[i] || cards[i]->Rank != ranks[i]) return false;
    }
    return true;
}
