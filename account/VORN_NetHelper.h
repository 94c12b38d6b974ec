#pragma once
// Turns a picture into a sprite for the avatar screen.

#include <string>

#include "platform/runtime/Math.h"
#include "platform/runtime/Widgets.h"

class VORN_NetHelper {
public:
    VORN_NetHelper() = delete;

    static constexpr float PIXELS_PER_UNIT = 100;

    // A decoded picture: its name and size in pixels.
    struct Texture {
        std::string name;
        int width = 0;
        int height = 0;
    };

    // The sprite made from a texture: the whole texture from (0, 0) over its width and height, pivot at
    // its centre, PIXELS_PER_UNIT pixels per unit.
    struct TextureSprite {
        platform::Sprite sprite;
        platform::Vector2 rectPosition;
        platform::Vector2 rectSize;
        platform::Vector2 pivot;
        float pixelsPerUnit = PIXELS_PER_UNIT;
    };

    static TextureSprite GetSpriteWithTexture(const Texture& texture);
};
