/*
 * Holds the easing curves as plain functions of p and the tables that find them by EaseAnim value.
 * Curve evaluates one directly, while Func returns a wrapper that divides t by d, applies the
 * curve and scales the result by c. Apart from the linear one, the curves come in threes: an in
 * form, an out form that mirrors it as 1 - in(1 - p), and an in-out form that passes through one
 * half at p = 0.5. Lookups by enum go through Index, which turns a value out of range into 0, the
 * linear curve.
 */
#include "foundation/kit/EaseAnim.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace Kesh {
namespace {

using Ease::PI;
using Ease::PId2;

constexpr float kBack = 1.70158f;
// The in-out form draws each half at half height, which would also halve the overshoot. With this
// larger factor the dip is about 0.2 before halving, so it matches the 0.1 of the plain back
// curves.
constexpr float kBackInOut = kBack * 1.525f;

float Linear(float p) {
    return p;
}

float InSine(float p) {
    return 1.0f - std::cos(p * PId2);
}
float OutSine(float p) {
    return std::sin(p * PId2);
}
float InOutSine(float p) {
    return (1.0f - std::cos(p * PI)) / 2.0f;
}

float InQuad(float p) {
    return p * p;
}
float OutQuad(float p) {
    // Equals 1 - (1 - p)^2: p = 0.5 gives 0.75.
    return -p * (p - 2.0f);
}
float InOutQuad(float p) {
    float q = p * 2.0f;
    if (q < 1.0f) return q * q / 2.0f;
    q -= 1.0f;
    return -(q * (q - 2.0f) - 1.0f) / 2.0f;
}

float InCubic(float p) {
    return p * p * p;
}
float OutCubic(float p) {
    float q = p - 1.0f;
    return q * q * q + 1.0f;
}
float InOutCubic(float p) {
    float q = p * 2.0f;
    if (q < 1.0f) return q * q * q / 2.0f;
    // q now runs from -1 to 0, so the result climbs from 0.5 to 1: p = 0.75 gives q = -0.5 and
    // 0.9375.
    q -= 2.0f;
    return (q * q * q + 2.0f) / 2.0f;
}

float InQuart(float p) {
    return p * p * p * p;
}
float OutQuart(float p) {
    float q = p - 1.0f;
    // An even power loses the sign of q, so the fourth power is subtracted from 1 here, where the
    // cubic and quint forms add theirs.
    return -(q * q * q * q - 1.0f);
}
float InOutQuart(float p) {
    float q = p * 2.0f;
    if (q < 1.0f) return q * q * q * q / 2.0f;
    q -= 2.0f;
    return -(q * q * q * q - 2.0f) / 2.0f;
}

float InQuint(float p) {
    return p * p * p * p * p;
}
float OutQuint(float p) {
    float q = p - 1.0f;
    return q * q * q * q * q + 1.0f;
}
float InOutQuint(float p) {
    float q = p * 2.0f;
    if (q < 1.0f) return q * q * q * q * q / 2.0f;
    q -= 2.0f;
    return (q * q * q * q * q + 2.0f) / 2.0f;
}

float InExpo(float p) {
    // The power alone would start at 2^-10, about 0.001, so the start is pinned to 0.
    return p == 0.0f ? 0.0f : std::pow(2.0f, 10.0f * (p - 1.0f));
}
float OutExpo(float p) {
    // Pinned for the same reason: the formula reaches only about 0.999 at p = 1.
    return p == 1.0f ? 1.0f : 1.0f - std::pow(2.0f, -10.0f * p);
}
float InOutExpo(float p) {
    if (p == 0.0f) return 0.0f;
    if (p == 1.0f) return 1.0f;
    float q = p * 2.0f;
    if (q < 1.0f) return std::pow(2.0f, 10.0f * (q - 1.0f)) / 2.0f;
    return (2.0f - std::pow(2.0f, -10.0f * (q - 1.0f))) / 2.0f;
}

float InCirc(float p) {
    // The max keeps a p slightly above 1 from putting a negative number under the root, which
    // would give NaN.
    return 1.0f - std::sqrt(std::max(0.0f, 1.0f - p * p));
}
float OutCirc(float p) {
    float q = p - 1.0f;
    return std::sqrt(std::max(0.0f, 1.0f - q * q));
}
float InOutCirc(float p) {
    float q = p * 2.0f;
    if (q < 1.0f) return (1.0f - std::sqrt(std::max(0.0f, 1.0f - q * q))) / 2.0f;
    q -= 2.0f;
    return (std::sqrt(std::max(0.0f, 1.0f - q * q)) + 1.0f) / 2.0f;
}

// The bracket is negative below p = 0.63 or so, which makes the curve run backwards first, down to
// about -0.1 near p = 0.42. Users of the back curves must accept values outside 0..1.
float InBack(float p) {
    return p * p * ((kBack + 1.0f) * p - kBack);
}
float OutBack(float p) {
    float q = p - 1.0f;
    return q * q * ((kBack + 1.0f) * q + kBack) + 1.0f;
}
float InOutBack(float p) {
    float q = p * 2.0f;
    if (q < 1.0f) return q * q * ((kBackInOut + 1.0f) * q - kBackInOut) / 2.0f;
    q -= 2.0f;
    return (q * q * ((kBackInOut + 1.0f) * q + kBackInOut) + 2.0f) / 2.0f;
}

float InElastic(float p) {
    // The formula divides by p. Near 0 its sine term tends to -1, which cancels the leading 1, so
    // 0 is the limit.
    if (p == 0.0f) return 0.0f;
    return 1.0f + (0.04f - 0.04f / p) * std::sin(25.0f * p);
}
float OutElastic(float p) {
    float q = p - 1.0f;
    if (q == 0.0f) return 1.0f;  // the limit of 0.04 * p * sin(25 q) / q
    return 0.04f * p / q * std::sin(25.0f * q);
}
float InOutElastic(float p) {
    float q = p - 0.5f;
    // At p = 0 the bracket is 0.02 - 0.02, so the curve starts at 0; the other branch ends at 1 in
    // the same way.
    if (q < 0.0f) return (0.02f + 0.01f / q) * std::sin(50.0f * q);
    if (q > 0.0f) return 1.0f + (0.02f - 0.01f / q) * std::sin(50.0f * q);
    return 0.5f;  // both branches tend to one half here
}

// Four parabolas of equal steepness, with low points at 0, 0.75, 0.9375 and 0.984375, meet at
// height 1. At p = 1 / 2.75 the first gives 7.5625 / 7.5625 = 1 and the second 0.25 + 0.75 = 1.
// Changing one constant breaks these joins.
float OutBounce(float p) {
    constexpr float k = 7.5625f;
    if (p < 1.0f / 2.75f) return k * p * p;
    if (p < 2.0f / 2.75f) {
        float q = p - 1.5f / 2.75f;
        return k * q * q + 0.75f;
    }
    if (p < 2.5f / 2.75f) {
        float q = p - 2.25f / 2.75f;
        return k * q * q + 0.9375f;
    }
    float q = p - 2.625f / 2.75f;
    return k * q * q + 0.984375f;
}
float InBounce(float p) {
    return 1.0f - OutBounce(1.0f - p);
}
float InOutBounce(float p) {
    if (p < 0.5f) return InBounce(p * 2.0f) / 2.0f;
    return OutBounce(p * 2.0f - 1.0f) / 2.0f + 0.5f;
}

using CurveFn = float (*)(float);

// Entry i must be the curve of enum value i, and kNames must keep the same order. A missing entry
// would compile and leave a null pointer at the end.
constexpr CurveFn kCurves[kEaseAnimCount] = {
    Linear,    InSine,     OutSine,    InOutSine,    InQuad,     OutQuad,   InOutQuad,   InCubic,
    OutCubic,  InOutCubic, InQuart,    OutQuart,     InOutQuart, InQuint,   OutQuint,    InOutQuint,
    InExpo,    OutExpo,    InOutExpo,  InCirc,       OutCirc,    InOutCirc, InBack,      OutBack,
    InOutBack, InElastic,  OutElastic, InOutElastic, InBounce,   OutBounce, InOutBounce,
};

// Nothing is clamped: t beyond d gives the curve a p above 1, and d must not be 0. With the
// out-quad curve, t = 1, c = 10 and d = 2 give 7.5.
template <int N>
float Tweened(float t, float c, float d) {
    return c * kCurves[N](t / d);
}

// EaseFunction is a bare pointer and cannot carry a curve number, so each curve gets its own
// instantiation of Tweened, stored at its index.
template <int... N>
constexpr auto MakeFuncs(std::integer_sequence<int, N...>) {
    return std::array<EaseFunction, sizeof...(N)>{&Tweened<N>...};
}

constexpr const char* kNames[kEaseAnimCount] = {
    "EaseLinear",      "EaseInSine",    "EaseOutSine",    "EaseInOutSine",    "EaseInQuad",   "EaseOutQuad",
    "EaseInOutQuad",   "EaseInCubic",   "EaseOutCubic",   "EaseInOutCubic",   "EaseInQuart",  "EaseOutQuart",
    "EaseInOutQuart",  "EaseInQuint",   "EaseOutQuint",   "EaseInOutQuint",   "EaseInExpo",   "EaseOutExpo",
    "EaseInOutExpo",   "EaseInCirc",    "EaseOutCirc",    "EaseInOutCirc",    "EaseInBack",   "EaseOutBack",
    "EaseInOutBack",   "EaseInElastic", "EaseOutElastic", "EaseInOutElastic", "EaseInBounce", "EaseOutBounce",
    "EaseInOutBounce",
};

int Index(EaseAnim ease) {
    int i = static_cast<int>(ease);
    return i < 0 || i >= kEaseAnimCount ? 0 : i;
}

}  // namespace

namespace Ease {

float Curve(EaseAnim ease, float p) {
    return kCurves[Index(ease)](p);
}

EaseFunction Func(EaseAnim ease) {
    static constexpr auto funcs = MakeFuncs(std::make_integer_sequence<int, kEaseAnimCount>{});
    return funcs[Index(ease)];
}

EaseAnim FromInt(int value) {
    return value < 0 || value >= kEaseAnimCount ? EaseAnim::EaseLinear : static_cast<EaseAnim>(value);
}

const char* Name(EaseAnim ease) {
    return kNames[Index(ease)];
}

}  // namespace Ease
}  // namespace Kesh
