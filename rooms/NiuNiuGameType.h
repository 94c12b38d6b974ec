#pragma once
// The kind of table a round-state component serves; set in the scene. Only SIDEBET changes what the
// round state carries.

#include <cstdint>

enum class NiuNiuGameType : int32_t {
    NONE = 0,
    BATTLE = 1,
    MULTIPLAYERS = 2,
    SIDEBET = 3,
};
