/*
 * Pins down the easing curves by value. A table drives one parameterised test, which checks both
 * forms of a curve: the plain one from 0 to 1, and the tween form that takes time, change and
 * duration. Separate tests cover the middle of two in-out curves and numbers that name no curve.
 */
#include "foundation/kit/EaseAnim.h"

#include <gtest/gtest.h>

#include <cmath>

using Kesh::EaseAnim;
namespace Ease = Kesh::Ease;

namespace {

// The ends are shared by the curves, so the inner point is what tells one from another.
struct CurveCase {
    EaseAnim ease;
    float p;         // a point inside the curve
    float expected;  // the curve's value there
};

class EaseCurveTest : public ::testing::TestWithParam<CurveCase> {};

// For the tween form, EaseInQuad at p = 0.5 gets time 2 of 4 and change 10, so 2.5 is expected.
TEST_P(EaseCurveTest, StartsAtZeroEndsAtOneAndHitsKnownValue) {
    const CurveCase& c = GetParam();
    EXPECT_NEAR(Ease::Curve(c.ease, 0.0f), 0.0f, 1e-5f) << Ease::Name(c.ease);
    EXPECT_NEAR(Ease::Curve(c.ease, 1.0f), 1.0f, 1e-5f) << Ease::Name(c.ease);
    EXPECT_NEAR(Ease::Curve(c.ease, c.p), c.expected, 1e-4f) << Ease::Name(c.ease) << " at " << c.p;
    // The tween form scales the curve by the change and reads time as a share of the duration.
    EXPECT_NEAR(Ease::Func(c.ease)(c.p * 4.0f, 10.0f, 4.0f), 10.0f * c.expected, 1e-3f) << Ease::Name(c.ease);
}

// Values can be worked out by hand: EaseInOutCubic at 0.75 is 1 - 4 * 0.25^3 = 0.9375, and
// EaseInBounce is 1 minus EaseOutBounce at the mirrored point, 1 - 0.765625 = 0.234375. Back and
// elastic curves leave the range 0 to 1, so callers must not expect limited results. The last
// argument names each case after its curve; GoogleTest needs those names to be unique.
INSTANTIATE_TEST_SUITE_P(
    AllCurves, EaseCurveTest,
    ::testing::Values(
        CurveCase{EaseAnim::EaseLinear, 0.3f, 0.3f}, CurveCase{EaseAnim::EaseInSine, 0.5f, 0.2928932f},
        CurveCase{EaseAnim::EaseOutSine, 0.5f, 0.7071068f},
        CurveCase{EaseAnim::EaseInOutSine, 0.25f, 0.1464466f}, CurveCase{EaseAnim::EaseInQuad, 0.5f, 0.25f},
        CurveCase{EaseAnim::EaseOutQuad, 0.5f, 0.75f}, CurveCase{EaseAnim::EaseInOutQuad, 0.25f, 0.125f},
        CurveCase{EaseAnim::EaseInCubic, 0.5f, 0.125f}, CurveCase{EaseAnim::EaseOutCubic, 0.5f, 0.875f},
        CurveCase{EaseAnim::EaseInOutCubic, 0.75f, 0.9375f}, CurveCase{EaseAnim::EaseInQuart, 0.5f, 0.0625f},
        CurveCase{EaseAnim::EaseOutQuart, 0.5f, 0.9375f},
        CurveCase{EaseAnim::EaseInOutQuart, 0.25f, 0.03125f},
        CurveCase{EaseAnim::EaseInQuint, 0.5f, 0.03125f}, CurveCase{EaseAnim::EaseOutQuint, 0.5f, 0.96875f},
        CurveCase{EaseAnim::EaseInOutQuint, 0.75f, 0.984375f},
        CurveCase{EaseAnim::EaseInExpo, 0.5f, 0.03125f}, CurveCase{EaseAnim::EaseOutExpo, 0.5f, 0.96875f},
        CurveCase{EaseAnim::EaseInOutExpo, 0.5f, 0.5f}, CurveCase{EaseAnim::EaseInCirc, 0.5f, 0.1339746f},
        CurveCase{EaseAnim::EaseOutCirc, 0.5f, 0.8660254f},
        CurveCase{EaseAnim::EaseInOutCirc, 0.25f, 0.0669873f},
        CurveCase{EaseAnim::EaseInBack, 0.5f, -0.0876975f},
        CurveCase{EaseAnim::EaseOutBack, 0.5f, 1.0876975f},
        CurveCase{EaseAnim::EaseInOutBack, 0.25f, -0.0996818f},
        CurveCase{EaseAnim::EaseInElastic, 0.2f, 1.1534279f},
        CurveCase{EaseAnim::EaseOutElastic, 0.8f, -0.1534315f},
        CurveCase{EaseAnim::EaseInOutElastic, 0.5f, 0.5f}, CurveCase{EaseAnim::EaseInBounce, 0.5f, 0.234375f},
        CurveCase{EaseAnim::EaseOutBounce, 0.5f, 0.765625f},
        CurveCase{EaseAnim::EaseInOutBounce, 0.25f, 0.1171875f}),
    [](const ::testing::TestParamInfo<CurveCase>& info) { return std::string(Ease::Name(info.param.ease)); });

// The tolerance shrinks with the distance, from 0.62 at 0.01 to 0.026 at 0.0001. Steep slopes
// pass, but a jump at the middle fails at the smallest distance.
TEST(EaseCurve, InOutElasticIsContinuousAroundItsMiddle) {
    for (float d : {1e-2f, 1e-3f, 1e-4f}) {
        EXPECT_NEAR(Ease::Curve(EaseAnim::EaseInOutElastic, 0.5f - d), 0.5f, 0.02f + 60 * d);
        EXPECT_NEAR(Ease::Curve(EaseAnim::EaseInOutElastic, 0.5f + d), 0.5f, 0.02f + 60 * d);
        EXPECT_FALSE(std::isnan(Ease::Curve(EaseAnim::EaseInOutElastic, 0.5f)));
    }
}

// Different durations would expose a formula that used raw time instead of time divided by
// duration.
TEST(EaseCurve, ExpoInOutIsAtHalfChangeHalfWayWhateverTheDuration) {
    for (float d : {0.5f, 2.0f, 7.0f})
        EXPECT_NEAR(Ease::Func(EaseAnim::EaseInOutExpo)(d / 2, 8.0f, d), 4.0f, 1e-5f);
}

// 31 and -1 lie just outside the numbered curves, 29 inside. A value forced in by a cast must fall
// back to linear as well.
TEST(EaseCurve, OutOfRangeValuesAreLinear) {
    EXPECT_EQ(Ease::FromInt(31), EaseAnim::EaseLinear);
    EXPECT_EQ(Ease::FromInt(-1), EaseAnim::EaseLinear);
    EXPECT_EQ(Ease::FromInt(29), EaseAnim::EaseOutBounce);
    EXPECT_FLOAT_EQ(Ease::Curve(static_cast<EaseAnim>(99), 0.3f), 0.3f);
}

}  // namespace
