/*
 * Chooses the sprite for a card from the design in use. Awake fills in the named designs when the
 * scene gave none and registers the manager for the current player, which is how card views reach
 * it through Instance.
 */
#include "engine/PokerCardManager.h"

#include "cards/Card.h"
#include "platform/runtime/Player.h"

PokerCardManager* PokerCardManager::Instance() {
    return platform::CurrentInstance<PokerCardManager>();
}

void PokerCardManager::Awake() {
    if (PokerCardSprites.empty()) {
        // The leading :: is needed because the member vector of the same name hides the type
        // inside this class.
        PokerCardSprites.push_back(::PokerCardSprites::Named("cards0"));
        PokerCardSprites.push_back(::PokerCardSprites::Named("cards1"));
    }
    player().Registry().SetInstance<PokerCardManager>(this);
}

void PokerCardManager::OnDestroy() {
    player().Registry().ClearInstance<PokerCardManager>(this);
}

const ::PokerCardSprites* PokerCardManager::Design() const {
    if (PokerCardSprites.empty()) return nullptr;
    // With a single design the default index 1 is already outside, so the first is used. The
    // pointer returned is into the vector and lasts only until that changes.
    if (CardTypeIndex < 0 || static_cast<size_t>(CardTypeIndex) >= PokerCardSprites.size())
        return &PokerCardSprites.front();
    return &PokerCardSprites[static_cast<size_t>(CardTypeIndex)];
}

platform::Sprite PokerCardManager::GetSprite(bool showBack, int32_t cardSuit, int32_t cardRank) const {
    const ::PokerCardSprites* design = Design();
    if (!design) return {};
    if (showBack || cardSuit == CS_BACK) return design->CardBack;
    if (cardSuit == CS_JOKER) return design->Joker;
    if (cardRank == CR_NONE) return {};
    // Suit and rank may come straight from a wire value: anything that names no card is a back.
    if (cardRank < CR_MIN || cardRank > CR_MAX) return design->CardBack;
    // Rank 14 gives index 12, the last of 13; the range check above keeps the index inside the
    // arrays.
    const size_t index = static_cast<size_t>(cardRank - CR_MIN);
    switch (cardSuit) {
        case CS_SPADE:
            return design->Spades[index];
        case CS_HEART:
            return design->Hearts[index];
        case CS_DIAMOND:
            return design->Diamonds[index];
        case CS_CLUB:
            return design->Clubs[index];
        default:
            return design->CardBack;
    }
}

bool PokerCardManager::IsCardBack(const platform::Sprite& sprite) const {
    // A design without back artwork would otherwise match a blank sprite.
    if (sprite.empty()) return false;
    for (const auto& design : PokerCardSprites)
        if (design.CardBack == sprite) return true;
    return false;
}
