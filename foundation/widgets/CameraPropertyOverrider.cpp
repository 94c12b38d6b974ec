#include "foundation/widgets/CameraPropertyOverrider.h"

#include "foundation/kit/Collider2D.h"
#include "foundation/widgets/SafeAreaController.h"
#include "platform/runtime/Player.h"

Kesh::Camera* CameraPropertyOverrider::Camera() {
    if (!myCamera) myCamera = GetComponent<Kesh::Camera>();
    return myCamera;
}

void CameraPropertyOverrider::UpdateCameraProperty() {
    Camera();
    if (!isSafeAreaCamera) {
        if (useFullSize) viewport = ViewportRect{};
        return;
    }
    const platform::SystemInfo& system = player().System();
    const float W = static_cast<float>(system.ScreenWidth());
    const float H = static_cast<float>(system.ScreenHeight());
    if (W <= 0 || H <= 0) return;
    const platform::PixelRect area = SafeAreaController::ReadSafeArea(player());
    const float sx = area.x / W, sy = area.y / H, sw = area.width / W, sh = area.height / H;
    const ViewportRect base = useFullSize ? ViewportRect{} : viewport;
    if (sw <= 0 || sh <= 0 || base.width <= 0 || base.height <= 0) return;
    // The safe area's place inside the base rectangle, so the viewport stays inside the base (and the
    // unit square): a camera on the right half of the screen keeps to the right half of the safe area.
    viewport = {base.x + sx * base.width, base.y + sy * base.height, sw * base.width, sh * base.height};
}
