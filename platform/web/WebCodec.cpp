/*
 * Holds the text encodings, digests, random bytes and comparison used by the web client and
 * service. The encoders accept arbitrary bytes, while the decoders are strict and return none for
 * malformed input instead of a partial result. FormEncode and FormDecode build on Escape and
 * Unescape, and both digests go through DigestHex. The functions share no mutable state.
 */
#include "platform/web/WebCodec.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <array>
#include <stdexcept>

namespace platform::web::detail {

namespace {

std::string DigestHex(const EVP_MD* md, std::string_view bytes) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> out{};
    unsigned int size = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), out.data(), &size, md, nullptr) != 1)
        throw std::runtime_error("digest failed");
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(size * 2);
    for (unsigned int i = 0; i < size; ++i) {
        // The high half of the byte goes first, so 0xAF becomes "af". A digest of 16 bytes gives
        // 32 characters.
        hex.push_back(kHex[out[i] >> 4]);
        hex.push_back(kHex[out[i] & 15]);
    }
    return hex;
}

constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int Base64Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    // "=" ends up here too, so Base64Decode handles padding before it asks for a value.
    return -1;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool Unreserved(unsigned char c) {
    // The ranges are spelled out so that the result does not depend on the locale, as isalnum
    // would.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

void Escape(std::string& out, std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    // The bytes are read as unsigned so that c >> 4 stays within 0 to 15; a negative char would
    // index outside the table. The byte 0xC3 becomes "%C3". A "+" becomes "%2B", which matters for
    // Base64 values, since Unescape reads a bare "+" as a space.
    for (unsigned char c : text) {
        if (Unreserved(c)) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
        }
    }
}

std::optional<std::string> Unescape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            out.push_back(' ');
        } else if (c == '%') {
            // Both digits must be present: in "a%4" the sign is at 1 and 1 + 2 reaches the size 3,
            // so the text is refused.
            if (i + 2 >= text.size()) return std::nullopt;
            const int hi = HexValue(text[i + 1]);
            const int lo = HexValue(text[i + 2]);
            if (hi < 0 || lo < 0) return std::nullopt;
            // "%41" gives 4 * 16 + 1 = 65, the letter "A". The index then skips the two digits,
            // and the loop steps past the last one.
            out.push_back(static_cast<char>(hi * 16 + lo));
            i += 2;
        } else {
            out.push_back(c);
        }
    }
    return out;
}

}  // namespace

std::string Md5Hex(std::string_view bytes) {
    return DigestHex(EVP_md5(), bytes);
}

std::string Sha256Hex(std::string_view bytes) {
    return DigestHex(EVP_sha256(), bytes);
}

std::string Base64Encode(std::string_view bytes) {
    std::string out;
    // Rounds up to whole groups: 4 bytes need (4 + 2) / 3 * 4 = 8 characters.
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        // Three bytes form 24 bits, cut into four 6-bit indexes: "Man" is 0x4D616E, giving 19, 22,
        // 5, 46 and so "TWFu". The casts through uint8_t keep bytes above 127 from being
        // sign-extended over their neighbours.
        const uint32_t v = (uint32_t(uint8_t(bytes[i])) << 16) | (uint32_t(uint8_t(bytes[i + 1])) << 8) |
                           uint32_t(uint8_t(bytes[i + 2]));
        out.push_back(kBase64[(v >> 18) & 63]);
        out.push_back(kBase64[(v >> 12) & 63]);
        out.push_back(kBase64[(v >> 6) & 63]);
        out.push_back(kBase64[v & 63]);
    }
    const size_t rest = bytes.size() - i;
    if (rest > 0) {
        // The missing bytes count as zero: "M" gives "TQ==" and "Ma" gives "TWE=".
        uint32_t v = uint32_t(uint8_t(bytes[i])) << 16;
        if (rest == 2) v |= uint32_t(uint8_t(bytes[i + 1])) << 8;
        out.push_back(kBase64[(v >> 18) & 63]);
        out.push_back(kBase64[(v >> 12) & 63]);
        out.push_back(rest == 2 ? kBase64[(v >> 6) & 63] : '=');
        out.push_back('=');
    }
    return out;
}

std::optional<std::string> Base64Decode(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    std::string out;
    out.reserve(text.size() / 4 * 3);
    for (size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        int v[4];
        int pad = 0;
        for (int j = 0; j < 4; ++j) {
            const char c = text[i + j];
            if (c == '=') {
                // Padding only at the end of the last group, and at most two.
                if (!last || j < 2) return std::nullopt;
                v[j] = 0;
                ++pad;
            } else {
                // A character after padding, as in "TQ=A", is refused.
                if (pad > 0) return std::nullopt;
                v[j] = Base64Value(c);
                if (v[j] < 0) return std::nullopt;
            }
        }
        // "TQ==" gives 0x4D0000 and yields the one byte 0x4D. "TR==" gives 0x4D1000, whose low 16
        // bits are not zero, so it is refused below: a byte string has just one accepted spelling.
        const uint32_t bits =
            (uint32_t(v[0]) << 18) | (uint32_t(v[1]) << 12) | (uint32_t(v[2]) << 6) | uint32_t(v[3]);
        // Canonical form: the bits below the padding are zero.
        if ((pad == 1 && (bits & 0xFF) != 0) || (pad == 2 && (bits & 0xFFFF) != 0)) return std::nullopt;
        out.push_back(static_cast<char>((bits >> 16) & 0xFF));
        if (pad < 2) out.push_back(static_cast<char>((bits >> 8) & 0xFF));
        if (pad < 1) out.push_back(static_cast<char>(bits & 0xFF));
    }
    return out;
}

std::string FormEncode(const std::vector<FormField>& fields) {
    std::string out;
    for (const FormField& f : fields) {
        // A field writes at least its "=", so the text is no longer empty after the first one,
        // even when its name and value are.
        if (!out.empty()) out.push_back('&');
        Escape(out, f.name);
        out.push_back('=');
        Escape(out, f.value);
    }
    return out;
}

std::optional<std::vector<FormField>> FormDecode(std::string_view body) {
    std::vector<FormField> fields;
    size_t start = 0;
    // The last pair sets start to one past the size, which ends the loop; an empty body makes one
    // pass and gives no fields.
    while (start <= body.size()) {
        size_t end = body.find('&', start);
        if (end == std::string_view::npos) end = body.size();
        const std::string_view pair = body.substr(start, end - start);
        if (!pair.empty()) {
            // The first "=" splits the pair, so "a=b=c" has the value "b=c", and a pair without
            // one has an empty value. Empty pairs, as in "a=1&&b=2", are skipped.
            const size_t eq = pair.find('=');
            auto name = Unescape(pair.substr(0, eq));
            auto value = Unescape(eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1));
            if (!name || !value) return std::nullopt;
            fields.push_back({std::move(*name), std::move(*value)});
        }
        start = end + 1;
    }
    return fields;
}

std::string RandomBytes(size_t n) {
    std::string out(n, '\0');
    // The generator takes its length as an int, so n must fit in one.
    if (n > 0 && RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), static_cast<int>(n)) != 1)
        throw std::runtime_error("random bytes unavailable");
    return out;
}

bool ConstantTimeEqual(std::string_view a, std::string_view b) {
    // Unequal lengths return at once, so the time taken does reveal whether the lengths match.
    if (a.size() != b.size()) return false;
    return a.empty() || CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace platform::web::detail
