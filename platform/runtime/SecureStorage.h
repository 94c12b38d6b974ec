#pragma once
// Protected credential storage: string values by key (sign-in tokens and the like).
//
// It stands in for the phone's keystore-backed storage. The values live in their own file,
// created readable by its owner only (0600), and are encrypted at rest with AES-256-GCM under a
// random per-install key kept in an owner-only key file next to it ("<file>.key"). The whole
// key-value set is one authenticated blob, so neither the keys nor the values can be read in the
// clear and a changed file is detected. Every change is written at once and atomically.
//
// A store whose file cannot be decrypted (tampered, or its key file lost) reads as empty; the
// next Set replaces it. Values are secrets: never log what Get returns. Thread-safe.

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

class SecureStorage {
public:
    explicit SecureStorage(std::filesystem::path file);
    ~SecureStorage();
    SecureStorage(const SecureStorage&) = delete;
    SecureStorage& operator=(const SecureStorage&) = delete;

    std::optional<std::string> Get(std::string_view key) const;
    bool Has(std::string_view key) const;
    // Both write the file at once; false when it could not be written (memory keeps the old state).
    bool Set(std::string_view key, std::string_view value);
    bool Delete(std::string_view key);

    // The file existed but could not be opened with the key (tampered or the key was lost).
    bool LoadFailed() const;
    const std::filesystem::path& File() const { return m_file; }
    std::filesystem::path KeyFile() const;

private:
    using Values = std::map<std::string, std::string, std::less<>>;

    bool EnsureKey();
    void Load();
    bool Write(const Values& values);

    std::filesystem::path m_file;
    mutable std::mutex m_mutex;
    std::array<unsigned char, 32> m_key{};
    bool m_haveKey = false;
    bool m_loadFailed = false;
    Values m_values;
};

}  // namespace platform
