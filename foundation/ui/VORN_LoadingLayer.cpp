/*
 * Spins the layer's images while it is shown: ShowLoading sets the flags, the timer and the active
 * state, and the timer component calls back into UpdateTimer to turn the images by frame time.
 */
#include "foundation/ui/VORN_LoadingLayer.h"

#include <cmath>

#include "platform/runtime/GameObject.h"
#include "platform/runtime/Player.h"

namespace {

constexpr float kDegreesPerSecond = -360.0f;

void Turn(platform::Image* image, float degrees) {
    if (!image) return;
    platform::RectTransform& t = image->transform();
    // fmod keeps the sign of its first operand, so a negative result is lifted into 0 to 360: from
    // 0, a 1/60 s frame turns by -6 and stores 354.
    float z = std::fmod(t.localRotation() + degrees, 360.0f);
    if (z < 0) z += 360.0f;
    t.SetLocalRotation(z);
}

}  // namespace

void VORN_LoadingLayer::ShowLoading(bool isShow, bool hideCenterImage) {
    isHideCenterImage = hideCenterImage;
    if (CenterRefreshImage) CenterRefreshImage->gameObject()->SetActive(!hideCenterImage);
    EnableTimer(isShow);
    gameObject()->SetActive(isShow);
}

void VORN_LoadingLayer::EnableTimer(bool isEnabled) {
    isRefreshing = isEnabled;
    if (!Timer) return;
    // The timer is given its controller before it is enabled, so it has a target from its first
    // tick.
    Timer->SetTestTimerController(this);
    Timer->SetEnabled(isEnabled);
}

void VORN_LoadingLayer::UpdateTimer() {
    if (!isRefreshing) return;
    const float degrees = kDegreesPerSecond * player().DeltaTime();
    Turn(RefreshImage, degrees);
    if (!isHideCenterImage) Turn(CenterRefreshImage, degrees);
}

void VORN_LoadingLayer::RemapReferences(const platform::CloneMap& map) {
    map.RemapInPlace(Timer);
    map.RemapInPlace(RefreshImage);
    map.RemapInPlace(CenterRefreshImage);
    map.RemapInPlace(BackgroundImage);
}
