/*
 * Hashes passwords with PBKDF2-HMAC-SHA256 under a fresh random salt, and verifies one by deriving
 * again with the stored salt and iteration count.
 */
#include "platform/cloud/PasswordHasher.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <limits>
#include <stdexcept>

#include "platform/cloud/TokenSigner.h"

namespace platform::cloud::detail {

namespace {

constexpr size_t kSaltBytes = 16;
constexpr size_t kHashBytes = 32;

std::vector<uint8_t> Derive(std::string_view password, const std::vector<uint8_t>& salt, int64_t iterations) {
    // OpenSSL takes the count as an int, so a larger value would be changed by the cast below.
    if (iterations < 1 || iterations > std::numeric_limits<int>::max()) {
        throw std::invalid_argument("bad PBKDF2 iteration count");
    }
    std::vector<uint8_t> out(kHashBytes);
    if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt.data(),
                          static_cast<int>(salt.size()), static_cast<int>(iterations), EVP_sha256(),
                          static_cast<int>(out.size()), out.data()) != 1) {
        throw std::runtime_error("PBKDF2 failed");
    }
    return out;
}

}  // namespace

PasswordHash HashPassword(std::string_view password, int64_t iterations) {
    PasswordHash h;
    h.salt = RandomBytes(kSaltBytes);
    // Kept with the hash, so existing hashes still verify when new ones use another count.
    h.iterations = iterations;
    h.hash = Derive(password, h.salt, iterations);
    return h;
}

bool VerifyPassword(std::string_view password, const PasswordHash& stored) {
    // The comparison below reads kHashBytes from the stored hash, so another length must fail
    // here. A bad iteration count throws from Derive instead.
    if (stored.hash.size() != kHashBytes || stored.salt.empty()) return false;
    auto h = Derive(password, stored.salt, stored.iterations);
    // Takes the same time wherever the bytes differ.
    return CRYPTO_memcmp(h.data(), stored.hash.data(), h.size()) == 0;
}

}  // namespace platform::cloud::detail
