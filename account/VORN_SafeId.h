#pragma once
// Checks for ids and names that become database path segments, folder names or file names. Ids come
// from the cloud, from peers and from files; one that passed here can neither climb out of its folder
// ("..", "/") nor address another node.

#include <cstddef>
#include <string_view>

class VORN_SafeId {
public:
    VORN_SafeId() = delete;

    static constexpr size_t MAX_ID_LENGTH = 128;

    // 1 to MAX_ID_LENGTH of [A-Za-z0-9_-].
    static bool IsSafeId(std::string_view id);
    // 1 to MAX_ID_LENGTH of [A-Za-z0-9._-], not "." or "..": one file name without a folder.
    static bool IsSafeFileName(std::string_view name);
};
