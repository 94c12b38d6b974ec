#pragma once
// Writes the picture of its object's image as a PNG file when the object starts.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/runtime/Component.h"
#include "platform/runtime/Widgets.h"

class VORN_ImageSaver : public platform::Cloneable<VORN_ImageSaver> {
public:
    // The image of this object, taken when the object starts.
    platform::Image* targetImage = nullptr;
    // Full path of the file to write (set in the scene); an existing file is replaced.
    std::string SavedFilename;

    // An RGBA picture, rows from the top, 4 bytes per pixel.
    struct Picture {
        int width = 0;
        int height = 0;
        std::vector<uint8_t> rgba;
    };
    // Gives the picture of an image's sprite. Sprites are names here, so by default the picture is
    // the sprite's size (1x1 when it has none) filled with the image's colour; a test or an image
    // loader may put the real pixels in. Process-wide.
    using PictureSource = std::function<Picture(const platform::Image&)>;
    static void SetPictureSource(PictureSource source);  // null: the default
    static Picture DefaultPicture(const platform::Image& image);

    // PNG bytes of an RGBA picture (8 bits per channel, stored deflate blocks). Empty when the picture
    // is not width x height x 4 bytes or has no pixels.
    static std::vector<uint8_t> EncodeToPNG(const Picture& picture);

    void Start() override;
    void RemapReferences(const platform::CloneMap& map) override;
    std::string TypeName() const override { return "VORN_ImageSaver"; }
};
