#pragma once
// Internal: signed tokens (custom sign-in tokens and provider tokens) and random ids.
//
// A token is "v1." + base64url(payload JSON) + "." + base64url(HMAC-SHA256(key, "v1." + base64url(payload))).
// The payload has "typ" ("custom" or "provider"), "iat" and "exp" (milliseconds since the Unix epoch)
// and the fields of its kind. A token of one kind never passes as the other.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace platform::cloud::detail {

class TokenSigner {
public:
    explicit TokenSigner(std::vector<uint8_t> key);

    std::string Sign(const nlohmann::ordered_json& payload) const;
    // The payload of a well-formed token with a valid signature; none otherwise (no expiry check).
    std::optional<nlohmann::ordered_json> Verify(std::string_view token) const;

private:
    std::vector<uint8_t> m_key;
};

std::string Base64UrlEncode(const uint8_t* data, size_t size);
std::optional<std::vector<uint8_t>> Base64UrlDecode(std::string_view text);
std::optional<std::vector<uint8_t>> HexDecode(std::string_view hex);
std::string HexEncode(const uint8_t* data, size_t size);

// Random bytes from the OpenSSL generator (throws std::runtime_error when it fails).
std::vector<uint8_t> RandomBytes(size_t n);
// A random id of `length` characters of [A-Za-z0-9].
std::string RandomId(size_t length);

}  // namespace platform::cloud::detail
