#pragma once
// The localization package: one term table per language (term key -> text), a current language,
// and lookups in it. Tables are JSON files "<code>.json" in a folder (assets/l10n/): one object
// whose every value is a string. Language codes are "en", "zh-TW", "zh-CN" (any code of letters,
// digits and '-' loads).
//
// A term that the current language lacks gives the term key itself, so a missing text shows up
// on screen as its key instead of a blank; the miss is recorded (Misses) so tests can list them.
// There is no fallback to another language.
//
// One instance per Player; thread-safe, since the web client and workers may read the codes.

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class Localization {
public:
    using TermTable = std::map<std::string, std::string, std::less<>>;

    static constexpr std::string_view kDefaultLanguage = "en";

    // The app's own tables: assets/l10n of the source tree.
    static std::string DefaultFolder();

    Localization() = default;
    Localization(const Localization&) = delete;
    Localization& operator=(const Localization&) = delete;

    // Loads every "<code>.json" of the folder, each replacing the table of its code. A file that
    // cannot be read or is not an object of strings is skipped whole (its old table stays) and
    // noted in LoadErrors. False when the folder cannot be listed or any file was skipped.
    bool LoadFolder(const std::string& folder);
    // One table from JSON text; false and nothing changed when the text is not an object of
    // strings or the code is not of the safe form.
    bool LoadTable(std::string_view language, std::string_view jsonText);
    // Replaces (or adds) a table as given.
    bool SetTable(std::string_view language, TermTable terms);
    bool HasAnyTable() const;
    // What the last LoadFolder / LoadTable refused, one line each.
    std::vector<std::string> LoadErrors() const;

    // Codes of the loaded tables, sorted.
    std::vector<std::string> Languages() const;
    bool HasLanguage(std::string_view code) const;

    // "en" until set. The current language need not have a table (then every lookup misses).
    std::string CurrentLanguage() const;
    // False, and the language unchanged, when no table of that code is loaded.
    bool SetCurrentLanguage(std::string_view code);
    // The loaded language that serves a system locale ("zh-TW", "zh_Hant_HK", "zh", "en-US",
    // "ja_JP.UTF-8"): Chinese with a Traditional script or region TW/HK/MO, and Chinese without
    // either, gives "zh-TW"; Simplified script or region CN/SG gives "zh-CN"; otherwise an exact
    // code, then a table of the bare language, then "en". None when nothing fits.
    std::optional<std::string> LanguageForLocale(std::string_view locale) const;
    // SetCurrentLanguage(LanguageForLocale(locale)); false when nothing fits.
    bool SetLanguageFromLocale(std::string_view locale);
    // The two parts of the current code: "zh" and "TW" of "zh-TW"; "en" and "" of "en".
    std::string LanguageCode() const;
    std::string RegionCode() const;

    // The text of a term in the current language; the key itself (recorded as a miss) when absent.
    std::string GetTranslation(std::string_view term) const;
    // The text of a term in a given language, none when absent; records nothing.
    std::optional<std::string> FindTranslation(std::string_view term, std::string_view language) const;
    // Keys of one language's table, sorted; empty for an unknown language.
    std::vector<std::string> Terms(std::string_view language) const;

    // "<language>:<term>" of each distinct miss, in the order of the first miss; only the first
    // kMaxMisses distinct misses are kept, so a long session cannot grow the list without end.
    static constexpr size_t kMaxMisses = 256;
    std::vector<std::string> Misses() const;
    void ClearMisses();

    // Language codes that may name a table file: 1 to 16 letters, digits and '-', starting with a
    // letter.
    static bool IsSafeLanguageCode(std::string_view code);

private:
    bool LoadTableLocked(std::string_view language, std::string_view jsonText, const std::string& source);

    mutable std::mutex m_mutex;
    std::map<std::string, TermTable, std::less<>> m_tables;
    std::string m_current{kDefaultLanguage};
    std::vector<std::string> m_loadErrors;
    mutable std::vector<std::string> m_misses;
};

// The argument indexes a composite format text uses ("{0} of {1:N0}" -> {0, 1}), sorted and
// distinct; "{{" and "}}" are literal braces. None when a brace is unmatched or a placeholder is
// not "{index[,alignment][:format]}".
std::optional<std::vector<int>> FormatArgIndexes(std::string_view text);

}  // namespace platform
