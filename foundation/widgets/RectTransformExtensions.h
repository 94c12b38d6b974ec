#pragma once
// Edge offsets, sizes and world corners of UI rectangles.
//
// The runtime keeps a rectangle as anchors, pivot, anchored position and size delta. The edge
// offsets are derived from those as the engine defines them: the lower-left offset is
// anchoredPosition - sizeDelta * pivot and the upper-right offset is
// anchoredPosition + sizeDelta * (1 - pivot), both relative to the anchors. Setting one moves that
// edge only: the opposite edge stays where it was.

#include <array>

#include "platform/runtime/GameObject.h"
#include "platform/runtime/Math.h"

class RectTransformExtensions {
public:
    RectTransformExtensions() = delete;

    static platform::Vector2 OffsetMin(const platform::RectTransform& rt);
    static platform::Vector2 OffsetMax(const platform::RectTransform& rt);
    static void SetOffsetMin(platform::RectTransform& rt, platform::Vector2 offsetMin);
    static void SetOffsetMax(platform::RectTransform& rt, platform::Vector2 offsetMax);

    // Lower-left offset's x.
    static void SetLeft(platform::RectTransform& rt, float left);
    // Upper-right offset's x = -right.
    static void SetRight(platform::RectTransform& rt, float right);
    // Upper-right offset's y = -top.
    static void SetTop(platform::RectTransform& rt, float top);
    // Lower-left offset's y.
    static void SetBottom(platform::RectTransform& rt, float bottom);
    // The size beyond the anchors' x (sizeDelta.x).
    static void SetWidth(platform::RectTransform& rt, float width);

    // The rectangle's own size: sizeDelta plus the anchors' spread over the parent's size (a root
    // spreads over the screen of its Player).
    static platform::Vector2 RectSize(const platform::RectTransform& rt);
    // World corners: 0 bottom-left, 1 top-left, 2 top-right, 3 bottom-right.
    static std::array<platform::Vector3, 4> GetWorldCorners(const platform::RectTransform& rt);
};
