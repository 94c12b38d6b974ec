/*
 * Checks the shoe: how it is built, shuffled, dealt and filled from replicated values. The
 * expected shuffle is computed by separate code from the same seed and compared card by card, so a
 * change to the number or order of random draws shows up. Dealing moves a count through the cards
 * and leaves the cards in place; that count can also be set from outside, so the tests push it
 * past both ends. Log lines are caught through a host that is installed for the length of a test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "cards/CardDeck.h"
#include "cards/CardsHost.h"
#include "tests/cards/CardNotation.h"

namespace {

// A card's value is suit x 100 + rank, with the ace high at 14. The list therefore runs from 102,
// the two of spades, to 414, the ace of clubs, and the joker's 999 comes last.
std::vector<int32_t> OneDeckValues(bool joker) {
    std::vector<int32_t> v;
    for (int s = 1; s <= 4; ++s) {
        for (int r = 2; r <= 14; ++r) v.push_back(s * 100 + r);
    }
    if (joker) v.push_back(999);
    return v;
}

// The shoe's shuffle written out independently: N decks in the fixed order, then 30 Fisher-Yates
// passes, each with a generator seeded from the next draw of the seed source.
std::vector<int32_t> ExpectedShoe(int decks, bool joker, int seed) {
    std::vector<int32_t> v;
    for (int d = 0; d < decks; ++d) {
        auto one = OneDeckValues(joker);
        v.insert(v.end(), one.begin(), one.end());
    }
    platform::RandomSource seeds(seed);
    for (int pass = 0; pass < 30; ++pass) {
        platform::SeededRandom rng(seeds.Range(INT_MIN, INT_MAX));
        // Each step draws with the old n as bound, then lowers n to the last unsettled slot and
        // swaps the drawn card there. For 52 cards the first swap fills index 51. Drawing after
        // the decrement would change the bound and give another order.
        for (size_t n = v.size(); n > 1;) {
            size_t k = static_cast<size_t>(rng.Next(static_cast<int>(n)));
            --n;
            std::swap(v[k], v[n]);
        }
    }
    return v;
}

// Installs itself as the shared host when constructed and removes itself when destroyed, so no
// pointer to a dead object stays behind. Create it before the calls whose log lines matter, and
// one at a time, since destruction installs null and does not restore an earlier host.
struct LogCapture final : CardsHost {
    std::vector<std::string> lines;
    LogCapture() { CardsHost::Install(this); }
    ~LogCapture() override { CardsHost::Install(nullptr); }
    const platform::Localization* Terms() const override { return nullptr; }
    std::string AmountWithUnit(int64_t amount) const override { return std::to_string(amount); }
    void Log(std::string_view l) override { lines.emplace_back(l); }
    void LogException(const std::exception&, std::string_view) override {}
};

}  // namespace

TEST(CardDeck, OneDeckInTheFixedOrder) {
    EXPECT_EQ(Card::ToValues(CardDeck::BuildDeck(false)), OneDeckValues(false));
    EXPECT_EQ(Card::ToValues(CardDeck::BuildDeck(true)), OneDeckValues(true));
    EXPECT_EQ(N(CardDeck::BuildDeck(false)[0]), "2S");
    EXPECT_EQ(N(CardDeck::BuildDeck(false)[51]), "AC");
}

TEST(CardDeck, ShuffleIsThirtySeededPassesOverTheFixedOrder) {
    struct Case {
        int decks;
        bool joker;
        size_t count;
    } cases[] = {{1, false, 52}, {1, true, 53}, {6, false, 312}, {8, false, 416}, {2, true, 106}};
    for (const auto& c : cases) {
        CardDeck deck;
        // The same seed, 1234, goes to ExpectedShoe, as the two orders can only match if both
        // start from equal sources.
        deck.SetRandomSource(std::make_shared<platform::RandomSource>(1234));
        // A count other than 0 beforehand makes the reset by Shuffle visible.
        deck.SetDealtCardCount(9);
        deck.Shuffle(c.decks, c.joker, true);
        EXPECT_EQ(deck.DealtCardCount(), 0);
        ASSERT_EQ(deck.Cards().size(), c.count);
        EXPECT_EQ(deck.CardValues(), ExpectedShoe(c.decks, c.joker, 1234)) << c.decks;
        // every deck has card objects of its own
        std::vector<const Card*> ptrs;
        for (const auto& card : deck.Cards()) ptrs.push_back(card.get());
        // adjacent_find sees only neighbouring duplicates, so the pointers must be sorted first.
        std::sort(ptrs.begin(), ptrs.end());
        EXPECT_EQ(std::adjacent_find(ptrs.begin(), ptrs.end()), ptrs.end());
    }
}

TEST(CardDeck, DealsFrontToBackThenFaceDown) {
    LogCapture log;
    CardDeck deck(H("AS KH QD"));
    EXPECT_EQ(N(deck.DealCard()), "AS");
    EXPECT_EQ(N(deck.DealCard()), "KH");
    EXPECT_EQ(N(deck.DealCard()), "QD");
    // Dealing past the end returns a face-down card of value 0, logs one line and leaves the count
    // at 3.
    CardPtr extra = deck.DealCard();
    EXPECT_TRUE(extra->IsBack());
    EXPECT_EQ(extra->ServerValue(), 0);
    EXPECT_EQ(deck.DealtCardCount(), 3);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0], "<color=red>DealCard ERROR</color>: dealtCardCount=3, cards.Count=3");

    CardDeck full;
    full.Shuffle(1, false);
    for (int i = 0; i < 52; ++i) EXPECT_FALSE(full.DealCard()->IsBack());
    EXPECT_TRUE(full.DealCard()->IsBack());
    EXPECT_EQ(full.DealtCardCount(), 52);
}

TEST(CardDeck, ReplicatedValuesAndCountsAreTakenSafely) {
    CardDeck deck;
    deck.SetDealtCardCount(2);
    deck.SetCardValues({114, 1515, 999, 0});
    EXPECT_EQ(deck.DealtCardCount(), 2);  // the values leave the dealt count alone
    EXPECT_EQ(deck.CardValues(), (std::vector<int32_t>{114, 1515, 999, 0}));
    // With a count of 2 the next card is the one at index 2, the 999.
    EXPECT_TRUE(deck.DealCard()->IsJoker());

    // a bad count from a peer never indexes outside the shoe
    deck.SetDealtCardCount(-5);
    // A negative count becomes 0, so the next deal starts at the front with 114, the ace of
    // spades.
    EXPECT_EQ(deck.DealtCardCount(), 0);
    EXPECT_EQ(N(deck.DealCard()), "AS");
    deck.SetDealtCardCount(INT_MAX);
    EXPECT_TRUE(deck.DealCard()->IsBack());
}

TEST(CardDeck, HalfDealt) {
    CardDeck empty;
    // An empty shoe counts as half dealt. Otherwise the limit is inclusive: of 52 cards, 25 dealt
    // is not enough and 26 is.
    EXPECT_TRUE(empty.IsHalfDealt());
    CardDeck deck;
    deck.Shuffle(1, false);
    for (int i = 0; i < 25; ++i) deck.DealCard();
    EXPECT_FALSE(deck.IsHalfDealt());
    deck.DealCard();
    EXPECT_TRUE(deck.IsHalfDealt());
}
