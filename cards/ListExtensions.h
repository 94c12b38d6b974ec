#pragma once
// Small generic list helpers.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "cards/RandomUtils.h"

class ListExtensions {
public:
    // In-place Fisher-Yates shuffle with a new generator on every call, seeded afresh (from seeds
    // when given, so a test can repeat it; unpredictably otherwise).
    template <class T>
    static void Shuffle(std::vector<T>& list, platform::RandomSource* seeds = nullptr) {
        platform::SeededRandom rng(RandomUtils::NewSeed(seeds));
        size_t n = list.size();
        while (n > 1) {
            size_t k = static_cast<size_t>(rng.Next(static_cast<int>(n)));
            --n;
            std::swap(list[k], list[n]);
        }
    }

    // The items of list dupCount times in a row (the same elements, not deep copies).
    template <class T>
    static std::vector<T> Duplicate(const std::vector<T>& list, int32_t dupCount) {
        std::vector<T> out;
        if (dupCount <= 0) return out;
        out.reserve(list.size() * static_cast<size_t>(dupCount));
        for (int32_t i = 0; i < dupCount; ++i) out.insert(out.end(), list.begin(), list.end());
        return out;
    }

    // The item at a uniform random index; none for an empty list.
    template <class T>
    static std::optional<T> Random(const std::vector<T>& list, platform::RandomSource* source = nullptr) {
        if (list.empty()) return std::nullopt;
        int i = RandomUtils::Source(source).Range(0, static_cast<int>(list.size()));
        if (i < 0 || static_cast<size_t>(i) >= list.size()) return std::nullopt;
        return list[static_cast<size_t>(i)];
    }

    // The item at count + index (-1 the last item); none outside the list.
    template <class T>
    static std::optional<T> Last(const std::vector<T>& list, int32_t index) {
        int64_t i = static_cast<int64_t>(list.size()) + index;
        if (i < 0 || i >= static_cast<int64_t>(list.size())) return std::nullopt;
        return list[static_cast<size_t>(i)];
    }

    // Exchanges two items; indexes outside the list leave it unchanged.
    template <class T>
    static std::vector<T>& Swap(std::vector<T>& list, int32_t indexA, int32_t indexB) {
        if (indexA >= 0 && indexB >= 0 && static_cast<size_t>(indexA) < list.size() &&
            static_cast<size_t>(indexB) < list.size()) {
            std::swap(list[static_cast<size_t>(indexA)], list[static_cast<size_t>(indexB)]);
        }
        return list;
    }
};
