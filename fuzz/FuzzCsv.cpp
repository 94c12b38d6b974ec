// CSV text assets: any text gives rows, never a fault.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "foundation/core/CSVReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    // The rows are not written out as JSON here: cells carry the file's bytes as they are, and JSON
    // text of invalid UTF-8 is the JSON writer's matter (fuzz_json), not the CSV reader's.
    for (const auto& row : CSVReader::ReadText(text)) {
        for (const auto& entry : row) {
            // Cells are typed: a whole number, a decimal number or text.
            auto type = entry.value.Type();
            if (type != platform::ValueType::Int64 && type != platform::ValueType::Float32 &&
                type != platform::ValueType::String)
                std::abort();
        }
    }
    return 0;
}
