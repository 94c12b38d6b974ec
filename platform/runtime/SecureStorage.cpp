/*
 * Keeps a map of string values in memory and mirrors it to one encrypted file. Construction reads
 * the file, opens it with the key from the neighbouring key file and parses the JSON object inside
 * into the map; lookups then touch memory only. A change goes the other way: the map is copied,
 * the copy is edited, turned into JSON, sealed and written, and it replaces the live map only once
 * the write has succeeded. One mutex covers the public reads and changes, while the private
 * helpers take no lock and rely on their caller for it.
 */
#include "platform/runtime/SecureStorage.h"

#include <fcntl.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <nlohmann/json.hpp>

#include "platform/runtime/AtomicFile.h"

namespace platform {

// Blob layout: magic (4) | nonce (12) | ciphertext | tag (16). The magic is also the AAD, so a
// blob of another format version fails authentication instead of being misread.
namespace {
constexpr unsigned char kMagic[4] = {'V', 'S', 'S', '1'};
constexpr size_t kNonceSize = 12;
constexpr size_t kTagSize = 16;

struct CipherCtxDeleter {
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, CipherCtxDeleter>;

// Clears a plaintext buffer before it is freed.
struct WipedString {
    // Clearing happens in the destructor, so each early return and exception path wipes the text
    // too. OPENSSL_cleanse is used because a plain memset just before a free may be optimised
    // away.
    std::string s;
    ~WipedString() {
        if (!s.empty()) OPENSSL_cleanse(s.data(), s.size());
    }
};

// Encrypts plain into a complete blob, or returns nullopt when any OpenSSL step fails. With 10
// bytes of plaintext the result is 4 + 12 + 10 + 16 = 42 bytes.
std::optional<std::string> Seal(const std::array<unsigned char, 32>& key, std::string_view plain) {
    unsigned char nonce[kNonceSize];
    // Every call draws a new nonce: using one twice under the same key breaks both the secrecy and
    // the authentication of GCM.
    if (RAND_bytes(nonce, sizeof nonce) != 1) return std::nullopt;
    CipherCtx ctx(EVP_CIPHER_CTX_new());
    if (!ctx) return std::nullopt;
    std::string out(reinterpret_cast<const char*>(kMagic), sizeof kMagic);
    out.append(reinterpret_cast<const char*>(nonce), sizeof nonce);
    size_t head = out.size();
    out.resize(head + plain.size() + kTagSize);
    auto* dst = reinterpret_cast<unsigned char*>(out.data()) + head;
    int len = 0, fin = 0;
    // The order matters: choose the cipher, set the nonce length, and only then pass key and
    // nonce. The update with a null output feeds the magic in as AAD; the next update overwrites
    // len, so the AAD is not counted as ciphertext. The tag can be fetched only after the final
    // call.
    if (EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) != 1 ||
        EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, key.data(), nonce) != 1 ||
        EVP_EncryptUpdate(ctx.get(), nullptr, &len, kMagic, sizeof kMagic) != 1 ||
        EVP_EncryptUpdate(ctx.get(), dst, &len, reinterpret_cast<const unsigned char*>(plain.data()),
                          static_cast<int>(plain.size())) != 1 ||
        EVP_EncryptFinal_ex(ctx.get(), dst + len, &fin) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, dst + len + fin) != 1)
        return std::nullopt;
    out.resize(head + static_cast<size_t>(len + fin) + kTagSize);
    return out;
}

// Reverses Seal: returns the plaintext only when the tag matches the key, nonce, magic and
// ciphertext, otherwise nullopt.
std::optional<std::string> Open(const std::array<unsigned char, 32>& key, std::string_view blob) {
    // At least 32 bytes are needed, which would be an empty ciphertext. Without this check the
    // subtraction for bodySize would wrap around to a huge size.
    if (blob.size() < sizeof kMagic + kNonceSize + kTagSize) return std::nullopt;
    if (blob.compare(0, sizeof kMagic, reinterpret_cast<const char*>(kMagic), sizeof kMagic) != 0)
        return std::nullopt;
    const auto* nonce = reinterpret_cast<const unsigned char*>(blob.data()) + sizeof kMagic;
    const auto* body = nonce + kNonceSize;
    size_t bodySize = blob.size() - sizeof kMagic - kNonceSize - kTagSize;
    unsigned char tag[kTagSize];
    // Copied out because the control call that sets the tag takes a non-const pointer, while the
    // blob is read-only.
    std::copy_n(body + bodySize, kTagSize, tag);
    CipherCtx ctx(EVP_CIPHER_CTX_new());
    if (!ctx) return std::nullopt;
    std::string out(bodySize, '\0');
    int len = 0, fin = 0;
    auto* dst = reinterpret_cast<unsigned char*>(out.data());
    // The tag is compared in the final call, so it has to be set before that. Until the final call
    // succeeds, the bytes in out are unauthenticated and must not be used.
    bool ok = EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
              EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) == 1 &&
              EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, key.data(), nonce) == 1 &&
              EVP_DecryptUpdate(ctx.get(), nullptr, &len, kMagic, sizeof kMagic) == 1 &&
              EVP_DecryptUpdate(ctx.get(), dst, &len, body, static_cast<int>(bodySize)) == 1 &&
              EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, tag) == 1 &&
              EVP_DecryptFinal_ex(ctx.get(), dst + len, &fin) == 1;
    if (!ok) {
        // A failed final call leaves decrypted but unverified bytes here, so they are wiped before
        // the buffer is freed.
        OPENSSL_cleanse(out.data(), out.size());
        return std::nullopt;
    }
    out.resize(static_cast<size_t>(len + fin));
    return out;
}
}  // namespace

SecureStorage::SecureStorage(std::filesystem::path file) : m_file(std::move(file)) {
    Load();
}

// Takes no lock, so no other thread may still be using the object when it is destroyed.
SecureStorage::~SecureStorage() {
    OPENSSL_cleanse(m_key.data(), m_key.size());
    for (auto& [k, v] : m_values)
        if (!v.empty()) OPENSSL_cleanse(v.data(), v.size());
}

std::filesystem::path SecureStorage::KeyFile() const {
    std::filesystem::path p = m_file;
    p += ".key";
    return p;
}

// Reads the install key, or makes one when there is none yet. The key file is created exclusively
// with owner-only bits; an existing one is narrowed back to 0600 if someone widened it.
bool SecureStorage::EnsureKey() {
    // The key is read or made once per object; later writes reuse the copy in memory.
    if (m_haveKey) return true;
    const auto keyFile = KeyFile();
    // O_NOFOLLOW makes the open fail if the key path is itself a symbolic link.
    int fd = ::open(keyFile.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd >= 0) {
        ::fchmod(fd, 0600);
        ssize_t n = ::read(fd, m_key.data(), m_key.size());
        ::close(fd);
        if (n == static_cast<ssize_t>(m_key.size())) {
            m_haveKey = true;
            return true;
        }
        // A truncated key cannot open anything that was sealed with it; start over with a new one.
        OPENSSL_cleanse(m_key.data(), m_key.size());
    }
    std::array<unsigned char, 32> fresh{};
    if (RAND_bytes(fresh.data(), static_cast<int>(fresh.size())) != 1) return false;
    std::string bytes(reinterpret_cast<const char*>(fresh.data()), fresh.size());
    bool ok = WriteFileAtomically(keyFile, bytes, 0600);
    OPENSSL_cleanse(bytes.data(), bytes.size());
    // The new key is adopted only after it has reached the disk. Otherwise a store could be sealed
    // with a key that is gone after a restart.
    if (ok) {
        m_key = fresh;
        m_haveKey = true;
    }
    OPENSSL_cleanse(fresh.data(), fresh.size());
    return ok;
}

// Runs from the constructor, before the object can be shared, and so without the lock. When no
// file could be read the store starts empty and this does not count as a failed load.
void SecureStorage::Load() {
    auto blob = ReadWholeFile(m_file);
    if (!blob) return;
    // Narrow a store file that was widened, like the key file.
    ::chmod(m_file.c_str(), 0600);
    if (!EnsureKey()) {
        m_loadFailed = true;
        return;
    }
    auto plain = Open(m_key, *blob);
    if (!plain) {
        m_loadFailed = true;
        return;
    }
    WipedString wiped{std::move(*plain)};
    // With exceptions turned off, malformed text gives a discarded value, which is tested below.
    auto doc = nlohmann::json::parse(wiped.s, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        m_loadFailed = true;
        return;
    }
    // Entries that are not strings are skipped, so the next successful write drops them from the
    // file.
    for (const auto& [k, v] : doc.items())
        if (v.is_string()) m_values.emplace(k, v.get<std::string>());
}

// Saves the given map rather than m_values, which lets callers try a change before adopting it.
// The caller must hold m_mutex, since the key members are used here.
bool SecureStorage::Write(const Values& values) {
    if (!EnsureKey()) return false;
    nlohmann::json doc = nlohmann::json::object();
    for (const auto& [k, v] : values) doc[k] = v;
    WipedString plain;
    try {
        // Strict handling throws on text that is not valid UTF-8, so a key or value with such
        // bytes makes the write return false and leaves the file as it was.
        plain.s = doc.dump(-1, ' ', false, nlohmann::json::error_handler_t::strict);
    } catch (const std::exception&) {
        return false;
    }
    auto blob = Seal(m_key, plain.s);
    return blob && WriteFileAtomically(m_file, *blob, 0600);
}

// Returns a copy, so the result stays valid after another thread changes the store. A stored empty
// string comes back as an empty string, and nullopt means the key is absent.
std::optional<std::string> SecureStorage::Get(std::string_view key) const {
    std::lock_guard lock(m_mutex);
    auto it = m_values.find(key);
    if (it == m_values.end()) return std::nullopt;
    return it->second;
}

bool SecureStorage::Has(std::string_view key) const {
    std::lock_guard lock(m_mutex);
    return m_values.find(key) != m_values.end();
}

bool SecureStorage::Set(std::string_view key, std::string_view value) {
    std::lock_guard lock(m_mutex);
    // The edit is made on a copy, so a failed write leaves m_values matching what was stored
    // before.
    Values next = m_values;
    next.insert_or_assign(std::string(key), std::string(value));
    if (!Write(next)) return false;
    m_values.swap(next);
    // The file has just been replaced by one sealed with the current key, so an earlier load
    // failure no longer applies.
    m_loadFailed = false;
    return true;
}

bool SecureStorage::Delete(std::string_view key) {
    std::lock_guard lock(m_mutex);
    // Deleting an absent key succeeds without touching the file.
    if (m_values.find(key) == m_values.end()) return true;
    Values next = m_values;
    next.erase(next.find(key));
    if (!Write(next)) return false;
    m_values.swap(next);
    return true;
}

bool SecureStorage::LoadFailed() const {
    std::lock_guard lock(m_mutex);
    return m_loadFailed;
}

}  // namespace platform
