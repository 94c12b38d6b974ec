/*
 * Uploads run through the phone's storage controller against the test backend, and the outcome is
 * judged both by what the callbacks recorded and by the files the backend holds under images. Most
 * tests first inject a fault on one request kind and path, since it has to be in place before the
 * upload starts. A held request stops the upload at a known stage: the test waits until one
 * request is held, cancels, releases it, and only then waits for the finish.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/account/AccountFixture.h"

namespace accounttest {
namespace {

class StorageControllerTest : public AccountTest {
protected:
    // What the callbacks of one upload left behind. finish stays empty until the finish callback
    // has run, which is how a test tells "not ended yet" from "ended as failure".
    struct Result {
        std::optional<std::pair<bool, std::string>> finish;
        std::vector<std::pair<int64_t, int64_t>> progress;
    };
    // The callbacks keep a reference to r, so the Result must outlive the upload; tests therefore
    // wait for finish before r goes out of scope.
    VORN_StorageController::CancellationSource Upload(Result& r, const std::string& name,
                                                      size_t bytes = 5000) {
        return phone().storage->UploadFile(
            std::vector<uint8_t>(bytes, 0x5a), name,
            [&r](int64_t sent, int64_t total) { r.progress.emplace_back(sent, total); },
            [&r](bool ok, const std::string& url) {
                r.finish = {ok, url};
            });
    }
    bool Stored(const std::string& name) {
        return std::filesystem::exists(m_backend->StorageDir() / "images" / name);
    }
};

TEST_F(StorageControllerTest, UploadReportsProgressAndTheDownloadAddress) {
    Result r;
    ASSERT_NE(Upload(r, "u1.png"), nullptr);
    auto [ok, url] = phone().Wait(r.finish);
    ASSERT_TRUE(ok);
    ASSERT_FALSE(r.progress.empty());
    EXPECT_EQ(r.progress.back(), std::make_pair(int64_t{5000}, int64_t{5000}));
    // The sent count must grow strictly, so reporting the same count twice fails as well.
    for (size_t i = 1; i < r.progress.size(); ++i) EXPECT_LT(r.progress[i - 1].first, r.progress[i].first);
    // The address is mapped back to a file on the backend, so the bytes compared below are those
    // the reported address leads to.
    auto file = m_backend->FileForDownloadUrl(url);
    ASSERT_TRUE(file.has_value());
    std::ifstream in(*file, std::ios::binary);
    EXPECT_EQ(std::vector<char>(std::istreambuf_iterator<char>(in), {}), std::vector<char>(5000, 0x5a));
}

TEST_F(StorageControllerTest, CancelledUploadEndsAsFailureAndStoresNothing) {
    phone().client().InjectFault({RequestKind::Upload, "/images/u1.png", FaultAction::Hold});
    Result r;
    auto source = Upload(r, "u1.png");
    ASSERT_NE(source, nullptr);
    // Without this wait the cancel could come before the request has reached the client, and the
    // test would cover a different case.
    ASSERT_TRUE(phone().RunUntil([&] { return phone().client().HeldCount() == 1; }));
    source->Cancel();
    phone().client().ReleaseHeld();
    EXPECT_EQ(phone().Wait(r.finish), std::make_pair(false, std::string()));
    EXPECT_FALSE(Stored("u1.png"));
}

// Once the bytes are stored they have replaced the previous photo: a cancel that comes later cannot
// undo that, so the upload still reports the stored photo's address.
TEST_F(StorageControllerTest, CancelAfterTheBytesAreStoredReportsTheStoredPhoto) {
    // Holding the address request rather than the upload lets the bytes land first, so the cancel
    // falls between the two steps.
    phone().client().InjectFault({RequestKind::DownloadUrl, "/images/u1.png", FaultAction::Hold});
    Result r;
    auto source = Upload(r, "u1.png");
    ASSERT_NE(source, nullptr);
    ASSERT_TRUE(phone().RunUntil([&] { return phone().client().HeldCount() == 1; }));
    ASSERT_TRUE(Stored("u1.png"));
    source->Cancel();
    phone().client().ReleaseHeld();
    auto [ok, url] = phone().Wait(r.finish);
    EXPECT_TRUE(ok);
    auto file = m_backend->FileForDownloadUrl(url);
    ASSERT_TRUE(file.has_value());
    EXPECT_EQ(std::filesystem::file_size(*file), 5000u);
}

// The put's answer reaches the main thread before anything more is asked of the backend: with no frame
// stepped the address has not been asked for, so the refusal meant for that request is still waiting.
TEST_F(StorageControllerTest, AddressIsAskedOnlyFromTheMainThread) {
    phone().client().InjectFault({RequestKind::DownloadUrl, "/images/u1.png", FaultAction::Refuse});
    Result r;
    ASSERT_NE(Upload(r, "u1.png"), nullptr);
    // Flush lets the put complete without stepping a frame, so the file is stored while the
    // controller has not yet handled the answer.
    phone().client().Flush();
    ASSERT_TRUE(Stored("u1.png"));
    std::promise<Outcome> probe;
    // The probe asks for the same address directly, past the controller. If the controller had
    // already asked, it would have used up the refusal and the probe would succeed.
    phone().client().storage().GetDownloadUrl(
        "/images/u1.png", [&](const Outcome& o, const std::string&) { probe.set_value(o); });
    EXPECT_FALSE(Await(probe.get_future()).Ok()) << "the address was asked for off the main thread";
    EXPECT_FALSE(r.finish.has_value());
    // The probe has taken the refusal, so once Wait lets the controller go on, its own request is
    // answered normally.
    EXPECT_TRUE(phone().Wait(r.finish).first);
}

TEST_F(StorageControllerTest, FailedUploadEndsAsFailure) {
    phone().client().InjectFault({RequestKind::Upload, "/images", FaultAction::Refuse});
    Result r;
    ASSERT_NE(Upload(r, "u1.png"), nullptr);
    EXPECT_EQ(phone().Wait(r.finish), std::make_pair(false, std::string()));

    // The address is asked for after the put; a refused address is a failure too.
    phone().client().InjectFault({RequestKind::DownloadUrl, "/images", FaultAction::Refuse});
    Result again;
    ASSERT_NE(Upload(again, "u1.png"), nullptr);
    EXPECT_EQ(phone().Wait(again.finish), std::make_pair(false, std::string()));
}

class UnsafeCloudNameTest : public StorageControllerTest,
                            public ::testing::WithParamInterface<const char*> {};

TEST_P(UnsafeCloudNameTest, StartsNoUpload) {
    testing_support::ExpectErrors refused("UploadFile: not a safe file name");
    Result r;
    // A refused name gives no cancellation source, yet the finish callback still reports failure,
    // so a caller waiting on it is not left hanging.
    EXPECT_EQ(Upload(r, GetParam()), nullptr);
    EXPECT_EQ(phone().Wait(r.finish), std::make_pair(false, std::string()));
    phone().client().Flush();
    const auto images = m_backend->StorageDir() / "images";
    // The folder may not exist when nothing was ever uploaded. is_empty throws for a missing path,
    // so the existence check must come first.
    EXPECT_TRUE(!std::filesystem::exists(images) || std::filesystem::is_empty(images));
    EXPECT_TRUE(r.progress.empty());
}

INSTANTIATE_TEST_SUITE_P(Names, UnsafeCloudNameTest,
                         ::testing::Values("../u1.png", "x/u1.png", "..", ".", "", "u1 .png", "/u1.png"));

}  // namespace
}  // namespace accounttest
