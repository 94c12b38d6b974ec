// Cloud paths and ids: any text parses or is refused, a parsed path joins and parses back to the
// same segments, and the two id checks agree.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "account/VORN_SafeId.h"
#include "platform/cloud/CloudPath.h"

namespace cloud = platform::cloud::detail;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    if (auto segs = cloud::ParseDbPath(text)) {
        auto joined = cloud::JoinDbPath(*segs);
        auto again = cloud::ParseDbPath(joined);
        if (!again || *again != *segs) std::abort();
        if (!cloud::PathHasPrefix(joined, "")) std::abort();
        for (const auto& s : *segs)
            if (!cloud::IsValidDbKey(s)) std::abort();
    }
    if (auto segs = cloud::ParseStoragePath(text)) {
        for (const auto& s : *segs)
            if (s.empty() || s == "." || s == "..") std::abort();
    }
    if (cloud::IsSafeId(text) != VORN_SafeId::IsSafeId(text)) std::abort();
    if (VORN_SafeId::IsSafeId(text) && !VORN_SafeId::IsSafeFileName(text)) std::abort();
    size_t half = size / 2;
    (void)cloud::PathHasPrefix(text.substr(0, half), text.substr(half));
    (void)cloud::IsValidUtf8(text);
    return 0;
}
