#pragma once
// The player's key-value preferences store: int, float and string values by key, kept in one
// JSON file that is loaded when the store is built and written by Save(). Every value keeps the
// type it was set with; a read of another type gives the caller's default (an int key read as
// a float is not converted). Setters only mark the store dirty; the Player calls SaveIfDirty() at
// the end of every frame, so many changes within one frame cost one write.
//
// Writes replace the file atomically: a crash mid-write leaves the previous content. A file that
// cannot be parsed is left untouched until the next successful save and the store starts empty.
// Main thread only.

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <variant>

namespace platform {

class Preferences {
public:
    explicit Preferences(std::filesystem::path file);

    int32_t GetInt(std::string_view key, int32_t defaultValue = 0) const;
    float GetFloat(std::string_view key, float defaultValue = 0.0f) const;
    std::string GetString(std::string_view key, std::string_view defaultValue = {}) const;

    // Sets the key to the value and type (replacing a value of another type); marks dirty.
    void SetInt(std::string_view key, int32_t value);
    void SetFloat(std::string_view key, float value);
    void SetString(std::string_view key, std::string_view value);

    bool HasKey(std::string_view key) const;
    // Both mark the store dirty when something was removed.
    void DeleteKey(std::string_view key);
    void DeleteAll();

    // Writes every value now. False on failure: the store stays dirty and the file unchanged.
    bool Save();
    // Save() when something changed since the last successful save; true when nothing is due.
    bool SaveIfDirty();
    bool IsDirty() const { return m_dirty; }

    // The file was present but unreadable or not a valid store when loaded.
    bool LoadFailed() const { return m_loadFailed; }
    // Reason of the last failed save (empty after a good one).
    const std::string& LastSaveError() const { return m_lastSaveError; }
    const std::filesystem::path& File() const { return m_file; }
    size_t Size() const { return m_values.size(); }

private:
    using Stored = std::variant<int32_t, float, std::string>;

    void Load();
    const Stored* Find(std::string_view key) const;

    std::filesystem::path m_file;
    std::map<std::string, Stored, std::less<>> m_values;
    bool m_dirty = false;
    bool m_loadFailed = false;
    std::string m_lastSaveError;
};

}  // namespace platform
