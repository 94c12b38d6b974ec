// Localization tables: any text loads as a table of strings or is refused, never a fault.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/l10n/Localization.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    platform::Localization l10n;
    if (l10n.LoadTable("en", text)) {
        if (!l10n.HasLanguage("en")) std::abort();
        for (const auto& term : l10n.Terms("en")) {
            auto found = l10n.FindTranslation(term, "en");
            if (!found) std::abort();
            (void)platform::FormatArgIndexes(*found);
        }
    } else if (l10n.HasAnyTable()) {
        std::abort();
    }
    (void)platform::FormatArgIndexes(text);
    (void)l10n.LanguageForLocale(text);
    return 0;
}
