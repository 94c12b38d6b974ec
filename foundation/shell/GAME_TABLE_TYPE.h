#pragma once
// The table kind: one-on-one, multiplayer, side bet (NiuNiu only) and rounds (sit-and-go).

#include <cstdint>

enum class GAME_TABLE_TYPE : int32_t {
    NONE = 0,
    ONE_ON_ONE = 1,
    MULTIPLAYERS = 2,
    SIDE_BET = 3,
    ROUNDS = 4,
};
