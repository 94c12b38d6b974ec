#pragma once
// The shoe: one or more 52-card decks (each with one joker when jokers are wanted) built in a fixed
// order, shuffled in 30 passes and dealt front to back under a lock. The master client shuffles and
// publishes the values and the dealt count; a client taking over continues from the same position.

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "cards/Card.h"
#include "platform/core/Random.h"

class CardDeck {
public:
    static constexpr int32_t CARD_DECK_SHUFFLE_COUNT = 30;
    // More decks than any table uses; a larger count (say, from a bad caller) builds this many.
    static constexpr int32_t MAX_DECK_COUNT = 64;

    CardDeck() = default;
    // A shoe holding a copy of the given cards.
    explicit CardDeck(const CardList& cards);
    CardDeck(const CardDeck&) = delete;
    CardDeck& operator=(const CardDeck&) = delete;

    // Empties the shoe, refills it with deckCount decks in the fixed order (spades, hearts,
    // diamonds, clubs, each two to ace, then the joker when includeJoker) and shuffles it
    // CARD_DECK_SHUFFLE_COUNT times; the dealt count restarts at 0. doShuffle is kept for the callers'
    // signature and changes nothing.
    void Shuffle(int32_t deckCount, bool includeJoker, bool doShuffle = true);
    // The next card, or a new face-down card (and a diagnostic line) once the shoe is exhausted.
    CardPtr DealCard();

    // Wire values of the whole shoe in shoe order, dealt and undealt alike.
    std::vector<int32_t> CardValues() const;
    // Replaces the shoe with new cards decoded from the values; the dealt count is left as it is.
    void SetCardValues(const std::vector<int32_t>& values);

    int32_t DealtCardCount() const;
    // A negative count (from a bad record) is taken as 0.
    void SetDealtCardCount(int32_t count);
    // At least half the shoe dealt (an empty shoe counts as half dealt).
    bool IsHalfDealt() const;
    int32_t CardCount() const;

    // The card list itself, in dealing order. Not locked: main-thread callers only.
    CardList& Cards() { return m_Cards; }
    const CardList& Cards() const { return m_Cards; }

    // Where the shuffle passes draw their seeds from; none means unpredictable seeds. Tests set a
    // seeded source so that a shuffle repeats.
    void SetRandomSource(std::shared_ptr<platform::RandomSource> source) { m_Random = std::move(source); }

    // One deck in the fixed order (52 cards, 53 with the joker).
    static CardList BuildDeck(bool includeJoker);

private:
    mutable std::mutex m_Lock;
    CardList m_Cards;
    int32_t m_DealtCardCount = 0;
    std::shared_ptr<platform::RandomSource> m_Random;
};
