#pragma once
// 128-bit identifiers: random version-4 GUIDs and their text forms.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

class Guid {
public:
    // The empty GUID (all zero).
    constexpr Guid() = default;
    // Bytes in text order (the first byte gives the first two hex digits).
    explicit constexpr Guid(const std::array<uint8_t, 16>& bytes) : m_bytes(bytes) {}

    // A random version-4 GUID from the system's cryptographic source; std::runtime_error if that source
    // fails.
    static Guid NewGuid();
    // Accepts the "8-4-4-4-12" form (optionally in braces) and the 32-digit "N" form, either case;
    // none for anything else.
    static std::optional<Guid> Parse(std::string_view text);

    // "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx", lower case
    std::string ToString() const;
    // 'D' (as ToString), 'N' (32 digits, no hyphens) or 'B' (D in braces); any other letter gives D.
    std::string ToString(char format) const;
    std::string ToStringN() const { return ToString('N'); }

    bool IsEmpty() const;
    const std::array<uint8_t, 16>& Bytes() const { return m_bytes; }
    int Version() const { return m_bytes[6] >> 4; }

    auto operator<=>(const Guid&) const = default;

private:
    std::array<uint8_t, 16> m_bytes{};
};

}  // namespace platform
