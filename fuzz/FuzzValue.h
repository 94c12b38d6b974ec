#pragma once
// Typed wire values built from fuzz bytes, so the record readers see every value type (JSON alone
// only gives int64, float64 and string-keyed tables). Depth and sizes are bounded: the targets look
// for faults in the readers, not in deep copies.

#include <cstdint>
#include <string>

#include <fuzzer/FuzzedDataProvider.h>

#include "platform/core/Value.h"

namespace fuzz {

inline platform::Value ConsumeValue(FuzzedDataProvider& in, int depth = 0);

inline platform::Key ConsumeKey(FuzzedDataProvider& in) {
    // Short keys, often the one-letter names the records use.
    if (in.ConsumeBool()) return platform::Key(in.ConsumeIntegralInRange<int32_t>(-2, 40));
    return platform::Key(in.ConsumeRandomLengthString(4));
}

inline platform::Table ConsumeTable(FuzzedDataProvider& in, int depth) {
    platform::Table t;
    size_t n = in.ConsumeIntegralInRange<size_t>(0, 12);
    for (size_t i = 0; i < n && in.remaining_bytes() > 0; ++i) {
        platform::Key key = ConsumeKey(in);
        t.Set(key, ConsumeValue(in, depth + 1));
    }
    return t;
}

inline platform::Value ConsumeValue(FuzzedDataProvider& in, int depth) {
    constexpr int kMaxDepth = 6;
    switch (in.ConsumeIntegralInRange<int>(0, depth >= kMaxDepth ? 6 : 8)) {
        case 0:
            return platform::Value();
        case 1:
            return platform::Value(in.ConsumeBool());
        case 2:
            return platform::Value(in.ConsumeIntegral<int32_t>());
        case 3:
            return platform::Value(in.ConsumeIntegral<int64_t>());
        case 4:
            return platform::Value(in.ConsumeFloatingPoint<float>());
        case 5:
            return platform::Value(in.ConsumeFloatingPoint<double>());
        case 6:
            return platform::Value(in.ConsumeRandomLengthString(32));
        case 7: {
            platform::Array a;
            size_t n = in.ConsumeIntegralInRange<size_t>(0, 12);
            for (size_t i = 0; i < n && in.remaining_bytes() > 0; ++i)
                a.push_back(ConsumeValue(in, depth + 1));
            return platform::Value(std::move(a));
        }
        default:
            return platform::Value(ConsumeTable(in, depth));
    }
}

}  // namespace fuzz
