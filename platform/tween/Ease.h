#pragma once
// Easing curves of the tweening library: each maps the linear fraction of a tween's time (0..1) to
// the fraction of its change (0 at the start, 1 at the end; Back and Elastic curves overshoot).
//
// The default ease of every new tween is OutQuad (kDefaultEase); sequences themselves run linearly
// and only their tweens ease.

namespace platform {

enum class Ease {
    Linear,
    InSine,
    OutSine,
    InOutSine,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InQuart,
    OutQuart,
    InOutQuart,
    InQuint,
    OutQuint,
    InOutQuint,
    InExpo,
    OutExpo,
    InOutExpo,
    InCirc,
    OutCirc,
    InOutCirc,
    InBack,
    OutBack,
    InOutBack,
    InElastic,
    OutElastic,
    InOutElastic,
    InBounce,
    OutBounce,
    InOutBounce,
};

inline constexpr Ease kDefaultEase = Ease::OutQuad;
// Overshoot of the Back curves, and amplitude and period of the Elastic curves, when not given.
inline constexpr float kDefaultOvershoot = 1.70158f;
inline constexpr float kDefaultElasticAmplitude = 1.0f;
inline constexpr float kDefaultElasticPeriod = 0.3f;

// The eased fraction at t (clamped to 0..1). `overshoot` is the Back curves' overshoot and the
// Elastic curves' amplitude (values below 1 count as 1 there); `period` is the Elastic period
// (0 or less: kDefaultElasticPeriod). Other curves ignore both.
float EaseValue(Ease ease, float t, float overshoot = kDefaultOvershoot, float period = 0);

// "OutQuad" and so on.
const char* EaseName(Ease ease);

}  // namespace platform
