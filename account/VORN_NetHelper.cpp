/*
 * Builds a sprite description that covers the whole texture, taking position, pivot and scale from
 * constants and size from the texture.
 */
#include "account/VORN_NetHelper.h"

VORN_NetHelper::TextureSprite VORN_NetHelper::GetSpriteWithTexture(const Texture& texture) {
    TextureSprite s;
    s.sprite = platform::Sprite(texture.name, texture.width, texture.height);
    s.rectPosition = {0, 0};
    s.rectSize = {static_cast<float>(texture.width), static_cast<float>(texture.height)};
    s.pivot = {0.5f, 0.5f};
    s.pixelsPerUnit = PIXELS_PER_UNIT;
    return s;
}
