/*
 * Creates random GUIDs and converts them to and from text. The 16 bytes are kept in text order, so
 * Parse and ToString walk them from first to last and place hyphens before the same four byte
 * indexes.
 */
#include "platform/core/Guid.h"

#include <stdexcept>

#include <openssl/rand.h>

namespace platform {

namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    // -1 cannot be a digit's value, so Parse can test both halves of a byte before combining them.
    return -1;
}

}  // namespace

Guid Guid::NewGuid() {
    std::array<uint8_t, 16> b{};
    if (RAND_bytes(b.data(), static_cast<int>(b.size())) != 1)
        throw std::runtime_error("random source failed");
    // The high half of byte 6 becomes 4 and the top two bits of byte 8 become 10, so 0xFF there
    // turns into 0xBF; the other 122 bits stay random.
    b[6] = static_cast<uint8_t>((b[6] & 0x0F) | 0x40);  // version 4
    b[8] = static_cast<uint8_t>((b[8] & 0x3F) | 0x80);  // RFC 4122 variant
    return Guid(b);
}

std::optional<Guid> Guid::Parse(std::string_view text) {
    // Braces are removed only around the hyphenated form; 32 digits in braces have length 34 and
    // are refused below.
    if (text.size() == 38 && text.front() == '{' && text.back() == '}') text = text.substr(1, 36);
    bool hyphens;
    if (text.size() == 36)
        hyphens = true;
    else if (text.size() == 32)
        hyphens = false;
    else
        return std::nullopt;
    std::array<uint8_t, 16> b{};
    size_t pos = 0;
    for (size_t i = 0; i < 16; ++i) {
        // Hyphens stand before bytes 4, 6, 8 and 10, at text offsets 8, 13, 18 and 23. One found
        // elsewhere fails as a hex digit. The length fixed above keeps every index inside the
        // text.
        if (hyphens && (i == 4 || i == 6 || i == 8 || i == 10)) {
            if (text[pos] != '-') return std::nullopt;
            ++pos;
        }
        int hi = HexValue(text[pos]);
        int lo = HexValue(text[pos + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        b[i] = static_cast<uint8_t>(hi << 4 | lo);
        pos += 2;
    }
    return Guid(b);
}

std::string Guid::ToString() const {
    return ToString('D');
}

std::string Guid::ToString(char format) const {
    static constexpr char kDigits[] = "0123456789abcdef";
    bool hyphens = format != 'N' && format != 'n';
    bool braces = format == 'B' || format == 'b';
    std::string out;
    // Room for the longest form: 32 digits, 4 hyphens and 2 braces.
    out.reserve(38);
    if (braces) out += '{';
    for (size_t i = 0; i < 16; ++i) {
        if (hyphens && (i == 4 || i == 6 || i == 8 || i == 10)) out += '-';
        out += kDigits[m_bytes[i] >> 4];
        out += kDigits[m_bytes[i] & 0x0F];
    }
    if (braces) out += '}';
    return out;
}

bool Guid::IsEmpty() const {
    for (uint8_t v : m_bytes)
        if (v) return false;
    return true;
}

}  // namespace platform
