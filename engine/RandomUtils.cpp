/*
 * Draws seeds and weighted indexes from the caller's random source, or without one from platform
 * entropy for a seed and a per-thread source for an index.
 */
#include "engine/RandomUtils.h"

#include <climits>

int RandomUtils::NewSeed(platform::RandomSource* given) {
    if (given) return given->Range(INT_MIN, INT_MAX);
    return static_cast<int>(static_cast<uint32_t>(platform::EntropySeed()));
}

platform::RandomSource& RandomUtils::Source(platform::RandomSource* given) {
    if (given) return *given;
    thread_local platform::RandomSource source;
    return source;
}

int32_t RandomUtils::GetRandomWeightedIndex(const std::vector<int32_t>& weights,
                                            platform::RandomSource* source) {
    if (weights.empty()) return -1;
    int64_t sum = 0;
    for (int32_t w : weights) {
        if (w > 0) sum += w;
    }
    float r = Source(source).Value();
    float total = 0;
    for (size_t i = 0; i < weights.size(); ++i) {
        // Skipping these also keeps a zero sum from being the divisor.
        if (weights[i] <= 0) continue;
        // Weights 1, 0, 3 give running totals 0.25 and 1, so r = 0.5 picks index 2.
        total += static_cast<float>(weights[i]) / static_cast<float>(sum);
        if (total >= r) return static_cast<int32_t>(i);
    }
    return -1;
}
