#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "cards/CardPattern.h"

namespace reference {

// What the rules say of a hand, field by field.
struct RefEval {
    CARD_PATTERN Pattern = CARD_PATTERN_NONE;
    int32_t PatternOrder = 0;
    int32_t SecondOrder = 0;
    int8_t Count = 0;
    int8_t Dominant = -1;
    int8_t KickerCount = 0;
    std::array<int8_t, 5> Kickers{};
    std::array<int8_t, 5> KickerRanks{};
    std::array<int8_t, 5> SortRanks{-1, -1, -1, -1, -1};
    bool FlushSorted = false;
    bool Valid = false;
};

void ReferenceEvaluate(std::span<const int32_t> values, RefEval& out);

}  // namespace reference
