#include "cards/RandomUtils.h"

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
    int32_t lastWeighted = -1;
    for (size_t i = 0; i < weights.size(); ++i) {
        if (weights[i] <= 0) continue;
        total += static_cast<float>(weights[i]) / static_cast<float>(sum);
        if (total >= r) return static_cast<int32_t>(i);
        lastWeighted = static_cast<int32_t>(i);
    }
    // The single-precision shares can add up to just under 1, so a draw at the top of the range
    // may reach none of them; it belongs to the last weighted index, not to "none".
    return lastWeighted;
}
