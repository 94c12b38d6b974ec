/*
 * Reads and replaces whole files through POSIX descriptors. A write runs in a fixed order: create
 * the parent folders, fill and sync a uniquely named temporary beside the target, rename it over
 * the target, then sync the folder. A failure up to and including the rename returns false with a
 * reason.
 */
#include "platform/runtime/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace platform {

namespace {

std::string Describe(const char* what, const std::filesystem::path& p, int err) {
    return std::string(what) + " " + p.string() + ": " + std::strerror(err);
}

// write may take fewer bytes than asked, so the loop drops what was taken and goes on: of 10 bytes
// with 4 written, the next call gets the last 6.
bool WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// Makes the rename itself durable. Best effort, since the new file is already in place by then.
void SyncFolder(const std::filesystem::path& dir) {
    int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

std::optional<std::string> ReadWholeFile(const std::filesystem::path& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string out;
    char buf[8192];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            // Drops the bytes gathered so far, so a partial read is not mistaken for the whole
            // file.
            return std::nullopt;
        }
        if (n == 0) break;
        out.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return out;
}

bool WriteFileAtomically(const std::filesystem::path& path, std::string_view data, mode_t mode,
                         std::string* error) {
    static std::atomic<unsigned> counter{0};
    const std::filesystem::path dir = path.parent_path();
    std::error_code ec;
    if (!dir.empty()) {
        std::filesystem::create_directories(dir, ec);
        if (ec) {
            if (error) *error = "cannot create " + dir.string() + ": " + ec.message();
            return false;
        }
    }
    // Unique per process and call, so two stores or threads never share a temporary file.
    std::filesystem::path tmp = path;
    tmp += ".tmp." + std::to_string(::getpid()) + "." + std::to_string(counter.fetch_add(1));

    // O_EXCL makes a leftover file of this name an error instead of reusing it.
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0) {
        if (error) *error = Describe("cannot create", tmp, errno);
        return false;
    }
    // The chain stops at the first failure, whose errno is saved before close and unlink can
    // overwrite it.
    bool ok = ::fchmod(fd, mode) == 0 && WriteAll(fd, data) && ::fsync(fd) == 0;
    int err = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (ok && ::rename(tmp.c_str(), path.c_str()) != 0) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        ::unlink(tmp.c_str());
        if (error) *error = Describe("cannot write", path, err);
        return false;
    }
    SyncFolder(dir);
    return true;
}

}  // namespace platform
