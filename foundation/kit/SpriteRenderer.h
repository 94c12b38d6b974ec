#pragma once
// World-space drawing state the kit needs beside the UI widgets: a sprite renderer and a 3-D text.
// State only, as the widgets are: tests and scene dumps read them.

#include <string>

#include "platform/runtime/Component.h"
#include "platform/runtime/Math.h"
#include "platform/runtime/Widgets.h"

namespace Kesh {

class SpriteRenderer : public platform::Cloneable<SpriteRenderer> {
public:
    platform::Sprite sprite;
    platform::Color color = platform::Color::white();
    int sortingLayerID = 0;
    int sortingOrder = 0;
    std::string material;  // empty: the default material

    SpriteRenderer() = default;
    explicit SpriteRenderer(platform::Sprite s) : sprite(std::move(s)) {}
    std::string TypeName() const override { return "Kesh::SpriteRenderer"; }
};

// A text drawn in the world (not on a canvas).
class TextMesh : public platform::Cloneable<TextMesh> {
public:
    std::string text;
    platform::Color color = platform::Color::white();
    std::string TypeName() const override { return "Kesh::TextMesh"; }
};

}  // namespace Kesh
