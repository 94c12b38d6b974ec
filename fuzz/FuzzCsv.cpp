// CSV text assets: any text gives rows, never a fault.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "foundation/core/CSVReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto rows = CSVReader::ReadText(text);
    for (const auto& row : rows) (void)platform::ToJsonText(row);
    return 0;
}
