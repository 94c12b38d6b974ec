// The preferences XML: any text gives a dictionary or std::runtime_error, never a fault.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string_view>

#include "foundation/core/VORN_FileHelper.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view xml(reinterpret_cast<const char*>(data), size);
    try {
        (void)VORN_FileHelper::ParseXmlAsDictionary(xml);
    } catch (const std::runtime_error&) {
    }
    return 0;
}
