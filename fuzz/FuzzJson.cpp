// JSON text to wire values and back: what parses must write and read back to an equal value.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/core/Value.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    if (auto table = platform::ParseJsonTable(text)) {
        auto again = platform::ParseJsonTable(platform::ToJsonText(*table));
        if (!again || !(*again == *table)) std::abort();
    }
    if (auto value = platform::ParseJsonValue(text)) (void)platform::ToJsonText(*value);
    return 0;
}
