#pragma once
// Internal: parsing and checking of database and storage paths, and of ids that become path segments.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::cloud::detail {

using Segments = std::vector<std::string>;

// A database key: 1 to 768 bytes of valid UTF-8 without '.', '#', '$', '[', ']', '/' or control
// characters (so ".." and "." are never keys).
bool IsValidDbKey(std::string_view key);

// "users/u1/n", "/users/u1/n" -> {"users","u1","n"}; "" and "/" -> root (no segments). None when any
// segment is not a valid key (an empty segment, "a//b", "a/", "a/../b", "a#b" ...).
std::optional<Segments> ParseDbPath(std::string_view path);

// The stored form: "/users/u1/n"; "" for the root.
std::string JoinDbPath(const Segments& segs);

// A storage path: 1 to 8 segments of [A-Za-z0-9._-], none of them "." or "..", each at most 255 bytes;
// an optional leading "/".
std::optional<Segments> ParseStoragePath(std::string_view path);

// An id fit to be a path segment and a file name: 1 to 128 of [A-Za-z0-9_-].
bool IsSafeId(std::string_view id);

bool IsValidUtf8(std::string_view s);

// Whole-segment prefix: "/users" covers "/users" and "/users/x", not "/usersX"; "" covers everything.
bool PathHasPrefix(std::string_view path, std::string_view prefix);

}  // namespace platform::cloud::detail
