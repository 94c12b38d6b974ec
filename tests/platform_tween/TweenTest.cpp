/*
 * Steps tweens and sequences through fixed frames and checks values, callbacks and the frame in
 * which they fire. A TestPlayer supplies the clock and the scene, and Note records callbacks as
 * "name@frame", so one comparison covers both order and timing. Sequences lay tweens, pauses and
 * callbacks on a common time line, which then plays, jumps, loops or completes as a whole. Later
 * tests cover destroyed targets, throwing callbacks and a card deal of nested sequences, and the
 * last one checks the ease curves.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/runtime/Log.h"
#include "platform/tween/Tweens.h"
#include "tests/support/StrictMode.h"
#include "tests/support/TestPlayer.h"

using platform::Ease;
using platform::GameObject;
using platform::LoopType;
using platform::Sequence;
using platform::Tween;
using platform::Tweens;
using platform::Vector2;
using platform::Vector3;

namespace {

// After n frames n / 10 seconds have passed, so an event at 1.6 s is expected in frame 16.
constexpr float kDt = 0.1f;

struct TweenTest : ::testing::Test {
    testing_support::TestPlayer tp;
    GameObject* bar = nullptr;
    std::vector<std::string> events;

    // The player is declared before the bar, so it exists when the object is created in it.
    TweenTest() { bar = tp->CreateObject("Bar"); }
    void Frames(int n) { tp.Frames(n, kDt); }
    // Records a callback with the frame it fired in.
    platform::TweenCallback Note(const std::string& what) {
        // The name is copied into the callback, but the frame count is read when it fires.
        return [this, what] { events.push_back(what + "@" + std::to_string(tp->FrameCount())); };
    }
    Vector2 Pos() const { return bar->transform().anchoredPosition(); }
};

TEST_F(TweenTest, SequenceCallbacksFireOnTheirFrame) {
    bar->transform().SetAnchoredPosition({0, -50});
    Tween up = Tweens::AnchorPos(bar->transform(), {0, 0}, 0.3f);
    // Made while the bar is still at -50, which is also its goal. It has to read its start when
    // its turn comes, or it would not move.
    Tween down = Tweens::AnchorPos(bar->transform(), {0, -50}, 0.3f);
    Sequence s = Tweens::NewSequence();
    s.Append(up).AppendInterval(1.0f).Append(down).AppendCallback(Note("end")).OnComplete(Note("complete"));
    // 0.3 + 1.0 + 0.3 seconds; the callback adds no length.
    EXPECT_FLOAT_EQ(s.Duration(), 1.6f);

    Frames(3);  // the move up takes 0.3 s
    EXPECT_EQ(Pos(), Vector2(0, 0));
    EXPECT_FALSE(up.IsPlaying());
    EXPECT_FLOAT_EQ(down.Elapsed(), 0);
    Frames(11);  // 1.4 s: inside the move down, which starts from the top
    EXPECT_GT(down.Elapsed(), 0);
    EXPECT_GT(Pos().y, -50);
    EXPECT_LT(Pos().y, 0);
    EXPECT_TRUE(events.empty());
    Frames(2);
    // Both fall on 1.6 s, and the callback placed in the sequence runs before the sequence's own
    // completion.
    EXPECT_EQ(events, (std::vector<std::string>{"end@16", "complete@16"}));
    EXPECT_EQ(Pos(), Vector2(0, -50));
    EXPECT_FALSE(s.IsActive());  // killed once complete
    EXPECT_EQ(Tweens::ActiveCount(), 0);
}

TEST_F(TweenTest, InsertAndJoinPlaceAtTimes) {
    float a = 0, b = 0;
    Sequence s = Tweens::NewSequence();
    s.Append(Tweens::To([&] { return a; }, [&](float v) { a = v; }, 1.0f, 0.5f).SetEase(Ease::Linear));
    s.Join(Tweens::To([&] { return b; }, [&](float v) { b = v; }, 1.0f, 0.2f).SetEase(Ease::Linear));
    s.InsertCallback(0.3f, Note("at0.3"));
    // Placed at 1.0 and 0.5 long, it stretches the sequence to 1.5, which is where the next
    // appended callback lands.
    s.Insert(1.0f, Tweens::To([] { return 0.0f; }, [](float) {}, 1.0f, 0.5f).OnStart(Note("start1.0")));
    s.AppendCallback(Note("end"));
    // Shifts what is already placed by 0.2: the total becomes 1.5 + 0.2 = 1.7 and the callback
    // from 0.3 moves to 0.5.
    s.PrependInterval(0.2f);
    EXPECT_FLOAT_EQ(s.Duration(), 1.7f);

    Frames(2);  // 0.2 s of the prepended interval
    EXPECT_FLOAT_EQ(a, 0);
    Frames(1);
    // At 0.3 s the tweens have run for 0.1 s: 0.1 / 0.5 = 0.2 here and 0.1 / 0.2 = 0.5 for the
    // joined one.
    EXPECT_NEAR(a, 0.2f, 1e-5);
    EXPECT_NEAR(b, 0.5f, 1e-5);  // joined: starts with the first
    Frames(2);
    EXPECT_NEAR(b, 1.0f, 1e-6);
    Frames(12);
    // With the shift the times are 0.5, 1.2 and 1.7 s, hence frames 5, 12 and 17.
    EXPECT_EQ(events, (std::vector<std::string>{"at0.3@5", "start1.0@12", "end@17"}));
}

TEST_F(TweenTest, YoyoLoopsForever) {
    Tween t = Tweens::LocalMove(bar->transform(), {0, 8, 0}, 1.0f)
                  .SetRelative()
                  .SetEase(Ease::Linear)
                  .SetLoops(-1, LoopType::Yoyo);
    // Set after the tween was made, yet it counts as the start, since that is read when the tween
    // first runs. The relative move of 8 thus goes from 2 to 10, 2 units per quarter second.
    bar->transform().localPosition = {0, 2, 0};
    std::vector<float> ys;
    for (int i = 0; i < 10; ++i) {
        tp.Frames(1, 0.25f);
        ys.push_back(bar->transform().localPosition.y);
    }
    const std::vector<float> want = {4, 6, 8, 10, 8, 6, 4, 2, 4, 6};
    for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(ys[i], want[i], 1e-4) << i;
    EXPECT_TRUE(t.IsPlaying());
    // Ten steps of 0.25 s make 2.5 s: two loops are done and the third is half way.
    EXPECT_EQ(t.CompletedLoops(), 2);
    t.Complete();  // endless loops never complete
    EXPECT_TRUE(t.IsPlaying());
    t.Kill();
    EXPECT_FALSE(t.IsActive());
}

TEST_F(TweenTest, RestartLoopsRunCallbacksEachLoop) {
    Sequence s = Tweens::NewSequence();
    s.AppendInterval(0.2f).AppendCallback(Note("tick")).SetLoops(3);
    // Three loops of 0.2 s end at frame 6; the seventh frame shows that no further tick follows.
    Frames(7);
    EXPECT_EQ(events, (std::vector<std::string>{"tick@2", "tick@4", "tick@6"}));
    EXPECT_FALSE(s.IsActive());
}

// The snack bar's hide: during the move up, jump into the move down at the height reached.
TEST_F(TweenTest, GotoAndPlayOn) {
    const float moveTime = 0.4f, delayTime = 2;
    bar->transform().SetAnchoredPosition({0, -100});
    // Both moves must be linear for the turn to be smooth. With OutQuad the bar would be at -56.25
    // after a quarter of the way up, but at -93.75 after three quarters of the way down.
    Tween up = Tweens::AnchorPos(bar->transform(), {0, 0}, moveTime).SetEase(Ease::Linear);
    Tween down = Tweens::AnchorPos(bar->transform(), {0, -100}, moveTime).SetEase(Ease::Linear);
    Sequence s = Tweens::NewSequence();
    s.Append(up)
        .AppendInterval(delayTime)
        .Append(down)
        .AppendCallback(Note("forced"))
        .OnComplete(Note("done"));
    Frames(1);
    const float e = s.Elapsed();
    EXPECT_NEAR(e, 0.1f, 1e-6);
    EXPECT_NEAR(Pos().y, -75, 1e-3);
    // With e = 0.1 the jump goes to 0.4 + 2 + 0.3 = 2.7 s. The move down begins at 2.4, so it is
    // 0.3 s in, at -75. For that the skipped move up must first finish at 0, because the move down
    // starts from there.
    s.Goto(moveTime + delayTime + (moveTime - e), true);
    EXPECT_NEAR(Pos().y, -75, 1e-3);  // turned around where it was
    EXPECT_TRUE(s.IsPlaying());
    EXPECT_GT(down.Elapsed(), 0);
    Frames(1);  // the quarter of the move down that is left
    EXPECT_EQ(Pos(), Vector2(0, -100));
    EXPECT_EQ(events, (std::vector<std::string>{"forced@2", "done@2"}));
}

TEST_F(TweenTest, GotoWithoutPlayStaysPausedAndCanGoBack) {
    float v = 0;
    Tween t = Tweens::To([&] { return v; }, [&](float x) { v = x; }, 10.0f, 1.0f).SetEase(Ease::Linear);
    // Without the second argument the jump pauses the tween, so the frames below leave the value
    // alone.
    t.Goto(0.5f);
    EXPECT_NEAR(v, 5, 1e-5);
    EXPECT_FALSE(t.IsPlaying());
    Frames(3);
    EXPECT_NEAR(v, 5, 1e-5);
    // Going back uses the start value 0 read earlier, not the current 5, so 0.2 s gives 2. It
    // plays on from there and reaches 3 a frame later.
    t.Goto(0.2f, true);
    EXPECT_NEAR(v, 2, 1e-5);
    Frames(1);
    EXPECT_NEAR(v, 3, 1e-5);
}

TEST_F(TweenTest, CompleteWithCallbacksFiresOnce) {
    int nested = 0, placed = 0, done = 0, killed = 0;
    auto make = [&] {
        Sequence s = Tweens::NewSequence();
        s.Append(Tweens::AnchorPos(bar->transform(), {5, 5}, 1.0f).OnComplete([&] { ++nested; }))
            .AppendCallback([&] { ++placed; })
            .OnComplete([&] { ++done; })
            .OnKill([&] { ++killed; });
        return s;
    };
    Sequence s = make();
    Frames(1);
    // Jumps to the end and runs the nested, placed and own callbacks. Completion also kills the
    // sequence, so the second Complete and the Kill find nothing left to do.
    s.Complete(true);
    s.Complete(true);
    s.Kill(true);
    Frames(20);
    EXPECT_EQ(Pos(), Vector2(5, 5));
    EXPECT_EQ((std::vector<int>{nested, placed, done, killed}), (std::vector<int>{1, 1, 1, 1}));

    // Moves the bar away from the goal, so that the next sequence has to bring it back.
    bar->transform().SetAnchoredPosition({0, 0});
    Sequence quiet = make();
    quiet.Complete(false);  // the end values, but only the sequence's own completion
    EXPECT_EQ(Pos(), Vector2(5, 5));
    // The nested and placed counts stay at 1, while completion and kill go up to 2.
    EXPECT_EQ((std::vector<int>{nested, placed, done, killed}), (std::vector<int>{1, 1, 2, 2}));
}

TEST_F(TweenTest, KillCompletesOnlyWhenAsked) {
    int done = 0, killed = 0;
    Tween t =
        Tweens::Scale(bar->transform(), 3.0f, 1.0f).OnComplete([&] { ++done; }).OnKill([&] { ++killed; });
    Frames(2);
    t.Kill();
    EXPECT_EQ(done, 0);
    EXPECT_EQ(killed, 1);
    // A plain Kill leaves the scale where two frames had brought it.
    EXPECT_LT(bar->transform().localScale.x, 3);
    Tween u = Tweens::Scale(bar->transform(), 3.0f, 1.0f).OnComplete([&] { ++done; });
    // Asked to complete, Kill sets the end value first and runs OnComplete, even though no frame
    // has passed.
    u.Kill(true);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(bar->transform().localScale, Vector3(3, 3, 3));
}

TEST_F(TweenTest, KillByTarget) {
    GameObject* other = tp->CreateObject("Other");
    int killed = 0;
    Tweens::LocalMove(bar->transform(), {1, 0, 0}, 1.0f).OnKill([&] { ++killed; });
    Tweens::Scale(bar->transform(), 2.0f, 1.0f);
    Tween keep = Tweens::LocalMove(other->transform(), {1, 0, 0}, 1.0f);
    Frames(1);
    EXPECT_TRUE(Tweens::IsTweening(bar));
    // The tweens were made on the transform, and the check above found them through the object:
    // both name the same target. The result counts the tweens killed.
    EXPECT_EQ(Tweens::Kill(bar->transform()), 2);
    EXPECT_EQ(killed, 1);
    EXPECT_FALSE(Tweens::IsTweening(bar));
    EXPECT_TRUE(keep.IsPlaying());
    const Vector3 stopped = bar->transform().localPosition;
    Frames(3);
    EXPECT_EQ(bar->transform().localPosition, stopped);
    // Null matches no target, so the tween on the other object is left alone.
    EXPECT_EQ(Tweens::Kill(nullptr), 0);
}

TEST_F(TweenTest, DestroyedTargetIsKilledWithoutCallbacks) {
    GameObject* star = tp->CreateObject("Star");
    auto* group = bar->AddComponent<platform::CanvasGroup>();
    int calls = 0;
    Tween t =
        Tweens::LocalMove(star->transform(), {100, 0, 0}, 1.0f).OnComplete([&] { ++calls; }).OnKill([&] {
            ++calls;
        });
    // A sequence on a live target with a nested tween of the doomed object.
    Sequence s = Tweens::NewSequence();
    s.Append(Tweens::Scale(star->transform(), 2.0f, 0.5f))
        .Join(Tweens::Fade(*group, 0, 0.5f).SetEase(Ease::Linear))
        .AppendCallback(Note("after"))
        .SetTarget(bar);
    Frames(2);
    // Takes effect at the end of the next frame, so one more frame is run before the tween is
    // checked.
    tp->Destroy(star);
    Frames(1);  // destroyed at the end of this frame
    Frames(1);
    EXPECT_FALSE(t.IsActive());
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(s.IsPlaying());
    Frames(2);
    EXPECT_FLOAT_EQ(group->alpha, 0);
    // The fade and the callback keep their time of 0.5 s, hence frame 5, although the nested scale
    // is gone.
    EXPECT_EQ(events, (std::vector<std::string>{"after@5"}));

    // The sequence's own target goes: the sequence goes with it, silently.
    Sequence s2 = Tweens::NewSequence();
    s2.AppendInterval(1).OnKill(Note("kill")).SetTarget(group);
    tp->DestroyImmediate(bar);
    // No frame has run since the target went, so the jump itself has to notice it.
    s2.Goto(0.5f, true);
    EXPECT_FALSE(s2.IsActive());
    Frames(2);
    // The one entry is "after@5"; the kill callback did not run.
    EXPECT_EQ(events.size(), 1u);
}

TEST_F(TweenTest, UnscaledTweensIgnoreTimeScale) {
    float a = 0, b = 0;
    Tweens::To([&] { return a; }, [&](float v) { a = v; }, 1.0f, 1.0f).SetEase(Ease::Linear);
    // SetUpdate(true) makes this tween run on unscaled time, so it advances while the time scale
    // is 0.
    Tweens::To([&] { return b; }, [&](float v) { b = v; }, 1.0f, 1.0f).SetEase(Ease::Linear).SetUpdate(true);
    tp->SetTimeScale(0);
    Frames(5);
    EXPECT_FLOAT_EQ(a, 0);
    EXPECT_NEAR(b, 0.5f, 1e-5);
}

TEST_F(TweenTest, PauseAllAndPlayAll) {
    float a = 0;
    Tween t = Tweens::To([&] { return a; }, [&](float v) { a = v; }, 1.0f, 1.0f).SetEase(Ease::Linear);
    Frames(2);
    EXPECT_EQ(Tweens::PauseAll(), 1);
    Frames(3);
    // Two frames of 0.1 s count; the three paused ones do not.
    EXPECT_NEAR(a, 0.2f, 1e-5);
    EXPECT_FALSE(t.IsPlaying());
    EXPECT_EQ(Tweens::PlayAll(), 1);
    Frames(1);
    EXPECT_NEAR(a, 0.3f, 1e-5);
    EXPECT_EQ(Tweens::KillAll(), 1);
    EXPECT_EQ(Tweens::ActiveCount(), 0);
}

TEST_F(TweenTest, DelayAndZeroDuration) {
    float v = 0;
    Tween t = Tweens::To([&] { return v; }, [&](float x) { v = x; }, 1.0f, 0.5f)
                  .SetEase(Ease::Linear)
                  .SetDelay(0.3f);
    // Duration leaves the delay out, which is why the two are added here.
    EXPECT_FLOAT_EQ(t.Duration() + t.Delay(), 0.8f);
    Frames(3);
    EXPECT_FLOAT_EQ(v, 0);
    EXPECT_FLOAT_EQ(t.Elapsed(), 0);
    Frames(1);
    // The fourth frame is the first after the 0.3 s delay: 0.1 / 0.5 = 0.2.
    EXPECT_NEAR(v, 0.2f, 1e-5);
    EXPECT_NEAR(t.Elapsed(), 0.1f, 1e-5);

    // A zero-length tween ends in the next frame's advance.
    bar->transform().SetAnchoredPosition({300, 0});
    Tween now = Tweens::AnchorPos(bar->transform(), {0, 0}, 0).OnComplete(Note("slid"));
    EXPECT_EQ(Pos(), Vector2(300, 0));
    Frames(1);
    EXPECT_EQ(Pos(), Vector2(0, 0));
    EXPECT_EQ(events, (std::vector<std::string>{"slid@5"}));
}

TEST_F(TweenTest, CallbackMayKillItsOwnSequence) {
    Sequence s = Tweens::NewSequence();
    // The three callbacks share time 0 and are due in the same frame. Killing from the second must
    // stop the third at once, while the sequence is still running its callbacks.
    s.AppendCallback(Note("first")).AppendCallback([&] { s.Kill(); }).AppendCallback(Note("never"));
    Frames(2);
    EXPECT_EQ(events, (std::vector<std::string>{"first@1"}));
    EXPECT_FALSE(s.IsActive());
}

TEST_F(TweenTest, ThrowingCallbackIsLoggedAndTheTweenGoesOn) {
    testing_support::ExpectErrors logged("tween callback: boom");
    Sequence s = Tweens::NewSequence();
    // The exception is caught and logged, and the time line goes on: the later callback at 0.1 s
    // still fires in frame 1.
    s.AppendCallback([] { throw std::runtime_error("boom"); })
        .AppendInterval(0.1f)
        .AppendCallback(Note("later"));
    Frames(2);
    EXPECT_TRUE(tp->Log().Contains("boom"));
    EXPECT_EQ(events, (std::vector<std::string>{"later@1"}));
}

TEST_F(TweenTest, SequenceRefusesLateOrSharedItems) {
    Tween t = Tweens::Scale(bar->transform(), 2.0f, 1.0f);
    Sequence a = Tweens::NewSequence();
    a.Append(t);
    Sequence b = Tweens::NewSequence();
    EXPECT_THROW(b.Append(t), std::logic_error);  // already nested
    // A sequence may not contain itself.
    EXPECT_THROW(a.Append(a), std::logic_error);
    t.Kill();  // nested: only its sequence controls it
    EXPECT_TRUE(t.IsActive());
    Frames(1);
    // One frame has played, so the sequence has started and takes no more items.
    EXPECT_THROW(a.Append(Tweens::Scale(bar->transform(), 1.0f, 1.0f)), std::logic_error);
    // An empty Tween is ignored without an exception, even on a started sequence.
    EXPECT_NO_THROW(a.Append(Tween()));
}

TEST_F(TweenTest, RotationTakesTheShortWayAndPunchReturns) {
    bar->transform().localEulerAngles = {0, 0, 350};
    // From 350 to 10 the short way is +20, not -340, so half way is 360. The end is stored as the
    // 10 that was asked for, not as 370.
    Tweens::LocalRotate(bar->transform(), {0, 0, 10}, 1.0f).SetEase(Ease::Linear);
    Frames(5);
    EXPECT_NEAR(bar->transform().localEulerAngles.z, 360, 1e-3);
    Frames(5);
    EXPECT_FLOAT_EQ(bar->transform().localEulerAngles.z, 10);

    bar->transform().localPosition = {1, 1, 0};
    float furthest = 0;
    Tweens::PunchPosition(bar->transform(), {0, 30, 0}, 1.0f).OnUpdate([&] {
        // Measured from the resting height of 1. The punch has to move the bar visibly and still
        // end exactly where it began.
        furthest = std::max(furthest, std::fabs(bar->transform().localPosition.y - 1));
    });
    Frames(10);
    EXPECT_GT(furthest, 5);
    EXPECT_EQ(bar->transform().localPosition, Vector3(1, 1, 0));
}

// The table's deal: card sequences with their own callbacks inside one deal sequence, completed
// at once (no animation) or joined part-way (a late joiner).
struct DealTest : TweenTest {
    std::vector<GameObject*> cards;
    Sequence Deal() {
        Sequence deal = Tweens::NewSequence();
        for (int i = 0; i < 3; ++i) {
            // A second Deal reuses the cards and resets their position and scale instead of
            // creating new ones.
            if (cards.size() <= static_cast<size_t>(i))
                cards.push_back(tp->CreateObject("Card" + std::to_string(i)));
            GameObject* c = cards[static_cast<size_t>(i)];
            c->transform().localPosition = {0, 0, 0};
            c->transform().localScale = {1, 1, 1};
            const std::string n = std::to_string(i);
            Sequence card = Tweens::NewSequence();
            // On a card's own time line the first move runs to 0.1 s, the second from 0.1 to 0.25
            // and the scaling from 0.1 to 0.35. The scaling outlasts the moves, so a card is 0.35
            // s long and "landed" fires then.
            card.AppendCallback(Note("start" + n))
                .Append(Tweens::LocalMove(c->transform(), {0, 10, 0}, 0.1f))
                .AppendCallback(Note("middle" + n))
                .Append(Tweens::LocalMove(c->transform(), {100.0f * i, 200, 0}, 0.15f))
                .Insert(0.1f, Tweens::Scale(c->transform(), 0.5f, 0.25f))
                .OnComplete(Note("landed" + n));
            deal.Append(card);
        }
        return deal.OnComplete(Note("dealt"));
    }
};

TEST_F(DealTest, CompletedAtOnceEveryCardLands) {
    Sequence deal = Deal();
    // Three cards of 0.35 s, one after the other.
    EXPECT_NEAR(deal.Duration(), 1.05f, 1e-6);
    deal.Complete();
    // Three callbacks for each of three cards plus the final one. They carry frame 0 because no
    // frame has run.
    EXPECT_EQ(events.size(), 10u);
    EXPECT_EQ(events.back(), "dealt@0");
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(cards[i]->transform().localPosition, Vector3(100.0f * i, 200, 0));
        EXPECT_EQ(cards[i]->transform().localScale, Vector3(0.5f, 0.5f, 0.5f));
    }
    Frames(3);
    EXPECT_EQ(events.size(), 10u);
}

TEST_F(DealTest, LateJoinerJumpsInAndPlaysOn) {
    Sequence deal = Deal();
    deal.Goto(0.5f, true);  // the first card has landed, the second is on its way
    // Card 0 ends at 0.35 s. Card 1 starts there and has its middle at 0.45, before the jump's
    // goal of 0.5, but would land at 0.70. The callbacks jumped over fire in time order.
    EXPECT_EQ(events,
              (std::vector<std::string>{"start0@0", "middle0@0", "landed0@0", "start1@0", "middle1@0"}));
    EXPECT_EQ(cards[0]->transform().localPosition, Vector3(0, 200, 0));
    EXPECT_EQ(cards[2]->transform().localPosition, Vector3(0, 0, 0));
    Frames(5);
    // Card 2 starts at 0.70 s and has its middle at 0.80, which is three frames after 0.5.
    EXPECT_EQ(events.back(), "middle2@3");
    Frames(1);
    // The deal ends at 1.05 s, between the fifth frame at 1.0 and the sixth at 1.1.
    EXPECT_EQ(events.back(), "dealt@6");
    EXPECT_EQ(cards[2]->transform().localPosition, Vector3(200, 200, 0));
}

TEST(EaseTest, CurvesEndExactlyAndKnownPoints) {
    // Relies on InOutBounce being the last Ease and on the values running without gaps; a curve
    // added after it would not be covered.
    for (int e = 0; e <= static_cast<int>(Ease::InOutBounce); ++e) {
        const auto ease = static_cast<Ease>(e);
        // Compared exactly, not nearly, since the tests above expect tweens to end precisely on
        // their goal.
        EXPECT_EQ(platform::EaseValue(ease, 0), 0) << platform::EaseName(ease);
        EXPECT_EQ(platform::EaseValue(ease, 1), 1) << platform::EaseName(ease);
    }
    struct Case {
        Ease ease;
        float t, want;
    };
    // The expected values follow from the formulas: OutQuad at 0.5 is 1 - 0.5 * 0.5 = 0.75, and
    // OutSine at 1/3 is the sine of 30 degrees, 0.5. OutBounce first touches 1 at 1 / 2.75.
    for (const Case& c : {Case{Ease::Linear, 0.3f, 0.3f}, Case{Ease::OutQuad, 0.5f, 0.75f},
                          Case{Ease::InQuad, 0.5f, 0.25f}, Case{Ease::InOutQuad, 0.25f, 0.125f},
                          Case{Ease::InCubic, 0.5f, 0.125f}, Case{Ease::OutSine, 1 / 3.0f, 0.5f},
                          Case{Ease::InOutSine, 0.5f, 0.5f}, Case{Ease::OutBounce, 1 / 2.75f, 1.0f}})
        EXPECT_NEAR(platform::EaseValue(c.ease, c.t), c.want, 1e-5) << platform::EaseName(c.ease);
    EXPECT_GT(platform::EaseValue(Ease::OutBack, 0.7f), 1);  // overshoots
    EXPECT_LT(platform::EaseValue(Ease::InBack, 0.2f), 0);
    EXPECT_EQ(platform::kDefaultEase, Ease::OutQuad);
    testing_support::TestPlayer tp;
    // A tween on which SetEase was not called takes the default ease.
    EXPECT_EQ(Tweens::To([] { return 0.0f; }, [](float) {}, 1.0f, 1.0f).GetEase(), Ease::OutQuad);
}

}  // namespace
