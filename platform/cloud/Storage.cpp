/*
 * Stores uploaded bytes as files under the backend's storage folder, with a database row per
 * object holding its size and token, and turns such objects into file addresses and back. Both
 * requests note the caller and the user at once, then post the work to the client core, which
 * checks the path, injected faults and access rules before touching the disk. An upload goes to a
 * temporary file that replaces the target only when complete. FileForDownloadUrl stands apart: it
 * needs no client, only an address and the storage folder.
 */
#include "platform/cloud/Storage.h"

#include <algorithm>
#include <fstream>

#include "platform/cloud/AccessRules.h"
#include "platform/cloud/AccountStore.h"
#include "platform/cloud/ClientCore.h"
#include "platform/cloud/CloudPath.h"
#include "platform/cloud/TokenSigner.h"

namespace platform::cloud {

using detail::ClientCore;
using detail::Issuer;

namespace {

std::string PercentEncode(const std::string& s) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // Unsigned, so that bytes from 0x80 up shift to an index of 0 to 15: 0xE9 becomes "%E9". The
    // slash is kept because whole paths are encoded.
    for (unsigned char c : s) {
        bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                    c == '_' || c == '.' || c == '~' || c == '/';
        if (keep) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::optional<std::string> PercentDecode(std::string_view s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '%') {
            out += s[i];
            continue;
        }
        // Two digits must follow the percent sign: "%41" passes with i = 0 and size 3, while "%4"
        // fails.
        if (i + 2 >= s.size()) return std::nullopt;
        auto bytes = detail::HexDecode(s.substr(i + 1, 2));
        // A decoded zero byte is refused, since it would cut the path short in system calls that
        // take C strings.
        if (!bytes || (*bytes)[0] == 0) return std::nullopt;
        out += static_cast<char>((*bytes)[0]);
        i += 2;
    }
    return out;
}

// Expects segments from ParseStoragePath. A segment starting with "/" would make the append below
// replace the whole path instead of extending it.
std::filesystem::path FileOf(ClientCore& core, const detail::Segments& segs) {
    std::filesystem::path p = core.Backend().storageDir;
    for (const auto& s : segs) p /= s;
    return p;
}

// The uid a storage request acts as (nobody when its account is gone).
std::string Who(ClientCore& core, const std::string& uid) {
    bool gone = false;
    std::string who = core.EffectiveUid(uid, gone);
    if (gone) core.DropUser(uid);
    return who;
}

}  // namespace

std::shared_ptr<UploadTask> Storage::PutBytes(std::string path, std::vector<uint8_t> bytes, Progress progress,
                                              PutDone done) {
    ClientCore& core = m_core;
    auto task = std::make_shared<UploadTask>();
    Issuer issuer = detail::CaptureIssuer();
    // Read at the time of the call, so a sign-in or sign-out while the work is queued does not
    // change whom it acts for.
    std::string uid = core.CurrentUid();
    core.Post([&core, task, issuer, uid, path = std::move(path), bytes = std::move(bytes),
               progress = std::move(progress), done = std::move(done)] {
        StorageMetadata meta;
        // The callbacks passed to Deliver capture locals by reference, so they rely on Deliver
        // running them before it returns. Metadata is handed over only on success; a failure
        // reports an empty one.
        auto finish = [&](const Outcome& o) {
            core.Deliver(issuer, [&] {
                if (done) done(o, o.Ok() ? meta : StorageMetadata{});
            });
        };
        auto segs = detail::ParseStoragePath(path);
        if (!segs) return finish(Outcome::Error(ErrorCode::InvalidPath, path));
        meta.path = detail::JoinDbPath(*segs);
        meta.size = static_cast<int64_t>(bytes.size());
        if (auto fault = core.CheckFaults(RequestKind::Upload, {meta.path})) return finish(*fault);
        if (task->IsCancelled()) return finish(Outcome::Error(ErrorCode::Cancelled));
        // Declared outside the try block so that the handler can delete a half-written file; empty
        // means there is nothing to delete.
        std::filesystem::path partFile;
        try {
            const detail::AccessRules& rules = core.Backend().rules;
            if (!rules.Loaded())
                return finish(Outcome::Error(ErrorCode::PermissionDenied, rules.NotLoadedDetail()));
            if (!rules.StorageWriteAllowed(Who(core, uid), *segs)) {
                return finish(Outcome::Error(ErrorCode::PermissionDenied, meta.path));
            }
            std::filesystem::path target = FileOf(core, *segs);
            std::filesystem::create_directories(target.parent_path());
            partFile = target;
            // The temporary file sits in the target's own folder, so the later rename stays within
            // one file system, and the random suffix keeps simultaneous uploads to one path from
            // writing into the same file.
            partFile += ".part-" + detail::RandomId(12);
            std::ofstream out(partFile, std::ios::binary | std::ios::trunc);
            if (!out) return finish(Outcome::Error(ErrorCode::Internal, "cannot write the file"));
            const size_t chunk = core.Backend().options.uploadChunkBytes;
            const auto total = static_cast<int64_t>(bytes.size());
            size_t sent = 0;
            // With chunks of 4, an upload of 10 bytes writes 4, 4 and 2 and reports 4, 8 and 10.
            // The body runs once even for an empty upload, which reports 0 of 0. The loop relies
            // on uploadChunkBytes being above zero, since sent grows by n each round.
            do {
                // A cancel or a dropped connection between two chunks ends the upload; nothing is stored.
                if (task->IsCancelled() || !core.IsOnline()) {
                    out.close();
                    std::filesystem::remove(partFile);
                    return finish(task->IsCancelled() ? Outcome::Error(ErrorCode::Cancelled)
                                                      : Outcome::Error(ErrorCode::Network));
                }
                size_t n = std::min(chunk, bytes.size() - sent);
                out.write(reinterpret_cast<const char*>(bytes.data() + sent),
                          static_cast<std::streamsize>(n));
                sent += n;
                core.Deliver(issuer, [&] {
                    if (progress) progress(static_cast<int64_t>(sent), total);
                });
            } while (sent < bytes.size());
            out.close();
            // Checked after the close because buffered bytes may fail only when flushed. This is
            // also the last point where a cancel counts, such as one made from the final progress
            // report.
            if (!out || task->IsCancelled()) {
                std::filesystem::remove(partFile);
                return finish(task->IsCancelled()
                                  ? Outcome::Error(ErrorCode::Cancelled)
                                  : Outcome::Error(ErrorCode::Internal, "cannot write the file"));
            }
            auto& db = core.Db();
            // The write lock is taken before the rename, so when two connections upload to the
            // same path, one finishes both its file and its row before the other starts on either.
            detail::SqliteTx tx(db, true);
            std::filesystem::rename(partFile, target);
            // The temporary name no longer exists, so the handler must not try to delete it.
            partFile.clear();
            detail::PutObject(db, meta.path, {total, detail::RandomId(24)}, core.Backend().NowMs());
            tx.Commit();
        } catch (const std::exception& e) {
            std::error_code ec;
            // The error_code form does not throw, so a failed clean-up cannot replace the error
            // being reported.
            if (!partFile.empty()) std::filesystem::remove(partFile, ec);
            return finish(Outcome::Error(ErrorCode::Internal, e.what()));
        }
        finish(Outcome::Success());
    });
    return task;
}

void Storage::GetDownloadUrl(std::string path, UrlDone done) {
    ClientCore& core = m_core;
    Issuer issuer = detail::CaptureIssuer();
    std::string uid = core.CurrentUid();
    core.Post([&core, issuer, uid, path = std::move(path), done = std::move(done)] {
        Outcome o;
        std::string url;
        auto segs = detail::ParseStoragePath(path);
        if (!segs) {
            o = Outcome::Error(ErrorCode::InvalidPath, path);
        } else if (auto fault = core.CheckFaults(RequestKind::DownloadUrl, {detail::JoinDbPath(*segs)})) {
            o = *fault;
        } else {
            try {
                std::string stored = detail::JoinDbPath(*segs);
                const detail::AccessRules& rules = core.Backend().rules;
                if (!rules.Loaded()) {
                    o = Outcome::Error(ErrorCode::PermissionDenied, rules.NotLoadedDetail());
                } else if (!rules.StorageReadAllowed(Who(core, uid), *segs)) {
                    o = Outcome::Error(ErrorCode::PermissionDenied, stored);
                } else {
                    auto obj = detail::FindObject(core.Db(), stored);
                    std::filesystem::path file = FileOf(core, *segs);
                    // An object counts as stored only when both its row and its file exist.
                    if (!obj || !std::filesystem::is_regular_file(file)) {
                        o = Outcome::Error(ErrorCode::ObjectNotFound, stored);
                    } else {
                        url = "file://" + PercentEncode(file.string()) + "?token=" + obj->token;
                    }
                }
            } catch (const std::exception& e) {
                o = Outcome::Error(ErrorCode::Internal, e.what());
            }
        }
        if (!o.Ok()) url.clear();
        core.Deliver(issuer, [&] {
            if (done) done(o, url);
        });
    });
}

std::optional<std::filesystem::path> FileForDownloadUrl(std::string_view url,
                                                        const std::filesystem::path& storageDir) {
    constexpr std::string_view scheme = "file://";
    if (url.substr(0, scheme.size()) != scheme) return std::nullopt;
    url.remove_prefix(scheme.size());
    // Cut before decoding, so that a "?" or "#" encoded within a file name stays part of the name.
    url = url.substr(0, url.find_first_of("?#"));
    auto decoded = PercentDecode(url);
    if (!decoded || decoded->empty() || (*decoded)[0] != '/') return std::nullopt;
    std::filesystem::path file(*decoded);
    for (const auto& part : file) {
        if (part == "." || part == "..") return std::nullopt;
    }
    std::error_code ec;
    // Both sides are resolved through symbolic links, so a link inside the folder is judged by
    // where it leads.
    auto root = std::filesystem::weakly_canonical(storageDir, ec);
    if (ec) return std::nullopt;
    auto real = std::filesystem::weakly_canonical(file, ec);
    if (ec) return std::nullopt;
    // Compares whole path components, not characters: for the root "/data/store", the file
    // "/data/store2/a" differs at "store2" although the text begins alike. Reaching the end of
    // real means the address names the folder itself.
    auto [rootEnd, fileIt] = std::mismatch(root.begin(), root.end(), real.begin(), real.end());
    if (rootEnd != root.end() || fileIt == real.end()) return std::nullopt;
    if (!std::filesystem::is_regular_file(real, ec)) return std::nullopt;
    return real;
}

}  // namespace platform::cloud
