/*
 * Checks coroutine routines that run on a frame-stepped player: when a wait resumes, where in the
 * frame that happens, and what stops a routine early. A test builds its own TestPlayer, usually
 * starts routines on a Host component, steps frames by hand and then reads what the routines left
 * in Host's log or in locals passed by pointer. A routine runs up to its first wait inside the
 * start call; after that it moves on only while the player steps. Steps of 0.25 or 0.5 are exact
 * in binary, so the tests that use them can name the exact frame.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "platform/runtime/Log.h"
#include "platform/runtime/Player.h"
#include "tests/support/StrictMode.h"
#include "tests/support/TestPlayer.h"

using platform::Component;
using platform::NextFrame;
using platform::Player;
using platform::Routine;
using platform::RoutineHandle;
using platform::WaitForEndOfFrame;
using platform::WaitForSeconds;
using platform::WaitForSecondsRealtime;
using testing_support::TestPlayer;

namespace {

// A component whose routines write to `log` and that notes each frame's Update and LateUpdate.
struct Host : Component {
    std::vector<std::string> log;
    bool traceFrames = false;
    void Update() override {
        if (traceFrames) log.push_back("update");
    }
    void LateUpdate() override {
        if (traceFrames) log.push_back("late");
    }
};

// Sets a flag when destroyed, to see that a stopped routine's frame (and its locals) went away.
struct Guard {
    // Must point to something that outlives the routine, because the write happens when the
    // coroutine frame is destroyed.
    bool* flag;
    ~Guard() { *flag = true; }
};

// Parameters are copied into the coroutine frame, so the pointers stay usable after the call, but
// what they point to must live until the routine ends. Callers preset the frame number to -1 to
// mean "not resumed yet".
Routine WaitThenMark(float seconds, int64_t* frame, Player* p) {
    co_await WaitForSeconds{seconds};
    *frame = p->FrameCount();
}

Routine RealtimeThenMark(float seconds, int64_t* frame, Player* p) {
    co_await WaitForSecondsRealtime{seconds};
    *frame = p->FrameCount();
}

}  // namespace

struct TimedWaitCase {
    float dt;
    int framesBefore;  // frames stepped before the routine starts (outside a frame)
    float seconds;
    int64_t expectedFrame;
};

class RoutineTimedWait : public ::testing::TestWithParam<TimedWaitCase> {};

// The expected frame is the due time divided by dt, rounded up, and at least one frame after the
// start. With dt 0.25, four frames before the start put the clock at 1, so 30 seconds fall due at
// 31, which is frame 124. With dt 0.5, 29.9 / 0.5 = 59.8 gives frame 60.
TEST_P(RoutineTimedWait, ResumesInTheFirstFrameAtOrPastTheDueTime) {
    const TimedWaitCase c = GetParam();
    TestPlayer tp;
    auto* host = tp->CreateObject("h")->AddComponent<Host>();
    tp.Frames(c.framesBefore, c.dt);
    int64_t resumed = -1;
    host->StartCoroutine(WaitThenMark(c.seconds, &resumed, &*tp));
    // The bound turns a wait that never ends into a failed check instead of a hang. Stopping at
    // the resuming frame also leaves the clock at the resume time for the check below.
    for (int i = 0; i < 10000 && resumed < 0; ++i) tp->Step(c.dt);
    EXPECT_EQ(resumed, c.expectedFrame);
    EXPECT_GE(tp->TimeExact() + 1e-9, c.framesBefore * c.dt + c.seconds);
}

INSTANTIATE_TEST_SUITE_P(Cases, RoutineTimedWait,
                         ::testing::Values(TimedWaitCase{0.25f, 0, 30, 120},  // exactly on frame 120
                                           TimedWaitCase{0.25f, 4, 30, 124},  // started at t = 1
                                           TimedWaitCase{0.5f, 0, 29.9f, 60},
                                           TimedWaitCase{0.25f, 0, 0, 1}));  // waits a frame at least

// No clock reads >= NaN, so such a wait (a time worked out from a bad value) would never end.
TEST(Routine, ANaNWaitCountsAsNoWait) {
    TestPlayer tp;
    auto* host = tp->CreateObject("h")->AddComponent<Host>();
    int64_t scaled = -1, real = -1;
    host->StartCoroutine(WaitThenMark(std::nanf(""), &scaled, &*tp));
    host->StartCoroutine(RealtimeThenMark(std::nanf(""), &real, &*tp));
    tp->Step(0.25f);
    EXPECT_EQ(scaled, 1);
    EXPECT_EQ(real, 1);
}

// 1/30 has no exact binary form, so summed steps can land just beside 30. The allowed window is
// one step wide: never before 30 seconds, and less than a frame late.
TEST(Routine, ThirtySecondsAt30FpsIsNotEarly) {
    TestPlayer tp;
    auto* host = tp->CreateObject("h")->AddComponent<Host>();
    int64_t resumed = -1;
    double timeAtResume = 0;
    // The lambda takes parameters and captures nothing on purpose. Captures would live in the
    // lambda object, a temporary that is gone after this statement, while parameters are copied
    // into the coroutine frame and are still there when the wait resumes.
    host->StartCoroutine([](Player* p, int64_t* f, double* t) -> Routine {
        const double start = p->TimeExact();
        co_await WaitForSeconds{30};
        *f = p->FrameCount();
        *t = p->TimeExact() - start;
    }(&*tp, &resumed, &timeAtResume));
    tp.Run(31);
    EXPECT_GE(timeAtResume, 30.0);
    EXPECT_LT(timeAtResume, 30.0 + TestPlayer::kDt);
}

TEST(Routine, ScaledAndRealtimeWaits) {
    TestPlayer tp;
    auto* host = tp->CreateObject("h")->AddComponent<Host>();
    // At half speed a 0.25 step moves scaled time by 0.125, so one second takes 1 / 0.125 = 8
    // frames, against 1 / 0.25 = 4 in real time.
    tp->SetTimeScale(0.5f);
    int64_t scaled = -1, real = -1;
    host->StartCoroutine(WaitThenMark(1, &scaled, &*tp));
    host->StartCoroutine(RealtimeThenMark(1, &real, &*tp));
    tp.Frames(8, 0.25f);
    EXPECT_EQ(real, 4);    // one unscaled second
    EXPECT_EQ(scaled, 8);  // two unscaled seconds at half speed

    tp->SetTimeScale(0);
    int64_t frozen = -1;
    host->StartCoroutine(WaitThenMark(0.1f, &frozen, &*tp));
    tp.Frames(20, 0.25f);
    EXPECT_EQ(frozen, -1);  // scaled time stands still
}

TEST(Routine, StartsSynchronouslyAndOrdersWithTheFrame) {
    TestPlayer tp;
    auto* host = tp->CreateObject("h")->AddComponent<Host>();
    host->traceFrames = true;
    host->StartCoroutine([](Host* h) -> Routine {
        h->log.push_back("begin");
        co_await NextFrame{};
        h->log.push_back("next");
        co_await WaitForEndOfFrame{};
        h->log.push_back("eof");
        co_await WaitForEndOfFrame{};  // awaited at the end of a frame: the next frame's end
        h->log.push_back("eof2");
    }(host));
    EXPECT_EQ(host->log, (std::vector<std::string>{"begin"}));
    tp.Frames(2);
    // Frame 1 gives update, next, late, eof; frame 2 gives update, late, eof2. So a NextFrame wait
    // resumes between Update and LateUpdate, and an end-of-frame wait after LateUpdate.
    EXPECT_EQ(host->log,
              (std::vector<std::string>{"begin", "update", "next", "late", "eof", "update", "late", "eof2"}));
}

TEST(Routine, WaitUntilAndWhileCheckEachFrame) {
    TestPlayer tp;
    auto* host = tp->CreateObject("h")->AddComponent<Host>();
    bool open = false;
    int64_t until = -1, whileEnd = -1;
    Player* p = &*tp;
    host->StartCoroutine([](Player* p, bool* open, int64_t* f) -> Routine {
        co_await platform::WaitUntil{[open] { return *open; }};
        *f = p->FrameCount();
    }(p, &open, &until));
    host->StartCoroutine([](Player* p, bool* open, int64_t* f) -> Routine {
        co_await platform::WaitWhile{[open] { return !*open; }};
        *f = p->FrameCount();
    }(p, &open, &whileEnd));
    tp.Frames(3);
    EXPECT_EQ(until, -1);
    // Changed between frames: the checks in frames 1 to 3 saw false, so frame 4 is the first that
    // can let either routine go on.
    open = true;
    tp.Frames(1);
    EXPECT_EQ(until, 4);
    EXPECT_EQ(whileEnd, 4);
}

// A wait condition that ends its own routine (here by deactivating the object, as a time-out
// that closes its panel does) still runs to its end on what it captured.
TEST(Routine, AWaitConditionMayEndItsOwnRoutine) {
    TestPlayer tp;
    auto* host = tp->CreateObject("h")->AddComponent<Host>();
    bool resumed = false;
    std::string seen;
    host->StartCoroutine([](Host* h, bool* resumed, std::string* seen) -> Routine {
        // The condition is a local of the routine, so stopping the routine from inside it could
        // destroy the captures still in use. The 64-character tag is too long for the usual
        // in-place string buffer, so it owns heap memory, and reading it after SetActive shows
        // that the captures are still alive.
        platform::WaitUntil closed{[h, seen, tag = std::string(64, 'x')] {
            h->gameObject()->SetActive(false);
            *seen = tag;
            return true;
        }};
        co_await closed;
        *resumed = true;
    }(host, &resumed, &seen));
    tp.Frames(1);
    EXPECT_EQ(seen, std::string(64, 'x'));
    EXPECT_FALSE(resumed);  // deactivated: its routines stopped
    EXPECT_EQ(tp->Routines().CountOwnedBy(host), 0u);
}

TEST(Routine, DisablingOrDeactivatingOrDestroyingStopsIt) {
    enum class How { Disable, Deactivate, Destroy, Stop, StopAll };
    for (How how : {How::Disable, How::Deactivate, How::Destroy, How::Stop, How::StopAll}) {
        SCOPED_TRACE(static_cast<int>(how));
        TestPlayer tp;
        auto* host = tp->CreateObject("h")->AddComponent<Host>();
        bool released = false, resumed = false;
        // The wait is not over when the routine is stopped, so the guard can only set released if
        // the suspended coroutine frame itself is destroyed.
        RoutineHandle h = host->StartCoroutine([](bool* released, bool* resumed) -> Routine {
            Guard g{released};
            co_await WaitForSeconds{1};
            *resumed = true;
        }(&released, &resumed));
        EXPECT_TRUE(host->IsRunning(h));
        tp.Frames(2);
        switch (how) {
            case How::Disable:
                host->SetEnabled(false);
                break;
            case How::Deactivate:
                host->gameObject()->SetActive(false);
                break;
            case How::Destroy:
                tp->Destroy(host->gameObject());
                break;
            case How::Stop:
                host->StopCoroutine(h);
                break;
            case How::StopAll:
                host->StopAllCoroutines();
                break;
        }
        // One more frame before the checks leaves room for a stop that takes effect during a step.
        // The two-second run further down then passes the time at which the wait would have ended.
        tp.Frames(1);
        EXPECT_TRUE(released);
        EXPECT_EQ(tp->Routines().Count(), 0u);
        tp.Run(2);
        EXPECT_FALSE(resumed);
        if (how == How::Disable) {
            host->SetEnabled(true);  // re-enabling does not bring it back
            tp.Run(2);
            EXPECT_FALSE(resumed);
        }
    }
}

TEST(Routine, InactiveComponentCannotStartOne) {
    testing_support::ExpectErrors refused("Coroutine couldn't be started");
    TestPlayer tp;
    auto* host = tp->CreateObject("h")->AddComponent<Host>();
    host->SetEnabled(false);
    bool ran = false;
    // Calling the lambda only builds the Routine; its body starts inside StartCoroutine. A refused
    // start therefore leaves ran false and gives back an empty handle.
    RoutineHandle h = host->StartCoroutine([](bool* ran) -> Routine {
        *ran = true;
        co_return;
    }(&ran));
    EXPECT_FALSE(h);
    EXPECT_FALSE(ran);
    EXPECT_EQ(tp->Log().Count(platform::LogLevel::Error), 1u);
}

TEST(Routine, StopsItself) {
    TestPlayer tp;
    auto* host = tp->CreateObject("h")->AddComponent<Host>();
    RoutineHandle self;
    host->StartCoroutine([](Host* h) -> Routine {
        h->log.push_back("a");
        co_await NextFrame{};
        co_await platform::StopSelf{};
        h->log.push_back("never");
    }(host));
    // Stopping its own handle while running takes effect at its next wait.
    self = host->StartCoroutine([](Host* h, RoutineHandle* me) -> Routine {
        // This wait must come first: the body begins inside StartCoroutine, before the returned
        // handle has been assigned to self, so *me is only valid from the next frame on.
        co_await NextFrame{};
        h->StopCoroutine(*me);
        h->log.push_back("b");
        co_await NextFrame{};
        h->log.push_back("never");
    }(host, &self));
    tp.Frames(3);
    EXPECT_EQ(host->log, (std::vector<std::string>{"a", "b"}));
    EXPECT_FALSE(host->IsRunning(self));
    EXPECT_EQ(tp->Routines().Count(), 0u);
}

namespace {
Routine Inner(Host* h, bool fail) {
    h->log.push_back("inner start");
    co_await WaitForSeconds{1};
    // Thrown after the wait, so the exception comes out of a resumed routine and has to reach the
    // outer one through its co_await.
    if (fail) throw std::runtime_error("inner failed");
    h->log.push_back("inner end");
}
}  // namespace

TEST(Routine, NestedRoutineResumesTheOuterWhenItEnds) {
    TestPlayer tp;
    auto* host = tp->CreateObject("h")->AddComponent<Host>();
    int64_t outerEnd = -1;
    host->StartCoroutine([](Host* h, Player* p, int64_t* end) -> Routine {
        h->log.push_back("outer start");
        co_await Inner(h, false);
        co_await Inner(h, false);
        h->log.push_back("outer end");
        *end = p->FrameCount();
    }(host, &*tp, &outerEnd));
    EXPECT_EQ(host->log, (std::vector<std::string>{"outer start", "inner start"}));
    // Each Inner takes 1 / 0.25 = 4 frames. The second starts in frame 4, where the first ended,
    // and the outer one goes on in frame 8, so handing over costs no extra frame.
    tp.Frames(8, 0.25f);
    EXPECT_EQ(host->log, (std::vector<std::string>{"outer start", "inner start", "inner end", "inner start",
                                                   "inner end", "outer end"}));
    EXPECT_EQ(outerEnd, 8);
}

TEST(Routine, ExceptionsEndOnlyTheirRoutine) {
    testing_support::ExpectErrors logged("routine: inner failed");
    TestPlayer tp;
    auto* host = tp->CreateObject("h")->AddComponent<Host>();
    host->StartCoroutine([](Host* h) -> Routine {
        try {
            co_await Inner(h, true);
        } catch (const std::runtime_error& e) {
            h->log.push_back(std::string("caught ") + e.what());
        }
        co_await Inner(h, true);  // not caught: ends this routine, logged
        h->log.push_back("never");
    }(host));
    host->StartCoroutine([](Host* h) -> Routine {
        co_await WaitForSeconds{3};
        h->log.push_back("other");
    }(host));
    // The first failure comes at 1 second and is caught, the second at 2 seconds ends that
    // routine, and the other routine still resumes at 3. Sixteen frames reach 4 seconds.
    tp.Frames(16, 0.25f);
    EXPECT_EQ(host->log,
              (std::vector<std::string>{"inner start", "caught inner failed", "inner start", "other"}));
    EXPECT_TRUE(tp->Log().Contains("inner failed"));
    EXPECT_EQ(tp->Routines().Count(), 0u);
}

TEST(Routine, InvokeByNameAndCancel) {
    TestPlayer tp;
    auto* host = tp->CreateObject("h")->AddComponent<Host>();
    int calls = 0;
    host->Invoke("Click", 0.1f, [&] { ++calls; });
    host->Invoke("Other", 0.1f, [&] { calls += 10; });
    EXPECT_TRUE(host->IsInvoking("Click"));
    host->CancelInvoke("Other");
    tp.Run(0.5f);
    // Had the cancelled call run as well, this would be 11.
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(host->IsInvoking("Click"));
}

TEST(Routine, PlayerRoutinesOutliveComponents) {
    TestPlayer tp;
    int64_t f = -1;
    tp->StartRoutine(WaitThenMark(1, &f, &*tp));
    tp.Frames(4, 0.25f);
    EXPECT_EQ(f, 4);
}
