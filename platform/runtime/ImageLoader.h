#pragma once
// The image download-and-cache loader: a component on the object of the image it fills.
//
//     ImageLoader* loader = photoObject->AddComponent<ImageLoader>();
//     loader->url = address;
//     loader->target = image;               // null: the Image on the loader's object
//     loader->errorSprite = "avatar_00";    // shown when the load fails
//     loader->onLoaded = [](const Sprite& s) { ... };
//     loader->onError = [](const std::string& why) { ... };
//     loader->Load();
//
// Addresses:
//   - a cloud-storage download address: given to the Player's storage fetcher (SetStorageFetcher),
//     which names the stored file or refuses it; fetched files are kept in the disk cache, so a
//     second load of the same address reads the cache and not the source;
//   - a file inside the Player's data folder: a path (relative to the data folder, or absolute) or a
//     "file://" address of one. It is resolved (symbolic links followed) and must stay inside the
//     data folder: no "." or ".." parts, no link that leads out. Read in place, never cached.
//   - anything else (empty, "http:", "javascript:", a file elsewhere) is refused.
//
// The file is read on the Player's image worker thread; the completion is a routine of the loader
// that waits for the worker and runs on the main thread, never inside Load. On success the target
// shows the sprite "photo:<hash of the address>" (with the picture's width and height when its PNG
// or JPEG header gives them, else 0) and onLoaded gets it; on failure the target shows errorSprite
// and onError gets the reason. Stop, StopAll, disabling or destroying the loader end its load
// without a completion (the load runs as one of the component's routines).
//
// The disk cache lives in {cache folder}/images, one file per address named after the SHA-256 of
// the address, so no part of an address ever becomes a path.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/runtime/Component.h"
#include "platform/runtime/Widgets.h"

namespace platform {

class Player;

class ImageLoader : public Cloneable<ImageLoader> {
public:
    // The stored file a cloud-storage download address names, or none to refuse it. Called on the
    // image worker thread.
    using StorageFetcher = std::function<std::optional<std::filesystem::path>(std::string_view url)>;

    static constexpr size_t kMaxImageBytes = 16u << 20;

    std::string url;
    Image* target = nullptr;  // null: the Image on this object
    Sprite errorSprite;
    bool useCache = true;
    std::function<void(const Sprite&)> onLoaded;
    std::function<void(const std::string& error)> onError;

    // Starts a load of `url` (a running one of this loader ends first, without completion). False,
    // with nothing started and no callback, when the loader is not active and enabled.
    bool Load();
    // Ends this loader's running load without a completion.
    void Stop();
    bool IsLoading() const;

    // The fetcher of cloud-storage addresses for this Player (set by the app host); empty: every such
    // address is refused. Main thread.
    static void SetStorageFetcher(Player& player, StorageFetcher fetcher);
    // Ends every running load of the Player's loaders; none of them calls back afterwards.
    static void StopAll(Player& player);
    // How many source files (not cache files) the Player's loaders have read: lets tests see a
    // cache hit.
    static int64_t SourceReads(Player& player);

    // Lower-case hexadecimal SHA-256 of the address.
    static std::string AddressHash(std::string_view address);
    static std::filesystem::path CacheFile(const Player& player, std::string_view address);
    // Width and height from a PNG or JPEG header; none for other data or a header cut short.
    static std::optional<std::pair<int, int>> ReadImageSize(std::string_view bytes);
    // The file of the data folder an address names, resolved; none when it is no such file.
    static std::optional<std::filesystem::path> DataFolderFile(const std::filesystem::path& dataFolder,
                                                               std::string_view address);

    void RemapReferences(const CloneMap& map) override;
    std::string TypeName() const override { return "ImageLoader"; }

    struct Job;

private:
    Routine Complete(std::shared_ptr<Job> job);

    // The routine of the running load; a copy (a cloned loader) runs nothing.
    struct Running {
        RoutineHandle handle;
        Running() = default;
        Running(const Running&) {}
        Running& operator=(const Running&) {
            handle = {};
            return *this;
        }
    };
    Running m_running;
};

}  // namespace platform
