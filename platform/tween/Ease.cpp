/*
 * Maps a tween's progress from 0 to 1 onto an eased value, and names the curves. EaseValue clamps
 * its input, picks a formula by enumerator and pins both ends. Most curves are built from a few
 * "in" helpers: the "out" form is the helper mirrored, and InOut joins two half-size copies. Back,
 * Elastic and Bounce have formulas of their own.
 */
#include "platform/tween/Ease.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace platform {

namespace {

constexpr double kPi = std::numbers::pi;

// Four parabolas with their low points at 0, 0.75, 0.9375 and 0.984375. Since n is d squared,
// neighbouring arcs meet at exactly 1. At t = 0.5 the second arc applies: t becomes about -0.045,
// giving 0.015625 + 0.75 = 0.765625.
double OutBounce(double t) {
    constexpr double n = 7.5625, d = 2.75;
    if (t < 1 / d) return n * t * t;
    if (t < 2 / d) {
        t -= 1.5 / d;
        return n * t * t + 0.75;
    }
    if (t < 2.5 / d) {
        t -= 2.25 / d;
        return n * t * t + 0.9375;
    }
    t -= 2.625 / d;
    return n * t * t + 0.984375;
}

// Decaying sine of the Elastic curves, for the "out" half (0 at t = 0, settling at 1).
double OutElastic(double t, double amplitude, double period) {
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    // An amplitude below 1 is raised to 1, as asin(1 / a) has no real value otherwise.
    const double a = std::max(1.0, amplitude);
    // Phase shift that makes the sine equal -1 / a at t = 0, so the curve starts at a * (-1 / a) +
    // 1 = 0. With a = 1 it is a quarter of the period.
    const double s = period / (2 * kPi) * std::asin(1 / a);
    return a * std::pow(2, -10 * t) * std::sin((t - s) * 2 * kPi / period) + 1;
}

// Plays the "in" curve at half size, then the same curve turned about the midpoint. With InQuadF,
// t = 0.25 gives 0.125 and t = 0.75 gives 0.875; both halves give 0.5 at the middle when in(1) is
// 1.
double InOut(double t, double (*in)(double)) {
    return t < 0.5 ? in(2 * t) / 2 : 1 - in(2 - 2 * t) / 2;
}

double InQuadF(double t) {
    return t * t;
}
double InCubicF(double t) {
    return t * t * t;
}
double InQuartF(double t) {
    return t * t * t * t;
}
double InQuintF(double t) {
    return t * t * t * t * t;
}
double InSineF(double t) {
    return 1 - std::cos(t * kPi / 2);
}
double InExpoF(double t) {
    // The power alone would give about 0.001 at t = 0, so zero is returned explicitly.
    return t <= 0 ? 0 : std::pow(2, 10 * t - 10);
}
double InCircF(double t) {
    // The max keeps sqrt from a negative argument, which would yield NaN.
    return 1 - std::sqrt(std::max(0.0, 1 - t * t));
}

}  // namespace

// The overshoot argument has two uses: the pull-back of the Back curves and the amplitude of the
// Elastic ones. The other curves ignore it, and only Elastic reads the period.
float EaseValue(Ease ease, float tf, float overshoot, float periodF) {
    const double t = std::clamp(static_cast<double>(tf), 0.0, 1.0);
    const double s = overshoot;
    // A zero or negative period falls back to the default, since OutElastic divides by it.
    const double period = periodF > 0 ? periodF : kDefaultElasticPeriod;
    // A value outside the enumerators matches no case and so behaves as Linear.
    double v = t;
    switch (ease) {
        case Ease::Linear:
            v = t;
            break;
        case Ease::InSine:
            v = InSineF(t);
            break;
        case Ease::OutSine:
            v = std::sin(t * kPi / 2);
            break;
        case Ease::InOutSine:
            v = -(std::cos(kPi * t) - 1) / 2;
            break;
        case Ease::InQuad:
            v = InQuadF(t);
            break;
        case Ease::OutQuad:
            // Mirrors the "in" curve in both time and value: t = 0.25 gives 1 - 0.75 * 0.75 =
            // 0.4375. The other helper-based "out" cases do the same.
            v = 1 - InQuadF(1 - t);
            break;
        case Ease::InOutQuad:
            v = InOut(t, InQuadF);
            break;
        case Ease::InCubic:
            v = InCubicF(t);
            break;
        case Ease::OutCubic:
            v = 1 - InCubicF(1 - t);
            break;
        case Ease::InOutCubic:
            v = InOut(t, InCubicF);
            break;
        case Ease::InQuart:
            v = InQuartF(t);
            break;
        case Ease::OutQuart:
            v = 1 - InQuartF(1 - t);
            break;
        case Ease::InOutQuart:
            v = InOut(t, InQuartF);
            break;
        case Ease::InQuint:
            v = InQuintF(t);
            break;
        case Ease::OutQuint:
            v = 1 - InQuintF(1 - t);
            break;
        case Ease::InOutQuint:
            v = InOut(t, InQuintF);
            break;
        case Ease::InExpo:
            v = InExpoF(t);
            break;
        case Ease::OutExpo:
            v = 1 - InExpoF(1 - t);
            break;
        case Ease::InOutExpo:
            v = InOut(t, InExpoF);
            break;
        case Ease::InCirc:
            v = InCircF(t);
            break;
        case Ease::OutCirc:
            v = 1 - InCircF(1 - t);
            break;
        case Ease::InOutCirc:
            v = InOut(t, InCircF);
            break;
        case Ease::InBack:
            // Goes below 0 before rising whenever s is positive. With s = 1, t = 0.25 gives
            // 0.03125 - 0.0625 = -0.03125.
            v = (s + 1) * t * t * t - s * t * t;
            break;
        case Ease::OutBack: {
            const double u = t - 1;
            // InBack mirrored, with u running from -1 to 0. With s = 1, t = 0.75 gives 1.03125,
            // past the target before it settles.
            v = 1 + (s + 1) * u * u * u + s * u * u;
            break;
        }
        case Ease::InOutBack: {
            const double s2 = s * 1.525;
            // The halves meet at 0.5 for any overshoot, because the s2 terms cancel at t = 0.5.
            v = t < 0.5 ? (std::pow(2 * t, 2) * ((s2 + 1) * 2 * t - s2)) / 2
                        : (std::pow(2 * t - 2, 2) * ((s2 + 1) * (t * 2 - 2) + s2) + 2) / 2;
            break;
        }
        case Ease::InElastic:
            v = 1 - OutElastic(1 - t, s, period);
            break;
        case Ease::OutElastic:
            v = OutElastic(t, s, period);
            break;
        case Ease::InOutElastic:
            // The first half is the mirrored curve squeezed into 0 to 0.5, the second the plain
            // one from 0.5 to 1. OutElastic(0) is 0, so both meet at 0.5.
            v = t < 0.5 ? (1 - OutElastic(1 - 2 * t, s, period)) / 2
                        : (1 + OutElastic(2 * t - 1, s, period)) / 2;
            break;
        case Ease::InBounce:
            v = 1 - OutBounce(1 - t);
            break;
        case Ease::OutBounce:
            v = OutBounce(t);
            break;
        case Ease::InOutBounce:
            // Same joining as InOutElastic: t = 0.75 gives (1 + OutBounce(0.5)) / 2 = 0.8828125.
            v = t < 0.5 ? (1 - OutBounce(1 - 2 * t)) / 2 : (1 + OutBounce(2 * t - 1)) / 2;
            break;
    }
    // Exact ends, whatever rounding the curve had.
    if (t <= 0) v = 0;
    if (t >= 1) v = 1;
    // The result is not clamped between the ends, so callers must accept Back and Elastic values
    // outside 0 to 1.
    return static_cast<float>(v);
}

const char* EaseName(Ease ease) {
    switch (ease) {
        case Ease::Linear:
            return "Linear";
        case Ease::InSine:
            return "InSine";
        case Ease::OutSine:
            return "OutSine";
        case Ease::InOutSine:
            return "InOutSine";
        case Ease::InQuad:
            return "InQuad";
        case Ease::OutQuad:
            return "OutQuad";
        case Ease::InOutQuad:
            return "InOutQuad";
        case Ease::InCubic:
            return "InCubic";
        case Ease::OutCubic:
            return "OutCubic";
        case Ease::InOutCubic:
            return "InOutCubic";
        case Ease::InQuart:
            return "InQuart";
        case Ease::OutQuart:
            return "OutQuart";
        case Ease::InOutQuart:
            return "InOutQuart";
        case Ease::InQuint:
            return "InQuint";
        case Ease::OutQuint:
            return "OutQuint";
        case Ease::InOutQuint:
            return "InOutQuint";
        case Ease::InExpo:
            return "InExpo";
        case Ease::OutExpo:
            return "OutExpo";
        case Ease::InOutExpo:
            return "InOutExpo";
        case Ease::InCirc:
            return "InCirc";
        case Ease::OutCirc:
            return "OutCirc";
        case Ease::InOutCirc:
            return "InOutCirc";
        case Ease::InBack:
            return "InBack";
        case Ease::OutBack:
            return "OutBack";
        case Ease::InOutBack:
            return "InOutBack";
        case Ease::InElastic:
            return "InElastic";
        case Ease::OutElastic:
            return "OutElastic";
        case Ease::InOutElastic:
            return "InOutElastic";
        case Ease::InBounce:
            return "InBounce";
        case Ease::OutBounce:
            return "OutBounce";
        case Ease::InOutBounce:
            return "InOutBounce";
    }
    // Only for a value outside the enumerators. Every return is a string literal, so callers must
    // not free it.
    return "?";
}

}  // namespace platform
