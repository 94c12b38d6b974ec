#pragma once
// Random picks of the engine. Every draw takes an optional uniform source so that a test (or the
// player that owns the table) can fix the sequence; without one, a per-thread source seeded from the
// system's entropy serves.

#include <cstdint>
#include <vector>

#include "platform/core/Random.h"

class RandomUtils {
public:
    // given, or this thread's entropy-seeded source
    static platform::RandomSource& Source(platform::RandomSource* given);
    // A fresh 32-bit seed for a new generator: drawn from the given source, else unpredictable.
    static int NewSeed(platform::RandomSource* given);

    // Index drawn with probability weight / sum of the non-negative weights; zero and negative weights
    // are never drawn. -1 only when no weight is positive; a draw that rounding of the running
    // single-precision total leaves unmatched takes the last index with a positive weight.
    static int32_t GetRandomWeightedIndex(const std::vector<int32_t>& weights,
                                          platform::RandomSource* source = nullptr);
};
