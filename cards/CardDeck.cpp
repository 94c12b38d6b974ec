/*
 * Keeps a list of cards and a dealt count that doubles as the index of the next card. Dealing only
 * advances the count, so the list keeps its full order and can be published at any point.
 * Replacing the cards and setting the count are independent steps, each under its own lock;
 * restoring a position takes both, and another thread may see the state between them.
 */
#include "cards/CardDeck.h"

#include <algorithm>
#include <exception>
#include <string>

#include "cards/CardsHost.h"
#include "cards/ListExtensions.h"

CardDeck::CardDeck(const CardList& cards) : m_Cards(cards) {}

CardList CardDeck::BuildDeck(bool includeJoker) {
    CardList deck;
    deck.reserve(53);
    for (int s = CS_MIN; s <= CS_MAX; ++s) {
        for (int r = CR_MIN; r <= CR_MAX; ++r)
            deck.push_back(Card::Make(static_cast<CardSuit>(s), static_cast<CardRank>(r)));
    }
    if (includeJoker) deck.push_back(Card::MakeJoker());
    return deck;
}

void CardDeck::Shuffle(int32_t deckCount, bool includeJoker, bool /*doShuffle*/) {
    try {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Cards.clear();
        // A negative count leaves an empty shoe, while 1000 builds 64 decks, 3328 cards without
        // jokers.
        int32_t decks = std::clamp(deckCount, 0, MAX_DECK_COUNT);
        m_Cards.reserve(static_cast<size_t>(decks) * 53);
        for (int32_t d = 0; d < decks; ++d) {
            // every deck gets cards of its own: several decks never share a card object
            CardList one = BuildDeck(includeJoker);
            m_Cards.insert(m_Cards.end(), one.begin(), one.end());
        }
        for (int32_t i = 0; i < CARD_DECK_SHUFFLE_COUNT; ++i)
            ListExtensions::Shuffle(m_Cards, m_Random.get());
    } catch (const std::exception& e) {
        // the lock is released by now
        CardsHost::Failure(e, "CardDeck.Shuffle");
    }
    // Locking again works only because the first guard ended with the try block; std::mutex is not
    // recursive. The count is reset after a caught failure too.
    std::lock_guard<std::mutex> lock(m_Lock);
    m_DealtCardCount = 0;
}

CardPtr CardDeck::DealCard() {
    int32_t dealt, count;
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        // The sign is tested before the cast, since a negative count would turn into a huge
        // size_t.
        if (m_DealtCardCount >= 0 && static_cast<size_t>(m_DealtCardCount) < m_Cards.size()) {
            CardPtr card = m_Cards[static_cast<size_t>(m_DealtCardCount)];
            ++m_DealtCardCount;
            // An empty entry still uses up its position and is dealt as a face-down card.
            return card ? card : Card::MakeBack();
        }
        dealt = m_DealtCardCount;
        count = static_cast<int32_t>(m_Cards.size());
    }
    // logged outside the lock: the shoe's lock is never held while another is taken
    CardsHost::WriteLog("<color=red>DealCard ERROR</color>: dealtCardCount=" + std::to_string(dealt) +
                        ", cards.Count=" + std::to_string(count));
    return Card::MakeBack();
}

std::vector<int32_t> CardDeck::CardValues() const {
    std::lock_guard<std::mutex> lock(m_Lock);
    return Card::ToValues(m_Cards);
}

void CardDeck::SetCardValues(const std::vector<int32_t>& values) {
    // Decoding happens before locking, so the lock covers only the swap of the list.
    CardList cards = Card::FromValues(values);
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Cards = std::move(cards);
}

int32_t CardDeck::DealtCardCount() const {
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_DealtCardCount;
}

void CardDeck::SetDealtCardCount(int32_t count) {
    std::lock_guard<std::mutex> lock(m_Lock);
    m_DealtCardCount = std::max(count, 0);
}

bool CardDeck::IsHalfDealt() const {
    std::lock_guard<std::mutex> lock(m_Lock);
    // Computed in double so that odd sizes keep their half: 52 cards reach it at 26 dealt, 53
    // cards at 27.
    return static_cast<double>(m_Cards.size()) * 0.5 <= m_DealtCardCount;
}

int32_t CardDeck::CardCount() const {
    std::lock_guard<std::mutex> lock(m_Lock);
    return static_cast<int32_t>(m_Cards.size());
}
