/*
 * Steps a simulated player frame by frame to check a tween engine and the helpers built on it:
 * step sequences, parallel groups, a running integer, a colour flasher and a curve laid through
 * handles. A tween starts with a call to Value or Move, is configured by chained calls, and then
 * advances with each player step, passing values to its update callback and finally calling its
 * completion callbacks. Sequences and groups know nothing of time: they hand every step a function
 * to call when it is done, and that call drives them on.
 */
#include "foundation/kit/SimpleTween.h"

#include <gtest/gtest.h>

#include <vector>

#include "foundation/kit/ColorFlasher.h"
#include "foundation/kit/ParallelTween.h"
#include "foundation/kit/SceneCurve.h"
#include "foundation/kit/TweenIntValue.h"
#include "foundation/kit/TweenSeq.h"
#include "platform/runtime/Log.h"
#include "platform/runtime/Widgets.h"
#include "tests/support/TestPlayer.h"

using namespace Kesh;
using platform::GameObject;

namespace {

class KitTween : public ::testing::Test {
protected:
    testing_support::TestPlayer tp;
    // Made from tp, so it has to stay declared after it. Tweens are tied to this object, which is
    // how they can be counted and cancelled together.
    GameObject* owner = tp->CreateObject("owner");
    void Frame(float dt) { tp->Step(dt); }
};

// With no duration to divide by, the tween goes straight to its end value and never reports the
// start value 2.
TEST_F(KitTween, ZeroTimeTweenEndsOnItsFirstRunningFrame) {
    std::vector<float> seen;
    int completed = 0;
    SimpleTween::Value(owner, 2.0f, 7.0f, 0.0f)
        .SetOnUpdate([&](float v) { seen.push_back(v); })
        .AddCompleteCallBack([&] { ++completed; });
    Frame(0.25f);
    EXPECT_EQ(seen, std::vector<float>{7.0f});
    EXPECT_EQ(completed, 1);
    Frame(0.25f);
    EXPECT_EQ(completed, 1);
}

// Two frames of 0.25 s use up the delay without any update. The third is the first to move the
// tween and counts in full, giving 0.25.
TEST_F(KitTween, DelayUsesWholeFramesAndIsNotCarriedOver) {
    std::vector<float> seen;
    SimpleTween::Value(owner, 0.0f, 1.0f, 1.0f).SetDelay(0.5f).SetOnUpdate([&](float v) {
        seen.push_back(v);
    });
    Frame(0.25f);
    Frame(0.25f);
    EXPECT_TRUE(seen.empty());
    Frame(0.25f);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_FLOAT_EQ(seen[0], 0.25f);
}

TEST_F(KitTween, OvershootingCurvesStillLandExactlyOnTheEnd) {
    for (EaseAnim ease : {EaseAnim::EaseOutBack, EaseAnim::EaseOutElastic}) {
        float lo = 1e9f, hi = -1e9f, last = 0;
        SimpleTween::Value(owner, 0.0f, 10.0f, 1.0f).SetEase(ease).SetOnUpdate([&](float v) {
            lo = std::min(lo, v);
            hi = std::max(hi, v);
            last = v;
        });
        // Twelve frames make 1.2 s, so the 1 s tween ends although 0.1 is not exact in binary. It
        // has to end within this pass, as its callback writes to locals of the loop body.
        for (int i = 0; i < 12; ++i) Frame(0.1f);
        // Compared exactly: the last value must be the end itself and not a curve result that is
        // merely close.
        EXPECT_EQ(last, 10.0f) << Ease::Name(ease);
        if (ease == EaseAnim::EaseOutBack) {
            EXPECT_GT(hi, 10.0f);
        } else {
            EXPECT_LT(lo, -1.0f);  // about -1.5 at p = 0.8
        }
    }
}

TEST_F(KitTween, VectorMoveSetsTheOwnersWorldPosition) {
    SimpleTween::Move(owner, {0, 0, 0}, {4, 8, 0}, 1.0f);
    Frame(0.5f);
    EXPECT_FLOAT_EQ(owner->transform().position().x, 2.0f);
    Frame(0.5f);
    EXPECT_EQ(owner->transform().position(), platform::Vector3(4, 8, 0));
}

// Cancelling with true reports the current value once more, hence 0.25 twice, and then completes.
// The second cancel finds no tween with that id and does nothing.
TEST_F(KitTween, CancelReportsOnceMoreAndCompletesOnceWhenAsked) {
    std::vector<float> seen;
    int completed = 0;
    int id = SimpleTween::Value(owner, 0.0f, 1.0f, 1.0f)
                 .SetOnUpdate([&](float v) { seen.push_back(v); })
                 .AddCompleteCallBack([&] { ++completed; })
                 .ID();
    Frame(0.25f);
    SimpleTween::Cancel(id, true);
    SimpleTween::Cancel(id, true);
    EXPECT_EQ(seen, (std::vector<float>{0.25f, 0.25f}));
    EXPECT_EQ(completed, 1);
    Frame(0.25f);
    EXPECT_EQ(seen.size(), 2u);
}

TEST_F(KitTween, CancelByObjectLeavesOtherOwnersRunning) {
    GameObject* other = tp->CreateObject("other");
    SimpleTween::Value(owner, 0.0f, 1.0f, 1.0f);
    SimpleTween::Value(owner, 0.0f, 1.0f, 1.0f);
    SimpleTween::Value(other, 0.0f, 1.0f, 1.0f);
    SimpleTween::Cancel(owner, false);
    // A null owner must match nothing; the other object's tween is still counted below.
    SimpleTween::Cancel(static_cast<GameObject*>(nullptr), false);
    EXPECT_EQ(SimpleTween::CountRunning(owner), 0);
    EXPECT_EQ(SimpleTween::CountRunning(other), 1);
}

// The finished tween's record serves the second one, so the list stays at one entry. The fresh id
// matters because callers may keep old ids, and a late cancel must not stop a stranger's tween.
TEST_F(KitTween, RecordsAreReusedWithNewIds) {
    int first = SimpleTween::Value(owner, 0.0f, 1.0f, 0.0f).ID();
    EXPECT_EQ(first, 2);
    Frame(0.1f);
    int second = SimpleTween::Value(owner, 0.0f, 1.0f, 1.0f).ID();
    EXPECT_NE(first, second);
    EXPECT_EQ(SimpleTween::tweenObjects().size(), 1u);
    SimpleTween::Cancel(first, true);  // the old id no longer names the reused record
    EXPECT_NE(SimpleTween::Find(second), nullptr);
}

TEST_F(KitTween, ACallbackThatCancelsAndRestartsKeepsTheNewTween) {
    int id2 = -1;
    int id1 = 0;
    // The callback holds id1 by reference because the id is assigned after the callback has been
    // made. It runs while the engine is still finishing the first tween, so that clean-up must not
    // free a record the new tween has just taken.
    id1 = SimpleTween::Value(owner, 0.0f, 1.0f, 0.5f)
              .AddCompleteCallBack([&] {
                  SimpleTween::Cancel(id1, false);
                  id2 = SimpleTween::Value(owner, 0.0f, 1.0f, 1.0f).ID();
              })
              .ID();
    Frame(0.5f);
    ASSERT_NE(id2, -1);
    EXPECT_NE(SimpleTween::Find(id2), nullptr);
}

TEST_F(KitTween, CycledTweenRestartsAndCompletesEachCycle) {
    int completed = 0;
    SimpleTween::Value(owner, 0.0f, 1.0f, 0.5f).SetCycled().AddCompleteCallBack([&] { ++completed; });
    // Six frames make 1.5 s, three cycles of 0.5 s, with one completion for each.
    for (int i = 0; i < 6; ++i) Frame(0.25f);
    EXPECT_EQ(completed, 3);
    EXPECT_EQ(SimpleTween::CountRunning(owner), 1);
}

// Of 60 records, 40 stay busy and 20 become free in the first frame. One goes per frame: 59 after
// the first, and the next 20 frames could remove the other 19, but trimming stops at 50.
TEST_F(KitTween, ListShedsOneFreeRecordPerFrameDownToFifty) {
    for (int i = 0; i < 60; ++i) SimpleTween::Value(owner, 0.0f, 1.0f, i < 20 ? 0.0f : 100.0f);
    Frame(0.1f);  // the 20 short ones end; one record goes
    EXPECT_EQ(SimpleTween::tweenObjects().size(), 59u);
    for (int i = 0; i < 20; ++i) Frame(0.1f);
    EXPECT_EQ(SimpleTween::tweenObjects().size(), 50u);
}

TEST_F(KitTween, DestroyedOwnerStillGetsValueCallbacks) {
    float last = -1;
    SimpleTween::Move(owner, {0, 0, 0}, {1, 0, 0}, 1.0f).SetOnUpdate([&](platform::Vector3 v) {
        last = v.x;
    });
    // After this the position has no object to be written to, yet the callback must still receive
    // the halfway value.
    tp->DestroyImmediate(owner);
    Frame(0.5f);
    EXPECT_FLOAT_EQ(last, 0.5f);
}

TEST_F(KitTween, TweensFollowTheScaledClock) {
    float last = -1;
    SimpleTween::Value(owner, 0.0f, 1.0f, 1.0f).SetOnUpdate([&](float v) { last = v; });
    tp->SetTimeScale(0.5f);
    Frame(0.5f);
    EXPECT_FLOAT_EQ(last, 0.25f);
}

// A step that runs a tween of `time` and continues when it ends.
TweenStep TimedStep(GameObject* owner, float time, std::vector<int>& log, int tag) {
    // The log is captured by reference, so it must outlive the step. The tag is written when the
    // step begins, not when its tween ends, which the log checks below rely on.
    return [owner, time, &log, tag](std::function<void()> next) {
        log.push_back(tag);
        SimpleTween::Value(owner, 0.0f, 1.0f, time).AddCompleteCallBack(next);
    };
}

// The steps take 1, 2 and 3 frames of 0.25 s, so the sequence is complete on the sixth. After five
// frames the third tag is already logged because its step began at the end of the third.
TEST_F(KitTween, StepSequenceFinishesOnTheFrameItShould) {
    std::vector<int> log;
    TweenSeq seq;
    seq.Add(TimedStep(owner, 0.25f, log, 0));
    seq.Add(TimedStep(owner, 0.5f, log, 1));
    seq.Add(TimedStep(owner, 0.75f, log, 2));
    seq.Start();
    // Each next step's tween starts advancing the frame after the previous one ended.
    for (int i = 0; i < 5; ++i) Frame(0.25f);
    EXPECT_FALSE(seq.IsComplete());
    EXPECT_EQ(log, (std::vector<int>{0, 1, 2}));
    Frame(0.25f);
    EXPECT_TRUE(seq.IsComplete());
}

TEST_F(KitTween, EmptySequenceCompletesAtOnceAndBreakStopsTheChain) {
    TweenSeq empty;
    empty.Start();
    EXPECT_TRUE(empty.IsComplete());

    std::vector<int> log;
    TweenSeq seq;
    seq.Add([&](std::function<void()> next) {
        log.push_back(0);
        // Break comes before next, so the call to next must not start the second step, and the
        // sequence counts as complete.
        seq.Break();
        next();
    });
    seq.Add([&](std::function<void()> next) {
        log.push_back(1);
        next();
    });
    seq.Start();
    EXPECT_EQ(log, std::vector<int>{0});
    EXPECT_TRUE(seq.IsComplete());
}

TEST_F(KitTween, CycledSequenceRepeatsUntilBroken) {
    std::vector<int> log;
    TweenSeq seq;
    seq.Add(TimedStep(owner, 0.25f, log, 0));
    seq.Add(TimedStep(owner, 0.25f, log, 1));
    seq.StartCycle();
    for (int i = 0; i < 6; ++i) Frame(0.25f);
    // Asserted first, since an empty log would let the alternation check pass without testing
    // anything.
    ASSERT_GE(log.size(), 5u);
    for (size_t i = 0; i < log.size(); ++i) EXPECT_EQ(log[i], static_cast<int>(i % 2));
    seq.Break();
    size_t atBreak = log.size();
    for (int i = 0; i < 6; ++i) Frame(0.25f);
    EXPECT_EQ(log.size(), atBreak);
}

// All tags are logged before any frame runs, so Start begins the steps together. The group is done
// at 0.75 s, the third frame, whatever order the steps were added in.
TEST_F(KitTween, ParallelGroupCompletesWhenItsLongestStepEnds) {
    std::vector<int> log;
    int done = 0;
    ParallelTween group;
    group.Add(TimedStep(owner, 0.25f, log, 0));
    group.Add(TimedStep(owner, 0.75f, log, 1));
    group.Add(TimedStep(owner, 0.5f, log, 2));
    group.Start([&] { ++done; });
    EXPECT_EQ(log, (std::vector<int>{0, 1, 2}));
    Frame(0.25f);
    Frame(0.25f);
    EXPECT_EQ(done, 0);
    Frame(0.25f);
    EXPECT_EQ(done, 1);
}

TEST_F(KitTween, ParallelEdgeCases) {
    int done = 0;
    ParallelTween empty;
    // With no step to report back, Start itself has to call the completion.
    empty.Start([&] { ++done; });
    EXPECT_EQ(done, 1);

    ParallelTween twice;
    twice.Add([](std::function<void()> next) {
        next();
        next();
    });
    // This step never reports, so the group can complete only through the first step's second
    // call.
    twice.Add([](std::function<void()>) {});
    twice.Start([&] { ++done; });
    EXPECT_EQ(done, 2);  // a step that reports twice counts twice
}

TEST_F(KitTween, IntCounterClampsItsTimeAndJumpsDown) {
    std::vector<int> seen;
    TweenIntValue counter(owner, 0, 0.5f, 3.0f, true, [&](int v) { seen.push_back(v); });
    counter.Tween(1000, 100);  // 10 s at that rate, kept to 3 s
    // 2.9 s is just short of the 3 s limit and 3.1 s just past it, so the limit is tested from
    // both sides. The lower target 10 is then set at once, with no frame in between.
    tp.Run(2.9f, 0.1f);
    EXPECT_LT(counter.value(), 1000);
    tp.Run(0.2f, 0.1f);
    EXPECT_EQ(counter.value(), 1000);
    counter.Tween(10, 100);
    EXPECT_EQ(counter.value(), 10);
    EXPECT_EQ(seen.back(), 10);
}

// A float has 24 bits of precision and cannot hold 123456789; the nearest is 123456792. The last
// value must therefore come from the integer target. The time, about 0.12 s, lies inside the
// limits, and a null callback is accepted.
TEST_F(KitTween, IntCounterEndsOnTheExactLargeValue) {
    TweenIntValue counter(owner, 0, 0.1f, 0.2f, false, nullptr);
    counter.Tween(123456789, 1e9f);
    tp.Run(0.5f, 0.1f);
    EXPECT_EQ(counter.value(), 123456789);
}

TEST_F(KitTween, FlasherPulsesAlphaAndRestoresOnCancel) {
    GameObject* go = tp->CreateObject("flash");
    auto* img = go->AddComponent<platform::Image>();
    img->color = platform::Color(1, 0, 0, 0.8f);
    auto* spr = go->AddComponent<SpriteRenderer>();
    // The null image must be skipped. The use flags follow from which lists have entries.
    ColorFlasher flasher(owner, {}, {}, {spr}, {img, nullptr}, 1.0f);
    EXPECT_TRUE(flasher.useI);
    EXPECT_TRUE(flasher.useS);
    EXPECT_FALSE(flasher.useT);
    flasher.FlashingAlpha();
    Frame(0.5f);  // half the period: alpha down to 0
    EXPECT_NEAR(img->color.a, 0.0f, 1e-5f);
    EXPECT_EQ(img->color.r, 1.0f);
    // A quarter second into the rising half: alpha is halfway back to its own 0.8, not to 1.
    Frame(0.25f);
    EXPECT_NEAR(img->color.a, 0.4f, 1e-5f);
    // Cancel puts back the saved colours and also ends the tween, or the next frame would
    // overwrite them.
    flasher.Cancel();
    EXPECT_EQ(img->color, platform::Color(1, 0, 0, 0.8f));
    EXPECT_EQ(spr->color.a, 1.0f);
    EXPECT_EQ(SimpleTween::CountRunning(owner), 0);
}

}  // namespace

namespace {

// A new scene curve makes its default handles when it loads: a vertical line through a UI
// rectangle, or left, down and right unit points elsewhere; the path runs through every handle.
TEST(KitSceneCurve, LoadsWithDefaultHandlesThroughWhichThePathRuns) {
    using platform::Vector3;
    testing_support::TestPlayer tp;
    SceneCurve *ui = nullptr, *world = nullptr;
    int changes = 0;
    tp.Load([&](platform::Player& p) {
        GameObject* canvas = p.CreateObject("Canvas");
        canvas->AddComponent<platform::Canvas>();
        GameObject* line = canvas->CreateChild("Line");
        line->transform().sizeDelta = {50, 300};
        ui = line->AddComponent<SceneCurve>();
        ui->ChangeCurveEvent.AddListener([&] { ++changes; });  // wired in the scene, before it loads
        world = p.CreateObject("Path")->AddComponent<SceneCurve>();
    });
    EXPECT_TRUE(ui->created);
    EXPECT_TRUE(world->created);
    // The height of 300 is split evenly: four handles 100 apart, from -150 to 150. The width plays
    // no part.
    EXPECT_EQ(ui->curve.Handles(),
              (std::vector<Vector3>{{0, -150, 0}, {0, -50, 0}, {0, 50, 0}, {0, 150, 0}}));
    EXPECT_EQ(world->curve.Handles(), (std::vector<Vector3>{{-1, 0, 0}, {0, -1, 0}, {1, 0, 0}}));
    EXPECT_TRUE(tp->Log().Contains("created True"));
    EXPECT_EQ(changes, 1);

    ui->SetInitial();
    EXPECT_EQ(changes, 2);
    const CRCurve& c = ui->curve;
    for (int k = 0; k < 4; ++k) {
        // Four handles lie at parameters 0, 1/3, 2/3 and 1, so each k must land on its own handle.
        const Vector3 p = c.GetPosition(k / 3.0f);
        EXPECT_NEAR(p.y, c.Handles()[static_cast<size_t>(k)].y, 1e-3f) << k;
        EXPECT_NEAR(p.x, 0, 1e-3f) << k;
    }
    // Parameters outside 0 to 1 are held at the end handles, and a curve without handles gives
    // zero instead of reading an empty list.
    EXPECT_EQ(c.GetPosition(-1), c.Handles().front());
    EXPECT_EQ(c.GetPosition(2), c.Handles().back());
    EXPECT_EQ(CRCurve().GetPosition(0.5f), Vector3::zero());
}

}  // namespace
