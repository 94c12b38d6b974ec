/*
 * Keeps each user's small text files and game logs under one folder per key. Every operation
 * builds its path anew from UserId through FolderOf and FileIn, which throw on an unsafe key or
 * name before the disk is touched. The public methods catch that, as they do I/O errors, log it
 * and return none, false or an empty string, so callers see no std::exception. Whole-file writes
 * go through WriteFileAtomically, while AppendGameLog adds to the end of a file with its own
 * descriptor.
 */
#include "account/VORN_UserFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "account/VORN_SafeId.h"
#include "foundation/core/VORN_FormatHelper.h"
#include "platform/runtime/AtomicFile.h"
#include "platform/runtime/Player.h"

namespace fs = std::filesystem;

namespace {

// Read and write for the owner only.
constexpr mode_t kFileMode = 0600;

// The key is checked before it is joined, because ".." would climb out of the user folder and an
// absolute path on the right of "/" would replace the left side.
fs::path FolderOf(const std::string& key) {
    if (!VORN_SafeId::IsSafeId(key)) throw std::invalid_argument("user folder: not a safe key");
    return platform::Player::Require().DataFolder() / "user" / key;
}

fs::path FileIn(const fs::path& folder, const std::string& filename) {
    if (!VORN_SafeId::IsSafeFileName(filename)) throw std::invalid_argument("user file: not a safe name");
    return folder / filename;
}

// write may take fewer bytes than asked, so done marks where the next call resumes: if 4 of 10
// bytes go out first, the next call offers the remaining 6.
void WriteAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        // A signal interrupted the call before any byte was written, so done still holds and the
        // same range is tried again.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw std::system_error(errno, std::generic_category(), "append");
        done += static_cast<size_t>(n);
    }
}

}  // namespace

std::string VORN_UserFile::GetFolderPath() const {
    try {
        return FolderOf(UserId).string();
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "GetFolderPath");
        return {};
    }
}

std::optional<std::string> VORN_UserFile::ReadFile(const std::string& filename) const {
    try {
        return platform::ReadWholeFile(FileIn(FolderOf(UserId), filename));
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "ReadFile: " + filename);
        return std::nullopt;
    }
}

void VORN_UserFile::WriteFile(const std::string& filename, const std::string& contents) const {
    try {
        std::string error;
        // A false result becomes an exception so that it reaches the same log call as an unsafe
        // key or name.
        if (!platform::WriteFileAtomically(FileIn(FolderOf(UserId), filename), contents, kFileMode, &error))
            throw std::runtime_error(error);
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "WriteFile: " + filename);
    }
}

std::optional<std::string> VORN_UserFile::ReadMissionFile() const {
    try {
        return ReadFile(MISSION_FILE_NAME);
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "ReadMissionFile");
        return std::nullopt;
    }
}

void VORN_UserFile::WriteMissionFile(const std::string& contents) const {
    WriteFile(MISSION_FILE_NAME, contents);
}

std::optional<std::string> VORN_UserFile::ReadConfigFile() const {
    try {
        return ReadFile(CONFIG_FILE_NAME);
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "ReadConfigFile");
        return std::nullopt;
    }
}

void VORN_UserFile::WriteConfigFile(const std::string& contents) const {
    WriteFile(CONFIG_FILE_NAME, contents);
}

std::optional<std::vector<std::string>> VORN_UserFile::ReadFileLines(const std::string& filename) const {
    std::optional<std::string> text = ReadFile(filename);
    if (!text) return std::nullopt;
    std::vector<std::string> lines;
    std::string line;
    for (size_t i = 0; i < text->size(); ++i) {
        char c = (*text)[i];
        if (c == '\r' || c == '\n') {
            // A moved-from string has no specified content, so the clear below is needed before
            // the next line is collected.
            lines.push_back(std::move(line));
            line.clear();
            // Steps over the "\n" of a "\r\n" pair, which would otherwise add an empty line:
            // "a\r\nb" gives "a" and "b".
            if (c == '\r' && i + 1 < text->size() && (*text)[i + 1] == '\n') ++i;
        } else {
            line.push_back(c);
        }
    }
    // Keeps a last line that has no line end. Text that ends with one adds nothing here, so "a\n"
    // gives one line and an empty file gives none.
    if (!line.empty()) lines.push_back(std::move(line));
    return lines;
}

bool VORN_UserFile::WriteFileLines(const std::string& filename, const std::vector<std::string>& lines) const {
    try {
        const fs::path folder = FolderOf(UserId);
        const fs::path file = FileIn(folder, filename);
        // A missing folder returns false without a log entry, unlike the failures that throw.
        if (!fs::is_directory(folder)) return false;
        std::string text;
        for (const auto& line : lines) {
            text += line;
            text += '\n';
        }
        std::string error;
        if (!platform::WriteFileAtomically(file, text, kFileMode, &error)) throw std::runtime_error(error);
        return true;
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "WriteFileLines: " + filename);
        return false;
    }
}

bool VORN_UserFile::AppendGameLog(const std::string& filename, const std::string& logText,
                                  const std::string& subPath) const {
    try {
        fs::path folder = FolderOf(UserId);
        if (!subPath.empty()) {
            if (!VORN_SafeId::IsSafeId(subPath))
                throw std::invalid_argument("user folder: not a safe sub-folder");
            folder /= subPath;
        }
        // The file name is checked before the folders are created, so a rejected name leaves no
        // new folder behind.
        const fs::path file = FileIn(folder, filename);
        fs::create_directories(folder);
        std::string text = logText;
        // The empty test must come first, since back() on an empty string is undefined; empty
        // logText appends a blank line.
        if (text.empty() || text.back() != '\n') text += '\n';
        // O_APPEND puts each write at the current end of the file; the mode matters only when the
        // file is created.
        int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, kFileMode);
        if (fd < 0) throw std::system_error(errno, std::generic_category(), "open");
        try {
            WriteAll(fd, text);
        } catch (...) {
            ::close(fd);
            throw;
        }
        // A write error can surface as late as close, so a failed close also counts as a failed
        // append.
        if (::close(fd) != 0) throw std::system_error(errno, std::generic_category(), "close");
        return true;
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "AppendLogLine");
        return false;
    }
}
