/*
 * Shifts a bar's rectangle along x to follow its image's fill, computing the place afresh from
 * posX so that shifts do not add up.
 */
#include "foundation/kit/ProgressSlider.h"

#include "platform/runtime/GameObject.h"

namespace Kesh {

namespace {
constexpr float kOffsetBelow = 0.981f;
constexpr float kPointerFrom = 0.05f;
}  // namespace

void ProgressSlider::Awake() {
    if (!progressImage) progressImage = GetComponent<platform::Image>();
}

void ProgressSlider::SetFillAmount(float amount) {
    if (progressImage) progressImage->SetFillAmount(amount);
}

void ProgressSlider::Update() {
    Refresh();
}

void ProgressSlider::Refresh() {
    if (!progressImage) return;
    platform::RectTransform& rt = transform();
    const float f = progressImage->fillAmount;
    // With posX 0, offset 5 and width 200, a fill of 0.5 gives -100 + 5 = -95; a fill of 1 gives
    // 0, because the offset is dropped near the full end.
    float x = posX + (f - 1) * rt.sizeDelta.x;
    if (f < kOffsetBelow) x += offset;
    rt.SetAnchoredPosition({x, rt.anchoredPosition().y});
    if (pointer) pointer->SetActive(f > kPointerFrom);
}

void ProgressSlider::RemapReferences(const platform::CloneMap& map) {
    map.RemapInPlace(pointer);
    map.RemapInPlace(progressImage);
}

}  // namespace Kesh
