#pragma once
// Whole-file reads and crash-safe whole-file writes for the small stores of the runtime
// (preferences, protected storage). A write goes to a temporary file in the same folder, is
// flushed to disk and then renamed over the target, so a reader sees the old or the new content,
// never a half-written file.

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The file's bytes; none when it does not exist or cannot be read.
std::optional<std::string> ReadWholeFile(const std::filesystem::path& path);

// Replaces the file with data, created with the given permission bits (not widened by the
// umask, and re-applied to an existing file). Creates missing parent folders. On failure returns
// false, leaves the old file as it was and puts the reason in *error when given.
bool WriteFileAtomically(const std::filesystem::path& path, std::string_view data, mode_t mode,
                         std::string* error = nullptr);

}  // namespace platform
