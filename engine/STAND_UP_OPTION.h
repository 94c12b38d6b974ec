#pragma once
// The user's choice in the leave dialog of a table.

#include <cstdint>

enum class STAND_UP_OPTION : int32_t {
    NONE = 0,
    STAND_UP = 1,
    SWITCH_ROOM = 2,
    BACK_TO_LOBBY = 3,
};
