#pragma once
// One card design: a sprite per card face, the joker and the back. The artwork is named, not loaded;
// Named() gives the sprite names of a design in the form the scene uses ("cards1/S_A", "cards1/back").

#include <array>
#include <cstdint>
#include <string>

#include "platform/runtime/Widgets.h"

struct PokerCardSprites {
    // Ranks 2 to ace of each suit: index = rank - 2.
    static constexpr int32_t kRankCount = 13;
    using SuitSprites = std::array<platform::Sprite, kRankCount>;

    platform::Sprite Joker;
    SuitSprites Spades;
    SuitSprites Hearts;
    SuitSprites Diamonds;
    SuitSprites Clubs;
    platform::Sprite CardBack;

    // The sprites of a design called `design`.
    static PokerCardSprites Named(const std::string& design);
};
