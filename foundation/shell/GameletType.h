#pragma once
// The game kind, and the table kind a game kind offers. Both travel as integers (room properties,
// logs) and by name in the game-kind asset.

#include <cstdint>
#include <optional>
#include <string_view>

enum class GameletType : int32_t {
    NONE = 0,
    NIU_NIU = 1,
    BJ21 = 2,
    PAIGOW = 3,
    TEXAS_HOLDEM = 4,
    BACCARAT = 5,
    SP21 = 6,
    PT21 = 7,
};

// "NIU_NIU", "BJ21", ...; "" for a value outside the enumeration.
const char* GameletTypeName(GameletType type);
// The kind of a name as GameletTypeName writes it ("NONE" included); none for any other text.
std::optional<GameletType> GameletTypeFromName(std::string_view name);
// The kind of an integer; none outside 0..7.
std::optional<GameletType> GameletTypeFromInt(int64_t value);
