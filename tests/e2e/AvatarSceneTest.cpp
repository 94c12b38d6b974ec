// The main scene's avatars: the member manager with its built-in pictures and the photo download
// images, and a picture loaded through them.

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "account/VORN_MemberManager.h"
#include "platform/runtime/ImageLoader.h"
#include "platform/runtime/Widgets.h"
#include "tests/support/AppFixture.h"

namespace {

using testing_support::App;

TEST(AvatarScene, TheMemberManagerHoldsEightAvatarsAndLoadsPhotosIntoItsImages) {
    App app;
    VORN_MemberManager* members = VORN_MemberManager::Instance();
    ASSERT_NE(members, nullptr);
    ASSERT_GE(members->BuiltInPictures.size(), 8u);
    for (size_t i = 0; i < members->BuiltInPictures.size(); ++i)
        EXPECT_EQ(members->BuiltInPictures[i].name, "avatar_0" + std::to_string(i));
    // Picture 0 doubles as the default, and the index for an uploaded photo falls back to it as
    // long as no photo has been loaded.
    EXPECT_EQ(members->DefaultAvatarSprite().name, "avatar_00");
    EXPECT_EQ(members->GetAvatarSprite(VORN_MemberManager::AVATAR_UPLOADED_INDEX).name, "avatar_00");
    // The draw is random, so it is repeated 50 times. Index 0 is excluded because it is the
    // default picture.
    for (int i = 0; i < 50; ++i) {
        const int index = members->RandomAvatarIndex();
        EXPECT_TRUE(index >= 1 && members->IsBuiltInAvatarIndex(index)) << index;
    }
    for (platform::Image* image : {members->UploadPhoto, members->SnsPhoto}) {
        ASSERT_NE(image, nullptr);
        EXPECT_NE(image->GetComponent<platform::ImageLoader>(), nullptr);
    }

    // A picture of the data folder, and one of no allowed kind, through the upload photo's loader.
    const std::filesystem::path file = app.player().DataFolder() / "u1.png";
    // The stream is a temporary, so the file is written and closed at the end of this statement,
    // before the loader opens it.
    std::ofstream(file, std::ios::binary) << "not a png header, but a file";
    for (const auto& [url, ok] :
         {std::pair<std::string, bool>{file.string(), true}, {"http://example.com/a.png", false}}) {
        // Empty means no answer yet, which keeps a load still running apart from one that ended
        // with false.
        std::optional<bool> done;
        members->LoadPicture(url, members->UploadPhoto->GetComponent<platform::ImageLoader>(),
                             members->UploadPhoto,
                             [&done](bool success, const std::string&) { done = success; });
        // The answer may take several frames, so the loop runs frames until it comes. The
        // 20-second limit turns a callback that never fires into a failed assertion instead of a
        // hang.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done && std::chrono::steady_clock::now() < deadline) {
            app.Frames(1);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        ASSERT_TRUE(done) << url;
        EXPECT_EQ(*done, ok) << url;
        // The refused address runs second, when the image already holds the first photo, so
        // finding avatar_00 shows that the old photo does not stay.
        EXPECT_EQ(members->UploadPhoto->sprite.name,
                  ok ? "photo:" + platform::ImageLoader::AddressHash(url) : std::string("avatar_00"));
    }
}

}  // namespace
