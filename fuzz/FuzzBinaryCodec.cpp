// Bytes from a peer to wire values: whatever decodes must write back and decode to the same bytes,
// and stepping over a value must agree with reading it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/core/BinaryCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    auto value = platform::DecodeBinaryValue(bytes);
    platform::BinaryReader skipper(bytes);
    std::string_view skipped;
    const bool skips = skipper.SkipValue(skipped) && skipper.AtEnd();
    if (skips != value.has_value()) std::abort();
    if (!value) return 0;
    auto once = platform::EncodeBinary(*value);
    if (!once) std::abort();  // what was read is within the depth the writer takes
    auto again = platform::DecodeBinaryValue(*once);
    if (!again) std::abort();
    auto twice = platform::EncodeBinary(*again);
    if (!twice || *twice != *once) std::abort();
    return 0;
}
