/*
 * Runs the storage calls of a signed-in client against the fixture's backend, which keeps uploads
 * as files the tests can open. The helpers turn callbacks into return values by waiting on
 * promises, so a test can upload, ask for the download address and compare the file's bytes in
 * sequence. Around that path the tests check progress reports, cancelling during an upload or
 * while it is queued, path and access checks, and which addresses resolve to a file.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <mutex>
#include <thread>

#include "tests/support/CloudFixture.h"

namespace cloudtest {

using namespace platform::cloud;
using namespace testing_support;

namespace {

class StorageTest : public CloudTest {
protected:
    void SetUp() override {
        me = NewClient();
        // A fatal failure here makes GoogleTest skip the test body, so the tests can count on this
        // client being signed in as u1.
        ASSERT_TRUE(SignInCustom(*me, backend(), "u1").first.Ok());
    }
    struct Upload {
        Outcome outcome;
        std::vector<std::pair<int64_t, int64_t>> progress;
    };
    // Blocks until the completion has run, so the locals that the callbacks capture by reference
    // are still alive when they are used.
    Upload Put(const std::string& path, std::vector<uint8_t> bytes, bool cancelAtFirstReport = false) {
        Upload u;
        std::promise<Outcome> p;
        std::shared_ptr<UploadTask> task;
        std::mutex m;
        std::unique_lock lock(m);  // the first report waits until `task` is set
        task = me->storage().PutBytes(
            path, std::move(bytes),
            [&](int64_t sent, int64_t total) {
                std::lock_guard l(m);
                u.progress.emplace_back(sent, total);
                // Without the lock held around PutBytes, this could run before the assignment and
                // call Cancel through an empty pointer.
                if (cancelAtFirstReport) task->Cancel();
            },
            [&](const Outcome& o, const StorageMetadata&) { p.set_value(o); });
        // Must be released before the wait: a report blocked on the mutex would hold up the
        // upload, and Await would never see its outcome.
        lock.unlock();
        u.outcome = Await(p.get_future());
        return u;
    }
    std::pair<Outcome, std::string> Url(const std::string& path) {
        std::promise<std::pair<Outcome, std::string>> p;
        me->storage().GetDownloadUrl(path, [&](const Outcome& o, const std::string& url) {
            p.set_value({o, url});
        });
        return Await(p.get_future());
    }
    // Makes a repeatable pattern that wraps at 256: seed 1 gives 1, 8, 15 and so on. Different
    // seeds let a test tell which upload a stored file came from.
    static std::vector<uint8_t> Bytes(size_t n, uint8_t seed) {
        std::vector<uint8_t> b(n);
        for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(seed + i * 7);
        return b;
    }
    std::vector<uint8_t> ReadUrl(const std::string& url) {
        auto file = backend().FileForDownloadUrl(url);
        EXPECT_TRUE(file) << url;
        // EXPECT_TRUE records a failure but does not leave the function, so an unresolved address
        // has to return here, before it is dereferenced.
        if (!file) return {};
        std::ifstream in(*file, std::ios::binary);
        return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    std::unique_ptr<Client> me;
};

TEST_F(StorageTest, UploadReportsProgressAndGivesADownloadAddress) {
    auto photo = Bytes(200 * 1024, 1);
    Upload u = Put("/images/u1.png", photo);
    ASSERT_TRUE(u.outcome.Ok()) << u.outcome.message;
    // The 200 KiB upload must be reported in at least five steps. Each sent count has to exceed
    // the one before, and the last report is 204800 of 204800.
    ASSERT_GE(u.progress.size(), 5u);
    for (size_t i = 1; i < u.progress.size(); ++i) EXPECT_GT(u.progress[i].first, u.progress[i - 1].first);
    EXPECT_EQ(u.progress.back(), std::make_pair(int64_t(photo.size()), int64_t(photo.size())));
    auto [o, url] = Url("images/u1.png");
    ASSERT_TRUE(o.Ok()) << o.message;
    EXPECT_EQ(url.rfind("file://", 0), 0u);
    EXPECT_EQ(ReadUrl(url), photo);

    // Each upload replaces the file and gives a new address.
    auto second = Bytes(1000, 9);
    ASSERT_TRUE(Put("images/u1.png", second).outcome.Ok());
    auto [o2, url2] = Url("images/u1.png");
    ASSERT_TRUE(o2.Ok());
    EXPECT_NE(url2, url);
    EXPECT_EQ(ReadUrl(url2), second);
    EXPECT_EQ(Url("images/u9.png").first.code, ErrorCode::ObjectNotFound);
}

TEST_F(StorageTest, CancelledUploadStoresNothing) {
    auto before = Bytes(5000, 3);
    ASSERT_TRUE(Put("images/u1.png", before).outcome.Ok());
    Upload u = Put("images/u1.png", Bytes(300 * 1024, 4), true);
    EXPECT_EQ(u.outcome.code, ErrorCode::Cancelled);
    // The cancel happens inside the first report, and no further report may follow it.
    EXPECT_EQ(u.progress.size(), 1u);
    EXPECT_EQ(ReadUrl(Url("images/u1.png").second), before);
    for (const auto& e : std::filesystem::directory_iterator(backend().StorageDir() / "images")) {
        EXPECT_EQ(e.path().filename(), "u1.png");  // no partial file left behind
    }
    // Cancelled while it waits its turn: it never starts.
    me->InjectFault({RequestKind::Upload, "", FaultAction::Hold});
    std::promise<Outcome> p;
    auto task = me->storage().PutBytes("images/u1.png", Bytes(10, 0), {},
                                       [&](const Outcome& o, const StorageMetadata&) { p.set_value(o); });
    while (me->HeldCount() == 0) std::this_thread::yield();
    // The cancel has to come before ReleaseHeld, or the released upload could finish first and
    // replace the 5000 bytes stored above.
    task->Cancel();
    me->ReleaseHeld();
    EXPECT_EQ(Await(p.get_future()).code, ErrorCode::Cancelled);
    EXPECT_EQ(ReadUrl(Url("images/u1.png").second), before);
}

TEST_F(StorageTest, PathsAndAccessAreChecked) {
    for (const char* p : {"images/../x.png", "..", "images/./u1.png", "images/u 1.png", "", "/",
                          "images//u1.png", "images/u1.png/"}) {
        EXPECT_EQ(Put(p, Bytes(10, 0)).outcome.code, ErrorCode::InvalidPath) << p;
        EXPECT_EQ(Url(p).first.code, ErrorCode::InvalidPath) << p;
    }
    // These paths are well formed, so they pass the path check and are refused by the access
    // rules: the first names another user's picture, the second lies outside images.
    EXPECT_EQ(Put("images/u2.png", Bytes(10, 0)).outcome.code, ErrorCode::PermissionDenied);
    EXPECT_EQ(Put("other/u1.png", Bytes(10, 0)).outcome.code, ErrorCode::PermissionDenied);
    ASSERT_TRUE(Put("images/u1.png", Bytes(10, 0)).outcome.Ok());
    auto [o, url] = Url("images/u1.png");
    ASSERT_TRUE(o.Ok());
    auto other = NewClient();
    ASSERT_TRUE(SignInCustom(*other, backend(), "u2").first.Ok());
    std::promise<Outcome> p;
    other->storage().GetDownloadUrl("images/u1.png",
                                    [&](const Outcome& r, const std::string&) { p.set_value(r); });
    EXPECT_TRUE(Await(p.get_future()).Ok());  // other players show the photo

    // Addresses that lead outside the storage folder resolve to nothing.
    std::string dir = backend().StorageDir().string();
    // The third address climbs out of the storage folder only if %2E%2E is decoded to a parent
    // step; read literally, it is a folder name that the following .. cancels.
    std::vector<std::string> bad = {"file:///etc/passwd", "file://" + dir + "/../cloud.sqlite3",
                                    "file://" + dir + "/images/%2E%2E/../cloud.sqlite3",
                                    "http://x/images/u1.png", "file://relative/u1.png"};
    for (const auto& b : bad) {
        EXPECT_FALSE(backend().FileForDownloadUrl(b)) << b;
    }
    // The real address still resolves, so the refusals above do not come from a lookup that
    // refuses everything.
    EXPECT_TRUE(backend().FileForDownloadUrl(url));
}

}  // namespace
}  // namespace cloudtest
