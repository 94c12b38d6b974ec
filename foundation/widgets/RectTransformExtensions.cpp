/*
 * Converts between a rectangle's stored position and size delta and its two edge offsets, and
 * works out its full size and world corners. The four edge setters go through SetOffsetMin or
 * SetOffsetMax and pass the other axis's current offset back in, so that axis gets a shift of
 * zero. RectSize climbs the parents when the anchors are spread, and GetWorldCorners builds on its
 * result.
 */
#include "foundation/widgets/RectTransformExtensions.h"

#include "platform/runtime/Player.h"
#include "platform/runtime/SystemInfo.h"

using platform::RectTransform;
using platform::Vector2;
using platform::Vector3;

namespace {

Vector2 Mul(Vector2 a, Vector2 b) {
    return {a.x * b.x, a.y * b.y};
}

}  // namespace

Vector2 RectTransformExtensions::OffsetMin(const RectTransform& rt) {
    return rt.anchoredPosition() - Mul(rt.sizeDelta, rt.pivot);
}

Vector2 RectTransformExtensions::OffsetMax(const RectTransform& rt) {
    return rt.anchoredPosition() + Mul(rt.sizeDelta, Vector2::one() - rt.pivot);
}

void RectTransformExtensions::SetOffsetMin(RectTransform& rt, Vector2 offsetMin) {
    // The shift is taken before sizeDelta changes, because OffsetMin reads sizeDelta. With pivot
    // 0.5, size 100 and position 0, moving the lower edge from -50 to -30 gives shift 20, size 80
    // and position 10, so the upper edge is still at 50.
    const Vector2 shift = offsetMin - OffsetMin(rt);
    rt.sizeDelta -= shift;
    rt.SetAnchoredPosition(rt.anchoredPosition() + Mul(shift, Vector2::one() - rt.pivot));
}

void RectTransformExtensions::SetOffsetMax(RectTransform& rt, Vector2 offsetMax) {
    const Vector2 shift = offsetMax - OffsetMax(rt);
    rt.sizeDelta += shift;
    rt.SetAnchoredPosition(rt.anchoredPosition() + Mul(shift, rt.pivot));
}

void RectTransformExtensions::SetLeft(RectTransform& rt, float left) {
    SetOffsetMin(rt, {left, OffsetMin(rt).y});
}

void RectTransformExtensions::SetRight(RectTransform& rt, float right) {
    SetOffsetMax(rt, {-right, OffsetMax(rt).y});
}

void RectTransformExtensions::SetTop(RectTransform& rt, float top) {
    SetOffsetMax(rt, {OffsetMax(rt).x, -top});
}

void RectTransformExtensions::SetBottom(RectTransform& rt, float bottom) {
    SetOffsetMin(rt, {OffsetMin(rt).x, bottom});
}

void RectTransformExtensions::SetWidth(RectTransform& rt, float width) {
    rt.sizeDelta.x = width;
}

Vector2 RectTransformExtensions::RectSize(const RectTransform& rt) {
    const Vector2 spread = rt.anchorMax - rt.anchorMin;
    // Coinciding anchors take nothing from the parent, so the climb ends here.
    if (spread == Vector2::zero()) return rt.sizeDelta;
    Vector2 parentSize;
    const platform::GameObject* owner = rt.gameObject();
    if (owner && owner->parent()) {
        parentSize = RectSize(owner->parent()->transform());
    } else if (owner) {
        platform::SystemInfo& system = owner->player().System();
        parentSize = {static_cast<float>(system.ScreenWidth()), static_cast<float>(system.ScreenHeight())};
    }
    return rt.sizeDelta + Mul(spread, parentSize);
}

std::array<Vector3, 4> RectTransformExtensions::GetWorldCorners(const RectTransform& rt) {
    const Vector2 size = RectSize(rt);
    // Corners are measured from the pivot, which is the local origin: width 200 with pivot x 0.25
    // runs from -50 to 150.
    const float left = -rt.pivot.x * size.x;
    const float bottom = -rt.pivot.y * size.y;
    const float right = left + size.x;
    const float top = bottom + size.y;
    return {rt.TransformPoint({left, bottom, 0}), rt.TransformPoint({left, top, 0}),
            rt.TransformPoint({right, top, 0}), rt.TransformPoint({right, bottom, 0})};
}
