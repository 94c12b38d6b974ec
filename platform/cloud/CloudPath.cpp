/*
 * Splits slash-separated paths into segments and checks each one; a single bad segment makes the
 * whole parse return none. Database keys are checked against a deny list and for valid UTF-8,
 * storage segments against an ASCII allow list, so the two kinds of path accept different names.
 * ParseDbPath followed by JoinDbPath gives a database path its one normal form. Nothing here keeps
 * state between calls.
 */
#include "platform/cloud/CloudPath.h"

namespace platform::cloud::detail {

namespace {

constexpr size_t kMaxKeyBytes = 768;
constexpr size_t kMaxDbDepth = 32;
constexpr size_t kMaxStorageDepth = 8;
constexpr size_t kMaxStorageSegment = 255;

// The views point into path, so its text must outlive them. Empty pieces are kept, "a//b" giving
// "a", "", "b", which is how the parsers notice stray slashes. Empty input gives one empty piece,
// so both parsers handle it before calling.
std::vector<std::string_view> Split(std::string_view path) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    while (true) {
        size_t slash = path.find('/', start);
        if (slash == std::string_view::npos) {
            parts.push_back(path.substr(start));
            return parts;
        }
        parts.push_back(path.substr(start, slash - start));
        start = slash + 1;
    }
}

}  // namespace

bool IsValidUtf8(std::string_view s) {
    size_t i = 0;
    while (i < s.size()) {
        auto c = static_cast<unsigned char>(s[i]);
        size_t n;
        uint32_t cp;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            n = 1;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            n = 2;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            n = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        // n counts continuation bytes, so i + n is the index of the last one. The two bytes E2 82
        // alone give 0 + 2 >= 2 and fail before the loop could read past the end.
        if (i + n >= s.size()) return false;
        for (size_t k = 1; k <= n; ++k) {
            auto cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Refuses overlong forms, so a character has just one spelling: C0 AF decodes to 0x2F,
        // which is below 0x80, and cannot pass as a second form of '/'.
        if ((n == 1 && cp < 0x80) || (n == 2 && cp < 0x800) || (n == 3 && cp < 0x10000)) return false;
        if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += n + 1;
    }
    return true;
}

bool IsValidDbKey(std::string_view key) {
    if (key.empty() || key.size() > kMaxKeyBytes) return false;
    for (char ch : key) {
        // Where char is signed, bytes from 0x80 up are negative; without the cast they would count
        // as control characters and non-ASCII keys would fail.
        auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7F) return false;
        if (ch == '.' || ch == '#' || ch == '$' || ch == '[' || ch == ']' || ch == '/') return false;
    }
    return IsValidUtf8(key);
}

std::optional<Segments> ParseDbPath(std::string_view path) {
    // Drops one slash only: "//a" keeps an empty first segment and is refused.
    if (!path.empty() && path.front() == '/') path.remove_prefix(1);
    Segments segs;
    if (path.empty()) return segs;
    for (std::string_view part : Split(path)) {
        if (!IsValidDbKey(part)) return std::nullopt;
        segs.emplace_back(part);
    }
    if (segs.size() > kMaxDbDepth) return std::nullopt;
    return segs;
}

std::string JoinDbPath(const Segments& segs) {
    std::string out;
    for (const auto& s : segs) {
        out += '/';
        out += s;
    }
    return out;
}

std::optional<Segments> ParseStoragePath(std::string_view path) {
    if (!path.empty() && path.front() == '/') path.remove_prefix(1);
    if (path.empty()) return std::nullopt;
    Segments segs;
    for (std::string_view part : Split(path)) {
        if (part.empty() || part.size() > kMaxStorageSegment || part == "." || part == "..")
            return std::nullopt;
        for (char c : part) {
            bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '.' || c == '_' || c == '-';
            if (!ok) return std::nullopt;
        }
        segs.emplace_back(part);
    }
    if (segs.size() > kMaxStorageDepth) return std::nullopt;
    return segs;
}

bool IsSafeId(std::string_view id) {
    if (id.empty() || id.size() > 128) return false;
    for (char c : id) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                  c == '-';
        if (!ok) return false;
    }
    return true;
}

bool PathHasPrefix(std::string_view path, std::string_view prefix) {
    while (!prefix.empty() && prefix.back() == '/') prefix.remove_suffix(1);
    // With slashes trimmed from both sides, "/users/", "/users" and "users" are the same prefix,
    // and "/" becomes empty and matches everything.
    if (!prefix.empty() && prefix.front() == '/') prefix.remove_prefix(1);
    if (!path.empty() && path.front() == '/') path.remove_prefix(1);
    if (prefix.empty()) return true;
    if (path.substr(0, prefix.size()) != prefix) return false;
    return path.size() == prefix.size() || path[prefix.size()] == '/';
}

}  // namespace platform::cloud::detail
