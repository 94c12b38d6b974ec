/*
 * Finds the size of a local picture off the main thread and hands the result to an Image and the
 * callbacks as a Sprite. Load sorts the address by scheme, copies what the work needs into a Job
 * and posts it to the Player's worker, while the Complete routine waits for the job's done flag.
 * RunJob tries the cache, then the storage fetcher, then the data folder. Only the header is
 * parsed for a size; no pixels are decoded here.
 */
#include "platform/runtime/ImageLoader.h"

#include <openssl/evp.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <tuple>
#include <utility>

#include "platform/runtime/AtomicFile.h"
#include "platform/runtime/Player.h"

namespace platform {

// One load, shared by the loader's routine and the worker. The worker fills the result and then
// sets `done`; the routine reads it only after that.
struct ImageLoader::Job {
    // Input, fixed before the worker sees the job.
    std::string address;
    // Refused jobs are never posted. Storage jobs may use the cache and the fetcher before the
    // data folder; DataFile jobs go straight to the data folder.
    enum class Kind { Refused, Storage, DataFile } kind = Kind::Refused;
    std::filesystem::path dataFolder;
    std::filesystem::path cacheFile;  // empty: not cached
    StorageFetcher fetcher;
    std::shared_ptr<std::atomic<int64_t>> sourceReads;
    // Result.
    bool ok = false;
    int width = 0, height = 0;
    std::string error;
    std::atomic<bool> done{false};
};

namespace {

// The Player's image worker: one thread, started by the first load, joined with the Player.
class ImageWorker {
public:
    ImageWorker() = default;
    ImageWorker(const ImageWorker&) = delete;
    ImageWorker& operator=(const ImageWorker&) = delete;
    // The flag is set under the mutex so that the worker cannot miss it between testing its
    // condition and going to sleep. The join waits for a job already in progress.
    ~ImageWorker() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        if (m_thread.joinable()) m_thread.join();
    }

    // The job is queued before the thread starts, so a new worker finds it on its first check,
    // even if the notification comes before it waits.
    void Post(std::shared_ptr<ImageLoader::Job> job) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_jobs.push_back(std::move(job));
        if (!m_thread.joinable()) m_thread = std::thread([this] { Run(); });
        m_wake.notify_one();
    }

private:
    void Run();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::shared_ptr<ImageLoader::Job>> m_jobs;
    bool m_stop = false;
    std::thread m_thread;
};

// The worker is declared last and so destroyed first: its thread is joined before the other
// members go.
struct ImageLoaderStatics {
    std::mutex mutex;
    ImageLoader::StorageFetcher fetcher;
    std::shared_ptr<std::atomic<int64_t>> sourceReads = std::make_shared<std::atomic<int64_t>>(0);
    ImageWorker worker;
};

bool StartsWith(std::string_view s, std::string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
}

// "%41" and the like decoded; none for a broken escape or a NUL.
std::optional<std::string> PercentDecode(std::string_view s) {
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (c == '%') {
            // Both digits must exist: "%4" at the end is refused, while "%41" gives 4 * 16 + 1 =
            // 65, the letter A.
            if (i + 2 >= s.size()) return std::nullopt;
            const int hi = hex(s[i + 1]), lo = hex(s[i + 2]);
            if (hi < 0 || lo < 0) return std::nullopt;
            c = static_cast<char>(hi * 16 + lo);
            i += 2;
        }
        // Catches a raw NUL as well as a decoded "%00"; either would cut the path short in calls
        // that take C strings.
        if (c == '\0') return std::nullopt;
        out += c;
    }
    return out;
}

// The scheme of an address ("http" of "http://x"), empty when it has none (a plain path).
std::string_view SchemeOf(std::string_view address) {
    // Only the text before the first colon counts, and it must consist of scheme characters, so
    // "/a:b" is a plain path because of its slash.
    const size_t colon = address.find(':');
    if (colon == std::string_view::npos || colon == 0) return {};
    const std::string_view scheme = address.substr(0, colon);
    const bool letters = std::all_of(scheme.begin(), scheme.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' ||
               c == '-' || c == '.';
    });
    return letters ? scheme : std::string_view{};
}

// Whether `inner` lies strictly below `root` (both canonical).
bool Below(const std::filesystem::path& root, const std::filesystem::path& inner) {
    // Paths are compared by component, not by character: "/a/bc" is not below "/a/b". The second
    // test rules out the root itself.
    auto [rootEnd, innerIt] = std::mismatch(root.begin(), root.end(), inner.begin(), inner.end());
    return rootEnd == root.end() && innerIt != inner.end();
}

std::optional<std::string> ReadLimited(const std::filesystem::path& file, std::string& error) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(file, ec);
    if (ec) {
        error = "the file cannot be read";
        return std::nullopt;
    }
    // Checked before reading, so that an oversized file is not pulled into memory.
    if (size > ImageLoader::kMaxImageBytes) {
        error = "the file is too large for a picture";
        return std::nullopt;
    }
    auto bytes = ReadWholeFile(file);
    if (!bytes) {
        error = "the file cannot be read";
        return std::nullopt;
    }
    if (bytes->empty()) {
        error = "the file is empty";
        return std::nullopt;
    }
    return bytes;
}

void RunJob(ImageLoader::Job& job) {
    using Kind = ImageLoader::Job::Kind;
    if (job.kind == Kind::Refused) return;
    // A fetched picture read before is taken from the cache.
    if (!job.cacheFile.empty()) {
        std::error_code ec;
        if (std::filesystem::is_regular_file(job.cacheFile, ec)) {
            std::string ignored;
            // A cache entry that is empty, too large or unreadable falls through to the source,
            // and its message is kept out of job.error.
            if (auto bytes = ReadLimited(job.cacheFile, ignored)) {
                if (auto size = ImageLoader::ReadImageSize(*bytes)) std::tie(job.width, job.height) = *size;
                job.ok = true;
                return;
            }
        }
    }
    std::optional<std::filesystem::path> source;
    // Runs on the worker thread, so the fetcher must not rely on being on the main thread.
    if (job.kind == Kind::Storage && job.fetcher) source = job.fetcher(job.address);
    // Only fetched pictures are cached; a file of the data folder is read where it is.
    if (!source) job.cacheFile.clear();
    // A "file://" address the storage does not know may still name a file of the data folder.
    if (!source) source = ImageLoader::DataFolderFile(job.dataFolder, job.address);
    if (!source) {
        job.error = "the address names no file the app may read";
        return;
    }
    auto bytes = ReadLimited(*source, job.error);
    // Counts failed reads too; cache hits have returned earlier and are not counted.
    ++*job.sourceReads;
    if (!bytes) return;
    // An unrecognised header is not an error: the job still succeeds, with width and height left
    // at 0.
    if (auto size = ImageLoader::ReadImageSize(*bytes)) std::tie(job.width, job.height) = *size;
    job.ok = true;
    // A cache that cannot be written only costs the next load a read of the source.
    if (!job.cacheFile.empty()) WriteFileAtomically(job.cacheFile, *bytes, 0600);
}

void ImageWorker::Run() {
    for (;;) {
        std::shared_ptr<ImageLoader::Job> job;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stop || !m_jobs.empty(); });
            // Stop wins over waiting jobs, so shutting down does not work through the queue.
            if (m_stop) return;
            // The job is taken out under the lock but run after its release, so Post on the main
            // thread does not wait for file reads.
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        // An exception leaving the thread function would end the process, so it becomes the job's
        // error instead.
        try {
            RunJob(*job);
        } catch (const std::exception& e) {
            job->ok = false;
            job->error = e.what();
        }
        // Set after failures as well, or Complete would wait forever. The release store pairs with
        // the acquire load there and makes the plain result fields visible to the main thread.
        job->done.store(true, std::memory_order_release);
    }
}

}  // namespace

// Replaces a load still in progress. True means only that a load was started: a refused address
// also returns true and reports its error through Complete, as a failed read does.
bool ImageLoader::Load() {
    VORN_MAIN_THREAD_ONLY(*this, "ImageLoader::Load");
    if (!isActiveAndEnabled()) return false;
    Stop();
    Player& p = player();
    auto& statics = p.Statics<ImageLoaderStatics>();
    auto job = std::make_shared<Job>();
    // A copy, so changing url later does not affect this job.
    job->address = url;
    job->dataFolder = p.DataFolder();
    {
        std::lock_guard<std::mutex> lock(statics.mutex);
        job->sourceReads = statics.sourceReads;
        job->fetcher = statics.fetcher;
    }
    const std::string_view scheme = SchemeOf(url);
    if (url.empty()) {
        job->error = "no address";
    } else if (scheme.empty()) {
        job->kind = Job::Kind::DataFile;
    } else if (scheme == "file") {
        job->kind = Job::Kind::Storage;
        if (useCache) job->cacheFile = CacheFile(p, url);
    } else {
        job->error = "the address scheme is not allowed";
    }
    if (job->kind == Job::Kind::Refused) {
        // Nothing for the worker to do; the condition Complete waits for already holds.
        job->done = true;
    } else {
        statics.worker.Post(job);
    }
    m_running.handle = StartCoroutine(Complete(std::move(job)));
    return true;
}

Routine ImageLoader::Complete(std::shared_ptr<Job> job) {
    WaitUntil finished{[job] { return job->done.load(std::memory_order_acquire); }};
    co_await finished;
    // Cleared before the callbacks, so that one of them may call Load again without Stop
    // cancelling this very routine.
    m_running.handle = {};
    Image* image = target ? target : GetComponent<Image>();
    if (job->ok) {
        // Named after the job's own address, since url may have changed during the wait.
        const Sprite sprite("photo:" + AddressHash(job->address), job->width, job->height);
        if (image) image->sprite = sprite;
        if (onLoaded) onLoaded(sprite);
    } else {
        if (image) image->sprite = errorSprite;
        if (onError) onError(job->error);
    }
}

// Ends only the waiting routine, so no sprite is set and no callback runs. A posted job is not
// cancelled: the worker shares its ownership and may still fill the cache.
void ImageLoader::Stop() {
    if (m_running.handle) StopCoroutine(m_running.handle);
    m_running.handle = {};
}

bool ImageLoader::IsLoading() const {
    // The handle alone is not enough, as the routine can also be stopped from outside, for example
    // when the component is disabled.
    return m_running.handle && IsRunning(m_running.handle);
}

// Affects later loads only; a job already created holds its own copy of the fetcher.
void ImageLoader::SetStorageFetcher(Player& player, StorageFetcher fetcher) {
    auto& statics = player.Statics<ImageLoaderStatics>();
    std::lock_guard<std::mutex> lock(statics.mutex);
    statics.fetcher = std::move(fetcher);
}

void ImageLoader::StopAll(Player& player) {
    for (ImageLoader* loader : player.FindObjectsOfType<ImageLoader>(true)) loader->Stop();
}

int64_t ImageLoader::SourceReads(Player& player) {
    return player.Statics<ImageLoaderStatics>().sourceReads->load();
}

// Gives 64 lowercase hex digits for the 32-byte digest, so an address of any length or content
// becomes a file name of fixed length without separators.
std::string ImageLoader::AddressHash(std::string_view address) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(address.data(), address.size(), digest, &length, EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("SHA-256 failed");
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(length * 2);
    for (unsigned int i = 0; i < length; ++i) {
        out += kHex[digest[i] >> 4];
        out += kHex[digest[i] & 15];
    }
    return out;
}

std::filesystem::path ImageLoader::CacheFile(const Player& player, std::string_view address) {
    return player.CacheFolder() / "images" / AddressHash(address);
}

std::optional<std::pair<int, int>> ImageLoader::ReadImageSize(std::string_view b) {
    // The cast to unsigned char stops bytes from 0x80 up being sign-extended where char is signed.
    // None of these helpers checks bounds, so each use needs a size test first.
    auto byte = [&](size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(b[i])); };
    auto be16 = [&](size_t i) { return byte(i) << 8 | byte(i + 1); };
    auto be32 = [&](size_t i) { return be16(i) << 16 | be16(i + 2); };
    // PNG: the signature, then the IHDR chunk with width and height.
    static constexpr std::string_view kPng("\x89PNG\r\n\x1a\n", 8);
    if (StartsWith(b, kPng)) {
        // 24 bytes cover the signature (8), chunk length (4), chunk type (4), width (4) and height
        // (4), which puts the width at 16 and the height at 20.
        if (b.size() < 24 || b.substr(12, 4) != "IHDR") return std::nullopt;
        const uint32_t w = be32(16), h = be32(20);
        if (w > 0x7fffffffu || h > 0x7fffffffu) return std::nullopt;
        return std::pair<int, int>(static_cast<int>(w), static_cast<int>(h));
    }
    // JPEG: walk the segments to the first start-of-frame.
    if (b.size() >= 2 && byte(0) == 0xFF && byte(1) == 0xD8) {
        size_t i = 2;
        while (i + 4 <= b.size()) {
            if (byte(i) != 0xFF) return std::nullopt;
            const uint32_t marker = byte(i + 1);
            if (marker == 0xFF) {  // fill byte
                ++i;
                continue;
            }
            if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {  // no length
                i += 2;
                continue;
            }
            // The length includes its own two bytes but not the marker. A segment at 2 with length
            // 16 is followed by one at 2 + 2 + 16 = 20; refusing lengths below 2 keeps a bad file
            // from misaligning the walk.
            const size_t length = be16(i + 2);
            if (length < 2) return std::nullopt;
            // C4, C8 and CC lie in the frame range but are the Huffman table, reserved and
            // arithmetic coding markers.
            const bool frame =
                marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
            if (frame) {
                // After marker (2), length (2) and precision (1) come the height at i + 5 and the
                // width at i + 7, so nine bytes are needed. Height is stored first, hence the
                // swapped order in the result.
                if (i + 9 > b.size() || length < 7) return std::nullopt;
                return std::pair<int, int>(static_cast<int>(be16(i + 7)), static_cast<int>(be16(i + 5)));
            }
            if (marker == 0xD9 || marker == 0xDA) return std::nullopt;  // end, or scan data: no frame
            i += 2 + length;
        }
    }
    return std::nullopt;
}

std::optional<std::filesystem::path> ImageLoader::DataFolderFile(const std::filesystem::path& dataFolder,
                                                                 std::string_view address) {
    std::optional<std::string> decoded;
    if (StartsWith(address, "file://")) {
        address.remove_prefix(7);
        // Query and fragment are cut off before decoding, so an escaped "%3F" remains part of the
        // file name.
        decoded = PercentDecode(address.substr(0, address.find_first_of("?#")));
        if (!decoded || decoded->empty() || (*decoded)[0] != '/') return std::nullopt;
    } else {
        if (!SchemeOf(address).empty() || address.find('\0') != std::string_view::npos) return std::nullopt;
        // A plain path is taken literally, so a '%' in it is not an escape.
        decoded = std::string(address);
    }
    std::filesystem::path file(*decoded);
    for (const auto& part : file)
        if (part == "." || part == "..") return std::nullopt;
    if (file.is_relative()) file = dataFolder / file;
    std::error_code ec;
    // Both sides are resolved before the comparison, so a link inside the folder that leads
    // outside it is refused. canonical also fails for a file that does not exist.
    const auto root = std::filesystem::canonical(dataFolder, ec);
    if (ec) return std::nullopt;
    const auto real = std::filesystem::canonical(file, ec);  // follows every link
    if (ec || !Below(root, real) || !std::filesystem::is_regular_file(real, ec)) return std::nullopt;
    return real;
}

// Without this a cloned loader would set its sprite on the template's Image. A null target stays
// null, and Complete then looks for an Image on the loader's own object.
void ImageLoader::RemapReferences(const CloneMap& map) {
    target = map.Remap(target);
}

}  // namespace platform
