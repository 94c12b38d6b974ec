#pragma once
// A progress bar whose own rectangle slides with its fill, with a pointer shown past the start.

#include <string>

#include "platform/runtime/Component.h"
#include "platform/runtime/Widgets.h"

namespace Kesh {

class ProgressSlider : public platform::Cloneable<ProgressSlider> {
public:
    float posX = 0;
    float offset = 5;
    platform::GameObject* pointer = nullptr;
    platform::Image* progressImage = nullptr;  // found on the object when not set

    void SetFillAmount(float amount);
    void Awake() override;
    void Update() override;
    // The layout of one frame (what Update does).
    void Refresh();

    void RemapReferences(const platform::CloneMap& map) override;
    std::string TypeName() const override { return "Kesh::ProgressSlider"; }
};

}  // namespace Kesh
