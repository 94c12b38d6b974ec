#pragma once
// A camera's own safe-area settings: the safe area becomes its viewport, relative to the screen.
// The kit's camera carries no viewport, so the normalized viewport is kept here.

#include <string>

#include "platform/runtime/Component.h"

namespace Kesh {
class Camera;
}

// A normalized viewport: 0..1 of the screen, origin at the bottom left.
struct ViewportRect {
    float x = 0, y = 0, width = 1, height = 1;
    bool operator==(const ViewportRect&) const = default;
};

class CameraPropertyOverrider : public platform::Cloneable<CameraPropertyOverrider> {
public:
    bool isSafeAreaCamera = true;
    bool useFullSize = true;
    Kesh::Camera* myCamera = nullptr;  // the camera on the same object, looked up on first use
    ViewportRect viewport;

    // With isSafeAreaCamera: (bx + sx * bw, by + sy * bh, sw * bw, sh * bh), where s is the safe area
    // over the screen size and b the full viewport (useFullSize) or the current one. Otherwise the
    // full viewport with useFullSize, else unchanged. A zero screen, safe area or base leaves it.
    void UpdateCameraProperty();
    Kesh::Camera* Camera();

    void RemapReferences(const platform::CloneMap& map) override { map.RemapInPlace(myCamera); }
    std::string TypeName() const override { return "CameraPropertyOverrider"; }
};
