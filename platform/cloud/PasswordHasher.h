#pragma once
// Internal: salted slow password hashes (PBKDF2-HMAC-SHA256, a random 16-byte salt per hash).

#include <cstdint>
#include <string_view>
#include <vector>

namespace platform::cloud::detail {

struct PasswordHash {
    std::vector<uint8_t> salt;
    std::vector<uint8_t> hash;
    int64_t iterations = 0;
};

PasswordHash HashPassword(std::string_view password, int64_t iterations);
// Recomputes with the stored salt and count; compares in constant time.
bool VerifyPassword(std::string_view password, const PasswordHash& stored);

}  // namespace platform::cloud::detail
