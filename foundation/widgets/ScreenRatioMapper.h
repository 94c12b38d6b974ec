#pragma once
// On narrow screens (width over height at most Ratio), swaps in alternative scales and positions:
// each mapping's active object takes its shadow object's local scale and position. Checked once,
// when the scene starts.

#include <string>
#include <vector>

#include "platform/runtime/Component.h"

class ScreenRatioMapper : public platform::Cloneable<ScreenRatioMapper> {
public:
    struct Mapping {
        platform::GameObject* ActiveObject = nullptr;
        platform::GameObject* ShadowObject = nullptr;
        // The shadow's local scale, then its local position, onto the active object.
        void UseShadow();
    };

    float Ratio = 0;
    std::vector<Mapping> Mappings;

    void CheckRatio();

    void Start() override { CheckRatio(); }
    void RemapReferences(const platform::CloneMap& map) override;
    std::string TypeName() const override { return "ScreenRatioMapper"; }
};
