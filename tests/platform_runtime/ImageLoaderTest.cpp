#include "platform/runtime/ImageLoader.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/runtime/Player.h"
#include "platform/runtime/Widgets.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestPlayer.h"

namespace {

namespace fs = std::filesystem;
using platform::ImageLoader;
using platform::Sprite;

std::string Be32(uint32_t v) {
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
            static_cast<char>(v)};
}

// The start of a PNG file: signature and IHDR chunk.
std::string Png(uint32_t w, uint32_t h) {
    return std::string("\x89PNG\r\n\x1a\n", 8) + Be32(13) + "IHDR" + Be32(w) + Be32(h) + std::string(5, '\0');
}

// The start of a JPEG file: SOI, an APP0 segment, then a baseline frame header.
std::string Jpeg(uint16_t w, uint16_t h) {
    std::string s = "\xFF\xD8\xFF\xE0";
    s += std::string("\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00", 16);
    s += "\xFF\xC0";
    s += std::string("\x00\x11\x08", 3);
    s += {static_cast<char>(h >> 8), static_cast<char>(h), static_cast<char>(w >> 8), static_cast<char>(w)};
    s += std::string(12, '\x01');
    return s;
}

void Write(const fs::path& file, const std::string& bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

// What one load called back with.
struct Outcome {
    std::optional<Sprite> loaded;
    std::optional<std::string> error;
    int calls = 0;
};

// A Player whose data folder holds a picture, with a stand-in storage folder outside it and a
// fetcher that knows its addresses ("file://{storage file}?token=...").
class ImageLoaderTest : public ::testing::Test {
protected:
    ImageLoaderTest() {
        Write(tp->DataFolder() / "photos" / "a.png", Png(3, 2));
        Write(m_outside / "secret.png", Png(9, 9));
        Write(m_outside / "dir" / "b.png", Png(9, 9));
        Write(StorageFile(), Jpeg(64, 48));
        ImageLoader::SetStorageFetcher(*tp, [this](std::string_view url) -> std::optional<fs::path> {
            ++m_fetches;
            const std::string known = "file://" + StorageFile().string();
            if (url.substr(0, known.size()) != known || !fs::exists(StorageFile())) return std::nullopt;
            return StorageFile();
        });
    }

    fs::path StorageFile() const { return m_outside / "storage" / "images" / "u1.jpg"; }
    std::string StorageUrl(const std::string& token = "t1") const {
        return "file://" + StorageFile().string() + "?token=" + token;
    }

    ImageLoader* NewLoader(const std::string& name) {
        platform::GameObject* obj = tp->CreateObject(name);
        obj->AddComponent<platform::Image>()->sprite = "before";
        ImageLoader* loader = obj->AddComponent<ImageLoader>();
        loader->errorSprite = "error_placeholder";
        return loader;
    }

    // Starts a load of `url` on a new loader; the outcome fills in when it calls back.
    ImageLoader* Start(const std::string& url, Outcome& out) {
        ImageLoader* loader = NewLoader("Loader" + std::to_string(++m_objects));
        loader->url = url;
        loader->onLoaded = [&out](const Sprite& s) {
            out.loaded = s;
            ++out.calls;
        };
        loader->onError = [&out](const std::string& e) {
            out.error = e;
            ++out.calls;
        };
        EXPECT_TRUE(loader->Load());
        return loader;
    }

    // Steps frames (the worker runs in real time) until pred holds; false after 20 s of wall time.
    bool RunUntil(const std::function<bool()>& pred) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!pred()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            tp.Frames(1);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return true;
    }
    // Steps frames for a while of wall time, for tests that expect nothing to happen.
    void RunIdle() {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(150);
        while (std::chrono::steady_clock::now() < end) {
            tp.Frames(1);
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
    }

    testing_support::TempFolder m_outsideFolder;
    fs::path m_outside = m_outsideFolder.Path();
    std::atomic<int> m_fetches{0};
    int m_objects = 0;
    // Last, so it ends first: its worker may still call the fetcher until then.
    testing_support::TestPlayer tp;
};

TEST_F(ImageLoaderTest, AcceptsStorageAndDataFolderFilesAndRefusesEveryOtherAddress) {
    fs::create_symlink(m_outside / "secret.png", tp->DataFolder() / "link.png");
    fs::create_directory_symlink(m_outside / "dir", tp->DataFolder() / "dirlink");
    const std::string data = tp->DataFolder().string();
    struct Case {
        std::string url;
        bool ok;
        int width, height;
    };
    const std::vector<Case> cases = {
        {StorageUrl(), true, 64, 48},
        {"photos/a.png", true, 3, 2},
        {data + "/photos/a.png", true, 3, 2},
        {"file://" + data + "/photos/a.png", true, 3, 2},
        {"file://" + data + "/photos/%61.png", true, 3, 2},
        {"", false, 0, 0},
        {"http://example.com/a.png", false, 0, 0},
        {"https://example.com/a.png", false, 0, 0},
        {"javascript:alert(1)", false, 0, 0},
        {"file:///etc/passwd", false, 0, 0},
        {"file://" + (m_outside / "secret.png").string(), false, 0, 0},
        {(m_outside / "secret.png").string(), false, 0, 0},
        {"../secret.png", false, 0, 0},
        {"photos/../photos/a.png", false, 0, 0},
        {"./photos/a.png", false, 0, 0},
        {"file://" + data + "/photos/%2e%2e/photos/a.png", false, 0, 0},
        {"link.png", false, 0, 0},
        {"dirlink/b.png", false, 0, 0},
        {"photos/missing.png", false, 0, 0},
        {"photos", false, 0, 0},
        {"file://" + data + "/photos/%zz.png", false, 0, 0},
        {"file://" + (m_outside / "storage" / "other.jpg").string() + "?token=t1", false, 0, 0},
    };
    for (const Case& c : cases) {
        Outcome out;
        ImageLoader* loader = Start(c.url, out);
        ASSERT_TRUE(RunUntil([&] { return out.calls > 0; })) << c.url;
        tp.Frames(2);
        EXPECT_EQ(out.calls, 1) << c.url;
        const platform::Image* image = loader->GetComponent<platform::Image>();
        if (c.ok) {
            ASSERT_TRUE(out.loaded) << c.url << ": " << out.error.value_or("");
            EXPECT_EQ(out.loaded->name, "photo:" + ImageLoader::AddressHash(c.url)) << c.url;
            EXPECT_EQ(out.loaded->width, c.width) << c.url;
            EXPECT_EQ(out.loaded->height, c.height) << c.url;
            EXPECT_EQ(image->sprite, *out.loaded) << c.url;
        } else {
            EXPECT_FALSE(out.loaded) << c.url;
            EXPECT_TRUE(out.error) << c.url;
            EXPECT_EQ(image->sprite.name, "error_placeholder") << c.url;
        }
        EXPECT_FALSE(loader->IsLoading());
    }
}

TEST_F(ImageLoaderTest, AFetchedPictureIsReadOnceThenComesFromTheCache) {
    Outcome first;
    Start(StorageUrl(), first);
    ASSERT_TRUE(RunUntil([&] { return first.calls > 0; }));
    ASSERT_TRUE(first.loaded) << first.error.value_or("");
    EXPECT_EQ(ImageLoader::SourceReads(*tp), 1);
    // Cached under the hash of the address; no part of the address names the file.
    const fs::path cached = ImageLoader::CacheFile(*tp, StorageUrl());
    EXPECT_EQ(cached.parent_path(), tp->CacheFolder() / "images");
    EXPECT_EQ(cached.filename().string(), ImageLoader::AddressHash(StorageUrl()));
    EXPECT_EQ(cached.filename().string().size(), 64u);
    EXPECT_TRUE(fs::is_regular_file(cached));

    // The source goes away: the same address still loads, from the cache, with its size.
    fs::remove(StorageFile());
    const int fetches = m_fetches;
    Outcome second;
    Start(StorageUrl(), second);
    ASSERT_TRUE(RunUntil([&] { return second.calls > 0; }));
    ASSERT_TRUE(second.loaded) << second.error.value_or("");
    EXPECT_EQ(*second.loaded, *first.loaded);
    EXPECT_EQ(second.loaded->width, 64);
    EXPECT_EQ(ImageLoader::SourceReads(*tp), 1);
    EXPECT_EQ(m_fetches, fetches);

    // A new address (a new upload) is fetched again; it is gone now, so it fails.
    Outcome third;
    Start(StorageUrl("t2"), third);
    ASSERT_TRUE(RunUntil([&] { return third.calls > 0; }));
    EXPECT_TRUE(third.error);
    EXPECT_GT(m_fetches, fetches);

    // Without the cache nothing is kept.
    Write(StorageFile(), Jpeg(8, 8));
    Outcome uncached;
    ImageLoader* loader = NewLoader("Uncached");
    loader->url = StorageUrl("t3");
    loader->useCache = false;
    loader->onLoaded = [&](const Sprite& s) {
        uncached.loaded = s;
        ++uncached.calls;
    };
    ASSERT_TRUE(loader->Load());
    ASSERT_TRUE(RunUntil([&] { return uncached.calls > 0; }));
    EXPECT_FALSE(fs::exists(ImageLoader::CacheFile(*tp, StorageUrl("t3"))));
    // Files of the data folder are read in place, never copied into the cache.
    Outcome local;
    Start("photos/a.png", local);
    ASSERT_TRUE(RunUntil([&] { return local.calls > 0; }));
    EXPECT_FALSE(fs::exists(ImageLoader::CacheFile(*tp, "photos/a.png")));
}

TEST_F(ImageLoaderTest, AFailureShowsThePlaceholderAndCallsOnlyTheFailureCallback) {
    Write(tp->DataFolder() / "empty.png", "");
    for (const std::string url : {"photos/missing.png", "empty.png", "http://example.com/a.png"}) {
        Outcome out;
        ImageLoader* loader = Start(url, out);
        // Never inside Load: the target keeps its picture until the completion.
        EXPECT_EQ(out.calls, 0);
        EXPECT_EQ(loader->GetComponent<platform::Image>()->sprite.name, "before");
        ASSERT_TRUE(RunUntil([&] { return out.calls > 0; })) << url;
        tp.Frames(2);
        EXPECT_EQ(out.calls, 1) << url;
        EXPECT_FALSE(out.loaded) << url;
        EXPECT_EQ(loader->GetComponent<platform::Image>()->sprite.name, "error_placeholder") << url;
    }
    // A separate target image gets the placeholder; the loader's own image is left alone.
    platform::Image* other = tp->CreateObject("Other")->AddComponent<platform::Image>();
    Outcome out;
    ImageLoader* loader = NewLoader("Targeted");
    loader->target = other;
    loader->url = "nothing.png";
    loader->onError = [&](const std::string& e) {
        out.error = e;
        ++out.calls;
    };
    ASSERT_TRUE(loader->Load());
    ASSERT_TRUE(RunUntil([&] { return out.calls > 0; }));
    EXPECT_EQ(other->sprite.name, "error_placeholder");
    EXPECT_EQ(loader->GetComponent<platform::Image>()->sprite.name, "before");
}

TEST_F(ImageLoaderTest, StoppedLoadsNeverCallBack) {
    Outcome a, b, c;
    ImageLoader* la = Start(StorageUrl(), a);
    ImageLoader* lb = Start("photos/a.png", b);
    ImageLoader* lc = Start("http://example.com/a.png", c);
    EXPECT_TRUE(la->IsLoading());
    ImageLoader::StopAll(*tp);
    EXPECT_FALSE(la->IsLoading());
    EXPECT_FALSE(lb->IsLoading());
    EXPECT_FALSE(lc->IsLoading());
    RunIdle();
    EXPECT_EQ(a.calls + b.calls + c.calls, 0);
    EXPECT_EQ(la->GetComponent<platform::Image>()->sprite.name, "before");
    EXPECT_EQ(lc->GetComponent<platform::Image>()->sprite.name, "before");

    // One loader's Stop, and a destroyed loader, end only their own load (a deferred destroy lets
    // a completion of its own frame through, as the engine does).
    Outcome d, e, f;
    ImageLoader* ld = Start("photos/a.png", d);
    Start("photos/a.png", e);
    ImageLoader* lf = Start("photos/a.png", f);
    ld->Stop();
    tp->DestroyImmediate(lf->gameObject());
    ASSERT_TRUE(RunUntil([&] { return e.calls > 0; }));
    RunIdle();
    EXPECT_EQ(d.calls, 0);
    EXPECT_EQ(f.calls, 0);
    EXPECT_EQ(e.calls, 1);

    // A stopped loader loads again.
    ASSERT_TRUE(la->Load());
    ASSERT_TRUE(RunUntil([&] { return a.calls > 0; }));
    EXPECT_TRUE(a.loaded);

    // A clone of a loading loader runs nothing, and stopping it leaves the original's load alone.
    Outcome h;
    ImageLoader* lh = Start("photos/a.png", h);
    ImageLoader* clone = tp->Instantiate(*lh);
    EXPECT_FALSE(clone->IsLoading());
    clone->Stop();
    EXPECT_TRUE(lh->IsLoading());
    ASSERT_TRUE(RunUntil([&] { return h.calls > 0; }));
    tp.Frames(2);
    EXPECT_EQ(h.calls, 1);

    // An inactive loader starts nothing.
    Outcome g;
    ImageLoader* lg = NewLoader("Inactive");
    lg->gameObject()->SetActive(false);
    lg->url = "photos/a.png";
    EXPECT_FALSE(lg->Load());
    EXPECT_FALSE(lg->IsLoading());
}

TEST(ImageLoaderHeader, SizesComeFromPngAndJpegHeadersOnly) {
    struct Case {
        std::string bytes;
        std::optional<std::pair<int, int>> size;
    };
    const std::string jpeg = Jpeg(640, 480);
    const std::vector<Case> cases = {
        {Png(3, 2), std::pair(3, 2)},
        {Png(0x7fffffff, 1), std::pair(0x7fffffff, 1)},
        {Png(0x80000000u, 1), std::nullopt},
        {Png(3, 2).substr(0, 20), std::nullopt},
        {jpeg, std::pair(640, 480)},
        {jpeg.substr(0, 26), std::nullopt},
        {"\xFF\xD8\xFF\xE0\xFF\xFF", std::nullopt},                  // a segment longer than the data
        {std::string("\xFF\xD8\xFF\xDA\x00\x02", 6), std::nullopt},  // scan data before any frame
        {std::string("\xFF\xD8\xFF\xE0\x00\x00", 6), std::nullopt},
        {"GIF89a", std::nullopt},
        {"", std::nullopt},
    };
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(ImageLoader::ReadImageSize(cases[i].bytes), cases[i].size) << i;
}

}  // namespace
