/*
 * Keeps one table of terms and texts per language and answers lookups in the current one. Tables
 * come from a folder of JSON files named after their language, from JSON text, or ready-made; a
 * locale string can then choose among the loaded languages. The tables, current language, load
 * errors and misses share one mutex, which the public methods take themselves, so they return
 * copies rather than references. Separately, FormatArgIndexes() lists which arguments a text with
 * numbered placeholders uses.
 */
#include "platform/l10n/Localization.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

namespace platform {

namespace {

std::string Lower(std::string_view s) {
    std::string out(s);
    // The cast to unsigned char is required: std::tolower is undefined for negative values, which
    // bytes of UTF-8 text can have where char is signed.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string Upper(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// Unlike std::all_of, an empty text gives false.
bool AllOf(std::string_view s, int (*pred)(int)) {
    return !s.empty() && std::all_of(s.begin(), s.end(),
                                     [pred](char c) { return pred(static_cast<unsigned char>(c)) != 0; });
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    return Lower(a) == Lower(b);
}

// A part the locale does not name stays empty.
struct LocaleParts {
    std::string language;  // lower case
    std::string script;    // lower case, 4 letters
    std::string region;    // upper case
};

// Splits at '-' or '_' and recognises the later parts by shape: "zh_Hant_TW.UTF-8" gives zh, hant
// and TW. Parts that fit neither shape are skipped.
LocaleParts ParseLocale(std::string_view locale) {
    // Drop an encoding (".UTF-8") or modifier ("@euro") part.
    const size_t cut = locale.find_first_of(".@");
    if (cut != std::string_view::npos) locale = locale.substr(0, cut);
    std::vector<std::string> parts;
    std::string cur;
    for (char c : locale) {
        if (c == '-' || c == '_') {
            parts.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    // Pushes the last part, which no separator follows. It also ensures that parts[0] exists when
    // the input is empty.
    parts.push_back(cur);
    LocaleParts out;
    out.language = Lower(parts[0]);
    for (size_t i = 1; i < parts.size(); ++i) {
        const std::string& p = parts[i];
        // A script counts only before the region, and the first of each wins.
        if (p.size() == 4 && AllOf(p, std::isalpha) && out.script.empty() && out.region.empty()) {
            out.script = Lower(p);
        } else if (((p.size() == 2 && AllOf(p, std::isalpha)) || (p.size() == 3 && AllOf(p, std::isdigit))) &&
                   out.region.empty()) {
            out.region = Upper(p);
        }
    }
    return out;
}

}  // namespace

std::string Localization::DefaultFolder() {
    return std::string(VORN_SOURCE_DIR) + "/assets/l10n";
}

// Accepts 1 to 16 letters, digits or '-', starting with a letter: "zh-CN" passes, "zh_CN" does
// not. Loading and SetTable() both apply it, so a file name must use the dash as well.
bool Localization::IsSafeLanguageCode(std::string_view code) {
    if (code.empty() || code.size() > 16) return false;
    if (!std::isalpha(static_cast<unsigned char>(code[0]))) return false;
    return std::all_of(code.begin(), code.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-'; });
}

// The caller must hold m_mutex and decides when m_loadErrors is cleared; this only appends to it.
bool Localization::LoadTableLocked(std::string_view language, std::string_view jsonText,
                                   const std::string& source) {
    if (!IsSafeLanguageCode(language)) {
        m_loadErrors.push_back(source + ": not a language code");
        return false;
    }
    // With exceptions turned off, a syntax error comes back as a discarded value, tested on the
    // next line.
    const nlohmann::json j = nlohmann::json::parse(jsonText, nullptr, /*allow_exceptions=*/false);
    if (j.is_discarded() || !j.is_object()) {
        m_loadErrors.push_back(source + ": not a JSON object");
        return false;
    }
    // Filled on the side and moved in only when every value has proved to be a string. A bad file
    // therefore leaves the language's earlier table as it was, and a good one replaces it whole
    // instead of merging.
    TermTable table;
    for (auto it = j.begin(); it != j.end(); ++it) {
        if (!it.value().is_string()) {
            m_loadErrors.push_back(source + ": the value of \"" + it.key() + "\" is not a string");
            return false;
        }
        table[it.key()] = it.value().get<std::string>();
    }
    m_tables[std::string(language)] = std::move(table);
    return true;
}

// Lists the folder first and loads afterwards. One bad file makes the result false, but the others
// are still loaded; LoadErrors() tells which failed.
bool Localization::LoadFolder(const std::string& folder) {
    namespace fs = std::filesystem;
    std::vector<fs::path> files;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    std::lock_guard lock(m_mutex);
    m_loadErrors.clear();
    if (ec) {
        m_loadErrors.push_back(folder + ": " + ec.message());
        return false;
    }
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        if (it->path().extension() == ".json" && it->is_regular_file(ec)) files.push_back(it->path());
    }
    // A listing that breaks off gives up here, before any table has been changed.
    if (ec) {
        m_loadErrors.push_back(folder + ": " + ec.message());
        return false;
    }
    // Directory order is unspecified; sorting makes the order of loading and of the error messages
    // repeatable.
    std::sort(files.begin(), files.end());
    bool ok = true;
    for (const fs::path& file : files) {
        const std::string source = file.filename().string();
        std::ifstream in(file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        // Catches a file that could not be opened. An empty file gets past this and is then
        // refused as not being a JSON object.
        if (!in) {
            m_loadErrors.push_back(source + ": cannot be read");
            ok = false;
            continue;
        }
        // The call stands left of && on purpose: the other way round, the first failure would keep
        // all later files from loading.
        ok = LoadTableLocked(file.stem().string(), text.str(), source) && ok;
    }
    return ok;
}

// The language code doubles as the source name in errors. Earlier errors are cleared, so
// LoadErrors() describes only the latest load.
bool Localization::LoadTable(std::string_view language, std::string_view jsonText) {
    std::lock_guard lock(m_mutex);
    m_loadErrors.clear();
    return LoadTableLocked(language, jsonText, std::string(language));
}

// Replaces any table the language already has. A refused code gives false without an entry in
// LoadErrors().
bool Localization::SetTable(std::string_view language, TermTable terms) {
    if (!IsSafeLanguageCode(language)) return false;
    std::lock_guard lock(m_mutex);
    m_tables[std::string(language)] = std::move(terms);
    return true;
}

bool Localization::HasAnyTable() const {
    std::lock_guard lock(m_mutex);
    return !m_tables.empty();
}

std::vector<std::string> Localization::LoadErrors() const {
    std::lock_guard lock(m_mutex);
    return m_loadErrors;
}

std::vector<std::string> Localization::Languages() const {
    std::lock_guard lock(m_mutex);
    std::vector<std::string> out;
    for (const auto& [code, table] : m_tables) out.push_back(code);
    return out;
}

bool Localization::HasLanguage(std::string_view code) const {
    std::lock_guard lock(m_mutex);
    return m_tables.find(code) != m_tables.end();
}

std::string Localization::CurrentLanguage() const {
    std::lock_guard lock(m_mutex);
    return m_current;
}

// Only a language with a table can be chosen; otherwise the current one stays.
bool Localization::SetCurrentLanguage(std::string_view code) {
    std::lock_guard lock(m_mutex);
    if (m_tables.find(code) == m_tables.end()) return false;
    m_current = std::string(code);
    return true;
}

// Tries candidates from the most specific to the default: "pt_BR" looks for pt-BR, then pt, then
// kDefaultLanguage. Nullopt means that not even the default has a table.
std::optional<std::string> Localization::LanguageForLocale(std::string_view locale) const {
    const LocaleParts parts = ParseLocale(locale);
    std::vector<std::string> candidates;
    if (parts.language == "zh") {
        // For Chinese the script decides, and the region counts only when no script is given:
        // "zh-Hans-HK" gives zh-CN, "zh-Hant-CN" gives zh-TW. Without either, "zh" tries zh-TW
        // first.
        const bool simplified = parts.script == "hans" ||
                                (parts.script.empty() && (parts.region == "CN" || parts.region == "SG"));
        candidates.push_back(simplified ? "zh-CN" : "zh-TW");
    } else if (!parts.language.empty() && !parts.region.empty()) {
        candidates.push_back(parts.language + "-" + parts.region);
    }
    if (!parts.language.empty()) candidates.push_back(parts.language);
    candidates.emplace_back(kDefaultLanguage);

    std::lock_guard lock(m_mutex);
    for (const std::string& want : candidates) {
        for (const auto& [code, table] : m_tables) {
            // Returns the code as the table spells it, not as the locale did, so that
            // SetCurrentLanguage() can find it.
            if (EqualsIgnoreCase(code, want)) return code;
        }
    }
    return std::nullopt;
}

bool Localization::SetLanguageFromLocale(std::string_view locale) {
    const std::optional<std::string> code = LanguageForLocale(locale);
    return code && SetCurrentLanguage(*code);
}

// "zh-CN" gives "zh". Without a dash, find() returns npos and substr() keeps the whole code.
std::string Localization::LanguageCode() const {
    std::lock_guard lock(m_mutex);
    return m_current.substr(0, m_current.find('-'));
}

// Everything after the first dash, so "zh-CN" gives "CN" and a code without a dash gives an empty
// string.
std::string Localization::RegionCode() const {
    std::lock_guard lock(m_mutex);
    const size_t dash = m_current.find('-');
    return dash == std::string::npos ? std::string() : m_current.substr(dash + 1);
}

// Falls back to the term itself, not to another language, so a missing text shows up as its key. A
// text that is present but empty is returned as it is and is not a miss.
std::string Localization::GetTranslation(std::string_view term) const {
    std::lock_guard lock(m_mutex);
    const auto table = m_tables.find(m_current);
    if (table != m_tables.end()) {
        const auto text = table->second.find(term);
        if (text != table->second.end()) return text->second;
    }
    // Each miss is kept once, as "language:term". The cap limits the memory used and also the
    // length of the linear search below.
    if (m_misses.size() < kMaxMisses) {
        std::string miss = m_current + ":" + std::string(term);
        if (std::find(m_misses.begin(), m_misses.end(), miss) == m_misses.end())
            m_misses.push_back(std::move(miss));
    }
    return std::string(term);
}

// Looks in the given language whatever the current one is, and records no miss, so it can be used
// to probe for terms.
std::optional<std::string> Localization::FindTranslation(std::string_view term,
                                                         std::string_view language) const {
    std::lock_guard lock(m_mutex);
    const auto table = m_tables.find(language);
    if (table == m_tables.end()) return std::nullopt;
    const auto text = table->second.find(term);
    if (text == table->second.end()) return std::nullopt;
    return text->second;
}

std::vector<std::string> Localization::Terms(std::string_view language) const {
    std::lock_guard lock(m_mutex);
    std::vector<std::string> out;
    const auto table = m_tables.find(language);
    if (table == m_tables.end()) return out;
    for (const auto& [key, text] : table->second) out.push_back(key);
    return out;
}

std::vector<std::string> Localization::Misses() const {
    std::lock_guard lock(m_mutex);
    return m_misses;
}

// A term that is still missing is recorded again at its next lookup.
void Localization::ClearMisses() {
    std::lock_guard lock(m_mutex);
    m_misses.clear();
}

// Returns the distinct indexes in ascending order: "{1} of {0,-3:N0} {{x}}" gives 0 and 1. Text
// without placeholders gives an empty list, whereas nullopt means the braces are malformed.
std::optional<std::vector<int>> FormatArgIndexes(std::string_view text) {
    std::vector<int> indexes;
    size_t i = 0;
    const size_t n = text.size();
    while (i < n) {
        const char c = text[i];
        // Outside a placeholder a closing brace must be doubled; a single one makes the text
        // invalid.
        if (c == '}') {
            if (i + 1 < n && text[i + 1] == '}') {
                i += 2;
                continue;
            }
            return std::nullopt;
        }
        if (c != '{') {
            ++i;
            continue;
        }
        if (i + 1 < n && text[i + 1] == '{') {
            i += 2;
            continue;
        }
        ++i;
        // index
        size_t start = i;
        while (i < n && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
        // Refuses "{}" and "{name}", which have no digits. The limit of six digits keeps std::stoi
        // within int, so it cannot throw.
        if (i == start || i - start > 6) return std::nullopt;
        const int index = std::stoi(std::string(text.substr(start, i - start)));
        // alignment
        while (i < n && text[i] == ' ') ++i;
        if (i < n && text[i] == ',') {
            ++i;
            while (i < n && text[i] == ' ') ++i;
            // The sign and width are checked for form only; their value is not kept.
            if (i < n && text[i] == '-') ++i;
            start = i;
            while (i < n && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
            if (i == start) return std::nullopt;
            while (i < n && text[i] == ' ') ++i;
        }
        // format
        if (i < n && text[i] == ':') {
            // The format text may be anything except braces. Stopping at '{' as well makes a
            // nested placeholder such as "{0:{1}}" fail the check below.
            ++i;
            while (i < n && text[i] != '}' && text[i] != '{') ++i;
        }
        if (i >= n || text[i] != '}') return std::nullopt;
        ++i;
        indexes.push_back(index);
    }
    // std::unique removes only neighbouring duplicates, so the sort has to come first.
    std::sort(indexes.begin(), indexes.end());
    indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
    return indexes;
}

}  // namespace platform
