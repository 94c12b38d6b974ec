/*
 * Keeps typed values in a map and converts it to and from JSON text. The constructor fills the map
 * through Load, the getters read it through Find, and the setters and deletes change it and raise
 * m_dirty. Save writes the whole map at once, and only its success lowers m_dirty and
 * m_loadFailed. Load itself never writes, so a file it could not use stays as it was until then.
 */
#include "platform/runtime/Preferences.h"

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "platform/runtime/AtomicFile.h"

namespace platform {

// File layout: {"version":1,"values":{"<key>":{"int":5}|{"float":1.5}|{"string":"x"}}}. The
// type tag is explicit so a float that happens to be whole never comes back as an int.
namespace {
constexpr int kFormatVersion = 1;
constexpr const char* kInt = "int";
constexpr const char* kFloat = "float";
constexpr const char* kString = "string";
}  // namespace

Preferences::Preferences(std::filesystem::path file) : m_file(std::move(file)) {
    Load();
}

void Preferences::Load() {
    auto text = ReadWholeFile(m_file);
    if (!text) {
        // A missing file is an ordinary first start, not a failed load; only a file that exists
        // but could not be read sets the flag. The error_code overload reports trouble through ec
        // instead of throwing.
        std::error_code ec;
        m_loadFailed = std::filesystem::exists(m_file, ec);
        return;
    }
    // With exceptions off, bad JSON comes back as a discarded value, which the next test catches.
    auto doc = nlohmann::json::parse(*text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object() || !doc.contains("values") || !doc["values"].is_object()) {
        m_loadFailed = true;
        return;
    }
    // A malformed entry is dropped on its own; the others load.
    for (const auto& [key, entry] : doc["values"].items()) {
        if (!entry.is_object() || entry.size() != 1) continue;
        auto first = entry.begin();
        const std::string& tag = first.key();
        const auto& v = first.value();
        if (tag == kInt && v.is_number_integer()) {
            auto n = v.get<int64_t>();
            if (n >= std::numeric_limits<int32_t>::min() && n <= std::numeric_limits<int32_t>::max())
                m_values.emplace(key, static_cast<int32_t>(n));
        } else if (tag == kFloat && v.is_number()) {
            // A whole number is accepted here too, so {"float":2} loads as 2.0f. The range is
            // tested as a double before narrowing: 1e39 is finite but does not fit a float, so
            // that entry is dropped.
            double d = v.get<double>();
            if (std::isfinite(d) && std::fabs(d) <= std::numeric_limits<float>::max())
                m_values.emplace(key, static_cast<float>(d));
        } else if (tag == kString && v.is_string()) {
            m_values.emplace(key, v.get<std::string>());
        }
    }
}

// The map's transparent comparator lets a string_view be looked up without building a std::string.
// The pointer is good only while the entry stays in the map.
const Preferences::Stored* Preferences::Find(std::string_view key) const {
    auto it = m_values.find(key);
    return it == m_values.end() ? nullptr : &it->second;
}

int32_t Preferences::GetInt(std::string_view key, int32_t defaultValue) const {
    const Stored* s = Find(key);
    // get_if gives null for a value of another type, so a missing key and a type mismatch both end
    // in the default.
    const int32_t* v = s ? std::get_if<int32_t>(s) : nullptr;
    return v ? *v : defaultValue;
}

float Preferences::GetFloat(std::string_view key, float defaultValue) const {
    const Stored* s = Find(key);
    const float* v = s ? std::get_if<float>(s) : nullptr;
    return v ? *v : defaultValue;
}

std::string Preferences::GetString(std::string_view key, std::string_view defaultValue) const {
    const Stored* s = Find(key);
    const std::string* v = s ? std::get_if<std::string>(s) : nullptr;
    return v ? *v : std::string(defaultValue);
}

void Preferences::SetInt(std::string_view key, int32_t value) {
    m_values.insert_or_assign(std::string(key), value);
    m_dirty = true;
}

void Preferences::SetFloat(std::string_view key, float value) {
    // JSON has no NaN or infinity; such a value could not be saved, so it is not taken.
    if (!std::isfinite(value)) return;
    m_values.insert_or_assign(std::string(key), value);
    m_dirty = true;
}

void Preferences::SetString(std::string_view key, std::string_view value) {
    m_values.insert_or_assign(std::string(key), std::string(value));
    m_dirty = true;
}

bool Preferences::HasKey(std::string_view key) const {
    return Find(key) != nullptr;
}

void Preferences::DeleteKey(std::string_view key) {
    auto it = m_values.find(key);
    // Deleting an absent key leaves m_dirty alone, so it causes no write.
    if (it == m_values.end()) return;
    m_values.erase(it);
    m_dirty = true;
}

void Preferences::DeleteAll() {
    if (m_values.empty()) return;
    m_values.clear();
    m_dirty = true;
}

bool Preferences::Save() {
    nlohmann::json values = nlohmann::json::object();
    for (const auto& [key, v] : m_values) {
        // The double braces make an object with one member, so 5 becomes {"int":5}, the shape Load
        // requires.
        if (auto i = std::get_if<int32_t>(&v))
            values[key] = {{kInt, *i}};
        else if (auto f = std::get_if<float>(&v))
            values[key] = {{kFloat, static_cast<double>(*f)}};
        else
            values[key] = {{kString, std::get<std::string>(v)}};
    }
    nlohmann::json doc = {{"version", kFormatVersion}, {"values", std::move(values)}};
    std::string text;
    try {
        // Strings that are not valid UTF-8 are written with replacement characters, not refused.
        text = doc.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    } catch (const std::exception& e) {
        m_lastSaveError = e.what();
        return false;
    }
    // The flags change only after the write succeeded. On failure m_dirty keeps its value, so a
    // pending change is tried again by the next SaveIfDirty.
    if (!WriteFileAtomically(m_file, text, 0600, &m_lastSaveError)) return false;
    m_lastSaveError.clear();
    m_dirty = false;
    m_loadFailed = false;
    return true;
}

bool Preferences::SaveIfDirty() {
    return !m_dirty || Save();
}

}  // namespace platform
