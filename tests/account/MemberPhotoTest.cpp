/*
 * Follows uploaded and linked-account photos from an address to an Image, using the fixture's
 * phone, its storage and its frame loop. A test puts an address on the user, asks the member
 * manager to load it, then runs frames until the loading mark falls. Upload and SNS photos have
 * separate marks, held addresses and sprites, so each kind is followed on its own. The mark has to
 * be waited for before the sprite is looked at, because a download is still under way when the
 * request returns.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/runtime/ImageLoader.h"
#include "platform/runtime/Widgets.h"
#include "tests/account/AccountFixture.h"

namespace accounttest {
namespace {

using platform::Image;
using platform::ImageLoader;

// A 5 x 4 PNG header.
std::vector<uint8_t> PngBytes() {
    // The lengths are given because these literals hold zero bytes, at which a plain string
    // constructor would stop. The 29 bytes are the 8-byte signature, the IHDR length (0x0d, 13)
    // and name, width 5 and height 4 as big-endian numbers, and five zero bytes. No pixel data
    // follows, so the size is all a reader can take from it.
    const std::string s = std::string("\x89PNG\r\n\x1a\n", 8) + std::string("\0\0\0\x0dIHDR", 8) +
                          std::string("\0\0\0\x05\0\0\0\x04", 8) + std::string(5, '\0');
    return {s.begin(), s.end()};
}

class MemberPhotoTest : public AccountTest {
protected:
    // Uploads the picture as the user's photo and gives its download address.
    std::string UploadPhoto() {
        std::optional<std::pair<bool, std::string>> done;
        phone().storage->UploadFile(
            PngBytes(), "u1.png", [](int64_t, int64_t) {},
            [&done](bool ok, const std::string& url) {
                done = {ok, url};
            });
        const auto [ok, url] = phone().Wait(done);
        EXPECT_TRUE(ok);
        return url;
    }
    Image* NewImage(const std::string& name) {
        Image* image = phone().player().CreateObject(name)->AddComponent<Image>();
        // A marker name that no load here produces, so a test can tell an untouched image from one
        // given a photo or the default avatar.
        image->sprite = "before";
        return image;
    }
    // Frames for a while of wall time, for what must not happen.
    void Idle() {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(150);
        while (std::chrono::steady_clock::now() < end) {
            phone().Frames(1);
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
    }
    VORN_MemberManager& members() { return *phone().members; }
    VORN_User& user() { return *phone().user; }
};

TEST_F(MemberPhotoTest, AnUploadedPhotoFromCloudStorageReachesTheImageOnce) {
    const std::string url = UploadPhoto();
    user().PhotoUri = url;
    // Ends up as the image's local rotation, checked below.
    user().UploadPhotoZ = 90;
    Image* shown = NewImage("Shown");
    Image* second = NewImage("Second");

    members().LoadUploadPhoto(&user(), shown);
    EXPECT_TRUE(members().isLoadingUploadPhoto);
    // A second request while it downloads starts nothing and leaves its image as it was.
    members().LoadUploadPhoto(&user(), second);
    ASSERT_TRUE(phone().RunUntil([&] { return !members().isLoadingUploadPhoto; }));
    Idle();

    const platform::Sprite photo("photo:" + ImageLoader::AddressHash(url));
    EXPECT_EQ(shown->sprite, photo);
    EXPECT_EQ(shown->sprite.width, 5);
    EXPECT_EQ(shown->sprite.height, 4);
    EXPECT_EQ(shown->transform().localRotation(), 90);
    EXPECT_EQ(second->sprite.name, "before");
    EXPECT_EQ(members().CurrentUploadPhotoUrl, url);
    EXPECT_EQ(members().GetAvatarSprite(VORN_MemberManager::AVATAR_UPLOADED_INDEX), photo);
    EXPECT_EQ(members().GetAvatarSprite(-1), photo);
    EXPECT_EQ(ImageLoader::SourceReads(phone().player()), 1);

    // Held now: shown at once, with no download.
    members().LoadUploadPhoto(&user(), second);
    EXPECT_FALSE(members().isLoadingUploadPhoto);
    EXPECT_EQ(second->sprite, photo);
    Idle();
    EXPECT_EQ(ImageLoader::SourceReads(phone().player()), 1);

    // Another user (another address): the held photo no longer answers.
    user().PhotoUri = url + "x";
    // The held sprite answers only for the address it was loaded from, so one added character is
    // enough to fall back to the default avatar.
    EXPECT_EQ(members().GetAvatarSprite(VORN_MemberManager::AVATAR_UPLOADED_INDEX),
              members().DefaultAvatarSprite());
}

TEST_F(MemberPhotoTest, AFailedDownloadHoldsTheDefaultAvatarAndIsNotRetried) {
    // Both addresses fail without a source read, as the count of 0 at the end shows, yet the mark
    // still goes up first and falls while frames run.
    for (const std::string url : {"http://example.com/p.png", "file:///etc/passwd"}) {
        user().SnsPhotoUri = url;
        Image* shown = NewImage("Shown");
        members().LoadSnsPhoto(&user(), shown);
        ASSERT_TRUE(members().isLoadingSnsPhoto) << url;
        ASSERT_TRUE(phone().RunUntil([&] { return !members().isLoadingSnsPhoto; })) << url;
        EXPECT_EQ(shown->sprite.name, "avatar_0") << url;
        EXPECT_EQ(members().SnsPhotoSprite.name, "avatar_0") << url;
        // The failed address is held too, which lets the second request answer at once with the
        // default avatar instead of loading again.
        EXPECT_EQ(members().CurrentSnsPhotoUrl, url);
        EXPECT_EQ(members().GetAvatarSprite(VORN_MemberManager::AVATAR_SNS_INDEX).name, "avatar_0");

        Image* again = NewImage("Again");
        members().LoadSnsPhoto(&user(), again);
        EXPECT_FALSE(members().isLoadingSnsPhoto) << url;
        EXPECT_EQ(again->sprite.name, "avatar_0") << url;
    }
    EXPECT_EQ(ImageLoader::SourceReads(phone().player()), 0);
}

TEST_F(MemberPhotoTest, AStoppedDownloadClearsItsMarkSoTheNextRequestLoads) {
    const std::string url = UploadPhoto();
    user().PhotoUri = url;
    Image* shown = NewImage("Shown");
    members().LoadUploadPhoto(&user(), shown);
    ASSERT_TRUE(members().isLoadingUploadPhoto);
    members().StopLoadingPhoto();
    EXPECT_FALSE(members().isLoadingUploadPhoto);
    // Gives a download that was not really stopped the time to finish and change the image.
    Idle();
    // No completion: nothing held, the image as it was.
    EXPECT_EQ(members().CurrentUploadPhotoUrl, "");
    EXPECT_EQ(shown->sprite.name, "before");

    members().LoadUploadPhoto(&user(), shown);
    EXPECT_TRUE(members().isLoadingUploadPhoto);
    ASSERT_TRUE(phone().RunUntil([&] { return !members().isLoadingUploadPhoto; }));
    EXPECT_EQ(shown->sprite.name, "photo:" + ImageLoader::AddressHash(url));

    // Stopping every load of the Player (the loader's own routines) leaves a stale mark, which the
    // next request drops.
    user().SnsPhotoUri = url;
    // No image is needed: the load still fills the held sprite, which is read through
    // GetAvatarSprite at the end.
    members().LoadSnsPhoto(&user(), nullptr);
    ASSERT_TRUE(members().isLoadingSnsPhoto);
    ImageLoader::StopAll(phone().player());
    Idle();
    EXPECT_EQ(members().CurrentSnsPhotoUrl, "");
    members().LoadSnsPhoto(&user(), nullptr);
    ASSERT_TRUE(members().isLoadingSnsPhoto);
    ASSERT_TRUE(phone().RunUntil([&] { return !members().isLoadingSnsPhoto; }));
    EXPECT_EQ(members().CurrentSnsPhotoUrl, url);
    EXPECT_EQ(members().GetAvatarSprite(VORN_MemberManager::AVATAR_SNS_INDEX).name,
              "photo:" + ImageLoader::AddressHash(url));
}

// The user is given no PhotoUri in this test, and the second call has no user at all; neither may
// raise a mark.
TEST_F(MemberPhotoTest, NoAddressOrNoUserLoadsNothing) {
    Image* shown = NewImage("Shown");
    members().LoadUploadPhoto(&user(), shown);
    members().LoadSnsPhoto(nullptr, shown);
    EXPECT_FALSE(members().isLoadingUploadPhoto);
    EXPECT_FALSE(members().isLoadingSnsPhoto);
    Idle();
    EXPECT_EQ(shown->sprite.name, "before");
}

}  // namespace
}  // namespace accounttest
