/*
 * Checks that VORN_ImageSaver writes the picture of the Image on its object to a PNG file when it
 * starts, and that its encoder can be used directly on raw pixels. The scene tests load objects
 * into a TestPlayer, run one frame and look at the file. The bytes are checked at the fixed
 * offsets of the PNG layout, so no decoder is needed.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "foundation/native/VORN_ImageSaver.h"
#include "platform/runtime/AtomicFile.h"
#include "tests/support/TestPlayer.h"

namespace {

// PNG stores integers with the high byte first. The cast to uint8_t comes first because a plain
// char from 0x80 up may be negative and would spread its sign bit over the higher bytes. The
// caller has to make sure at + 3 lies inside the string.
uint32_t BE32(const std::string& s, size_t at) {
    return static_cast<uint32_t>(static_cast<uint8_t>(s[at])) << 24 |
           static_cast<uint32_t>(static_cast<uint8_t>(s[at + 1])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(s[at + 2])) << 8 | static_cast<uint8_t>(s[at + 3]);
}

}  // namespace

TEST(ImageSaver, WritesThePictureAsPngWhenItStarts) {
    testing_support::TestPlayer tp;
    auto file = tp.Root() / "photo.png";
    {
        std::ofstream old(file);
        // Content already in the file has to be replaced entirely; leftovers would break the
        // signature or the IEND check.
        old << "old content";
    }
    tp.Load([&](platform::Player& p) {
        auto* go = p.CreateObject("Photo");
        go->AddComponent<platform::Image>(platform::Sprite("avatar", 3, 2))->color = platform::Color::red();
        go->AddComponent<VORN_ImageSaver>()->SavedFilename = file.string();
    });
    tp.Frames(1);
    auto bytes = platform::ReadWholeFile(file);
    ASSERT_TRUE(bytes);
    // 33 bytes are the 8-byte signature plus the 25-byte IHDR chunk, so the header reads below
    // stay in range. Width sits at 16 and height at 20, right after the chunk's length and type.
    ASSERT_GT(bytes->size(), 33u);
    EXPECT_EQ(bytes->substr(0, 8), "\x89PNG\r\n\x1a\n");
    EXPECT_EQ(bytes->substr(12, 4), "IHDR");
    EXPECT_EQ(BE32(*bytes, 16), 3u);
    EXPECT_EQ(BE32(*bytes, 20), 2u);
    // The closing chunk has no data, so the file ends with its four type bytes and a four-byte
    // checksum.
    EXPECT_EQ(bytes->substr(bytes->size() - 8, 4), "IEND");
    auto* saver = tp->FindObjectOfType<VORN_ImageSaver>();
    ASSERT_NE(saver, nullptr);
    // The test never sets targetImage; the component has found the Image on its own object.
    EXPECT_NE(saver->targetImage, nullptr);
}

TEST(ImageSaver, WithoutAnImageNothingIsWritten) {
    testing_support::TestPlayer tp;
    auto file = tp.Root() / "none.png";
    tp.Load([&](platform::Player& p) {
        p.CreateObject("Empty")->AddComponent<VORN_ImageSaver>()->SavedFilename = file.string();
    });
    tp.Frames(1);
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST(ImageSaver, EncodesTheGivenPixels) {
    VORN_ImageSaver::Picture pic{2, 1, {255, 0, 0, 255, 0, 255, 0, 128}};
    auto png = VORN_ImageSaver::EncodeToPNG(pic);
    ASSERT_FALSE(png.empty());
    std::string s(png.begin(), png.end());
    // the raw rows sit in one stored deflate block: filter 0, then the pixels
    EXPECT_NE(s.find(std::string("\x00\xff\x00\x00\xff\x00\xff\x00\x80", 9)), std::string::npos);
    // A 2 x 2 picture needs 16 bytes at four per pixel and has 3. A size that doesn't fit the
    // data, or a zero size, gives an empty result instead of a broken file.
    EXPECT_TRUE(VORN_ImageSaver::EncodeToPNG({2, 2, {1, 2, 3}}).empty());
    EXPECT_TRUE(VORN_ImageSaver::EncodeToPNG({0, 0, {}}).empty());
}
