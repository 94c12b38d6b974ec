/*
 * Signs JSON payloads into text tokens and checks them again, and provides the encodings and
 * random values used for that and elsewhere in the library. A token is the version prefix, the
 * payload in unpadded base64url, a dot and the HMAC-SHA256 of everything before that dot. Sign
 * builds it and Verify takes it apart in the opposite order, looking at the payload only once the
 * signature matches. Decoders answer malformed text with nullopt, while failures of OpenSSL throw.
 */
#include "platform/cloud/TokenSigner.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <nlohmann/json.hpp>
#include <stdexcept>

namespace platform::cloud::detail {

namespace {

constexpr std::string_view kVersion = "v1.";
// The order must match the ranges in Base64UrlDecode, where "-" is 62 and "_" is 63.
constexpr char kB64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

std::vector<uint8_t> Hmac(const std::vector<uint8_t>& key, std::string_view data) {
    std::vector<uint8_t> out(EVP_MAX_MD_SIZE);
    unsigned int len = 0;
    if (!HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
              reinterpret_cast<const uint8_t*>(data.data()), data.size(), out.data(), &len)) {
        throw std::runtime_error("HMAC failed");
    }
    // The buffer has room for the largest digest; SHA-256 fills 32 bytes of it.
    out.resize(len);
    return out;
}

}  // namespace

std::string Base64UrlEncode(const uint8_t* data, size_t size) {
    std::string out;
    out.reserve((size + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 2 < size; i += 3) {
        uint32_t v = (uint32_t(data[i]) << 16) | (uint32_t(data[i + 1]) << 8) | data[i + 2];
        out += kB64[(v >> 18) & 63];
        out += kB64[(v >> 12) & 63];
        out += kB64[(v >> 6) & 63];
        out += kB64[v & 63];
    }
    // One leftover byte gives two characters and two give three, without "=" padding: the single
    // byte 0xFF becomes "_w" (63, then 48).
    if (size - i == 1) {
        uint32_t v = uint32_t(data[i]) << 16;
        out += kB64[(v >> 18) & 63];
        out += kB64[(v >> 12) & 63];
    } else if (size - i == 2) {
        uint32_t v = (uint32_t(data[i]) << 16) | (uint32_t(data[i + 1]) << 8);
        out += kB64[(v >> 18) & 63];
        out += kB64[(v >> 12) & 63];
        out += kB64[(v >> 6) & 63];
    }
    return out;
}

std::optional<std::vector<uint8_t>> Base64UrlDecode(std::string_view text) {
    // A single character beyond the groups of four carries 6 bits, too few for a byte, so no
    // encoder produces this length.
    if (text.size() % 4 == 1) return std::nullopt;
    std::vector<uint8_t> out;
    out.reserve(text.size() * 3 / 4);
    uint32_t acc = 0;
    int bits = 0;
    for (char c : text) {
        int v;
        if (c >= 'A' && c <= 'Z')
            v = c - 'A';
        else if (c >= 'a' && c <= 'z')
            v = c - 'a' + 26;
        else if (c >= '0' && c <= '9')
            v = c - '0' + 52;
        else if (c == '-')
            v = 62;
        else if (c == '_')
            v = 63;
        else
            return std::nullopt;
        // Old bits may fall off the top of acc; at most 6 unread ones are waiting when the next
        // character arrives. For "_w" acc reaches 4080: the upper 8 of its 12 bits give 255 and
        // the lower 4 are zero. "_x" would leave a 1 there and is refused.
        acc = (acc << 6) | static_cast<uint32_t>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<uint8_t>((acc >> bits) & 0xFF));
        }
    }
    // Leftover bits must be zero, so that each token has exactly one text form.
    if (bits > 0 && (acc & ((1u << bits) - 1)) != 0) return std::nullopt;
    return out;
}

// Takes digits of either case; "4F" gives 4 * 16 + 15 = 79. Empty text gives an empty vector, not
// nullopt.
std::optional<std::vector<uint8_t>> HexDecode(std::string_view hex) {
    if (hex.size() % 2 != 0) return std::nullopt;
    std::vector<uint8_t> out;
    out.reserve(hex.size() / 2);
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    for (size_t i = 0; i < hex.size(); i += 2) {
        int hi = nibble(hex[i]), lo = nibble(hex[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out.push_back(static_cast<uint8_t>(hi * 16 + lo));
    }
    return out;
}

std::string HexEncode(const uint8_t* data, size_t size) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    out.reserve(size * 2);
    for (size_t i = 0; i < size; ++i) {
        out += digits[data[i] >> 4];
        out += digits[data[i] & 15];
    }
    return out;
}

std::vector<uint8_t> RandomBytes(size_t n) {
    std::vector<uint8_t> out(n);
    if (n > 0 && RAND_bytes(out.data(), static_cast<int>(n)) != 1)
        throw std::runtime_error("RAND_bytes failed");
    return out;
}

std::string RandomId(size_t length) {
    static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string out;
    out.reserve(length);
    // Each round draws fresh bytes to make up for dropped ones. Without dropping, 248 to 255 would
    // map to the first 8 characters again and favour them.
    while (out.size() < length) {
        // 62 * 4 = 248: bytes from 248 up are dropped so that every character is equally likely.
        for (uint8_t b : RandomBytes(length)) {
            if (b < 248 && out.size() < length) out += alphabet[b % 62];
        }
    }
    return out;
}

TokenSigner::TokenSigner(std::vector<uint8_t> key) : m_key(std::move(key)) {
    if (m_key.size() < 16) throw std::invalid_argument("token key must have at least 16 bytes");
}

std::string TokenSigner::Sign(const nlohmann::ordered_json& payload) const {
    // dump throws when a string in the payload is not valid UTF-8.
    std::string body = payload.dump();
    std::string head =
        std::string(kVersion) + Base64UrlEncode(reinterpret_cast<const uint8_t*>(body.data()), body.size());
    // The MAC covers the version prefix too, so the prefix cannot be swapped without breaking the
    // signature.
    auto mac = Hmac(m_key, head);
    return head + "." + Base64UrlEncode(mac.data(), mac.size());
}

std::optional<nlohmann::ordered_json> TokenSigner::Verify(std::string_view token) const {
    // The length limit comes first, so oversized input costs no hashing or decoding.
    if (token.size() > 16384 || token.substr(0, kVersion.size()) != kVersion) return std::nullopt;
    size_t dot = token.find('.', kVersion.size());
    // Exactly one dot may follow the prefix, the one before the signature.
    if (dot == std::string_view::npos || token.find('.', dot + 1) != std::string_view::npos)
        return std::nullopt;
    std::string_view head = token.substr(0, dot);
    auto sig = Base64UrlDecode(token.substr(dot + 1));
    auto mac = Hmac(m_key, head);
    // Sizes are compared first because CRYPTO_memcmp reads mac.size() bytes from both sides; its
    // running time does not reveal how many bytes matched.
    if (!sig || sig->size() != mac.size() || CRYPTO_memcmp(sig->data(), mac.data(), mac.size()) != 0) {
        return std::nullopt;
    }
    auto body = Base64UrlDecode(head.substr(kVersion.size()));
    if (!body) return std::nullopt;
    // With exceptions turned off, bad JSON comes back as a discarded value. The fields of the
    // payload are not examined here; judging them is up to the caller.
    auto j = nlohmann::ordered_json::parse(body->begin(), body->end(), nullptr, false);
    if (j.is_discarded() || !j.is_object()) return std::nullopt;
    return j;
}

}  // namespace platform::cloud::detail
