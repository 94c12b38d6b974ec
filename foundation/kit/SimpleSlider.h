#pragma once
// A slider drawn as an image fill.

#include <string>

#include "platform/runtime/Component.h"
#include "platform/runtime/Widgets.h"

namespace Kesh {

class SimpleSlider : public platform::Cloneable<SimpleSlider> {
public:
    platform::Image* fillImage = nullptr;

    // The fill amount; 0 without an image.
    float value() const { return fillImage ? fillImage->fillAmount : 0.0f; }
    // Ignored without an image.
    void SetValue(float v) {
        if (fillImage) fillImage->SetFillAmount(v);
    }

    void RemapReferences(const platform::CloneMap& map) override { map.RemapInPlace(fillImage); }
    std::string TypeName() const override { return "Kesh::SimpleSlider"; }
};

}  // namespace Kesh
