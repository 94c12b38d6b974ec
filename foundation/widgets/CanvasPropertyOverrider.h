#pragma once
// A canvas's own safe-area settings: which borders keep clear of the unsafe edges, and its sorting
// order relative to the controller's main canvas. When it becomes active it asks the controller to
// apply the safe area again.

#include <string>

#include "platform/runtime/Component.h"

class CanvasPropertyOverrider : public platform::Cloneable<CanvasPropertyOverrider> {
public:
    bool isSafeCanvas = true;
    bool isSkipTopBorder = true;
    bool isSkipBottomBorder = true;
    bool isSkipLeftBorder = true;
    bool isSkipRightBorder = true;
    int additionalSortingOrder = 0;

    // Sets the rectangle's edge offsets from the safe area (when isSafeCanvas), then the sorting
    // order of the canvas on this object, if any, to rootSortingOrder + additionalSortingOrder.
    void UpdateCanvasProperty(int rootSortingOrder);

    void OnEnable() override;
    std::string TypeName() const override { return "CanvasPropertyOverrider"; }
};
