#pragma once
// File storage of one client connection: put bytes at a path with progress reports, cancel, and ask
// for a download address.
//
// Requests run on the client's worker thread in the order issued; progress reports and the completion
// are called there with the issuing Player current.
//
// Paths: 1 to 8 segments of [A-Za-z0-9._-], none of them "." or ".." (InvalidPath otherwise); a leading
// "/" is allowed ("/images/u1.png" and "images/u1.png" are the same object).
//
// Access rules: the "storage" rules of the access rules file (format in Database.h, without
// "create_only"): "write" grants uploads (replacing what is stored), "read" the download address.
// Everything no rule grants is refused with PermissionDenied.
//
// Download address: "file://" + the stored file's absolute path (percent-encoded) + "?token=" + a token
// that changes with every upload, so a new upload gives a new address. The image loader turns it back
// into the file with FileForDownloadUrl (it accepts only files inside the storage folder).

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cloud/CloudTypes.h"

namespace platform::cloud {

namespace detail {
class ClientCore;
}

// The handle of a running upload.
class UploadTask {
public:
    // The upload ends as Cancelled at its next step (before it starts, or between two chunks); nothing
    // is stored and the previous file at that path stays. No effect once it has finished.
    void Cancel() { m_cancelled = true; }
    bool IsCancelled() const { return m_cancelled; }

private:
    std::atomic<bool> m_cancelled{false};
};

struct StorageMetadata {
    std::string path;  // normalised, "/images/u1.png"
    int64_t size = 0;
};

class Storage {
public:
    // bytes sent so far, total bytes: after each chunk (BackendOptions::uploadChunkBytes), the last
    // report with sent == total.
    using Progress = std::function<void(int64_t sent, int64_t total)>;
    using PutDone = std::function<void(const Outcome&, const StorageMetadata&)>;
    using UrlDone = std::function<void(const Outcome&, const std::string& url)>;

    explicit Storage(detail::ClientCore& core) : m_core(core) {}

    std::shared_ptr<UploadTask> PutBytes(std::string path, std::vector<uint8_t> bytes, Progress progress,
                                         PutDone done);
    // ObjectNotFound when nothing is stored at the path.
    void GetDownloadUrl(std::string path, UrlDone done);

private:
    detail::ClientCore& m_core;
};

// The stored file a download address names, when it lies inside storageDir and exists; none otherwise.
std::optional<std::filesystem::path> FileForDownloadUrl(std::string_view url,
                                                        const std::filesystem::path& storageDir);

}  // namespace platform::cloud
