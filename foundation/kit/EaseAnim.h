#pragma once
// The kit's easing curves. A curve maps the share of time run, p in 0..1, to the share of the change
// reached; EaseFunc scales it by the change c of a tween of duration d at time t.

namespace Kesh {

enum class EaseAnim {
    EaseLinear = 0,
    EaseInSine = 1,
    EaseOutSine = 2,
    EaseInOutSine = 3,
    EaseInQuad = 4,
    EaseOutQuad = 5,
    EaseInOutQuad = 6,
    EaseInCubic = 7,
    EaseOutCubic = 8,
    EaseInOutCubic = 9,
    EaseInQuart = 10,
    EaseOutQuart = 11,
    EaseInOutQuart = 12,
    EaseInQuint = 13,
    EaseOutQuint = 14,
    EaseInOutQuint = 15,
    EaseInExpo = 16,
    EaseOutExpo = 17,
    EaseInOutExpo = 18,
    EaseInCirc = 19,
    EaseOutCirc = 20,
    EaseInOutCirc = 21,
    EaseInBack = 22,
    EaseOutBack = 23,
    EaseInOutBack = 24,
    EaseInElastic = 25,
    EaseOutElastic = 26,
    EaseInOutElastic = 27,
    EaseInBounce = 28,
    EaseOutBounce = 29,
    EaseInOutBounce = 30,
};

constexpr int kEaseAnimCount = 31;

// (t, c, d) -> the change reached at time t of a tween that changes by c over d seconds.
using EaseFunction = float (*)(float t, float c, float d);

namespace Ease {

constexpr float PI = 3.1415927f;
constexpr float PId2 = PI / 2;

// The curve itself. Defined on the closed range 0..1: where a formula divides by zero at a point
// (the in-out elastic at 0.5, the out elastic at 1), the curve takes its limit there.
float Curve(EaseAnim ease, float p);

// The tween form of a curve; an out-of-range value gives the linear curve.
EaseFunction Func(EaseAnim ease);

// An int outside 0..30 gives EaseLinear.
EaseAnim FromInt(int value);

const char* Name(EaseAnim ease);

}  // namespace Ease
}  // namespace Kesh
