#pragma once
// The size of a table result, which picks the result sound (the table games decide it).

#include <cstdint>

enum class WIN_LOSE_LEVEL : int32_t { NONE = 0, BIG = 1, MIDDLE = 2, SMALL = 3 };
