// The count-down ring on the virtual clock: the arc, the time-out, stopping, and the cues before
// the time-out.

#include "engine/CountDownTimerUI.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/audio/AudioSource.h"
#include "foundation/audio/VORN_SoundBase.h"
#include "foundation/core/Loom.h"
#include "foundation/core/VORN_ConfigController.h"
#include "platform/flow/FlowGraph.h"
#include "platform/runtime/Audio.h"
#include "platform/runtime/Device.h"
#include "platform/runtime/Player.h"
#include "platform/runtime/Widgets.h"
#include "tests/support/TestPlayer.h"

namespace {

// Frames of a power-of-two length, so that sums of frame times are exact.
constexpr float kDt = 1.0f / 32;

// One ring with the settings, sounds and Loom objects beside it, built anew for each case so that
// tick and vibration counts start from nothing. Time passes only through Run.
struct RingScene {
    testing_support::TestPlayer tp;
    VORN_ConfigController* config = nullptr;
    CountDownTimerUI* ring = nullptr;
    int finished = 0;

    RingScene() {
        tp.Load([this](platform::Player& p) {
            p.CreateObject("Loom")->AddComponent<Loom>();
            config = p.CreateObject("Config")->AddComponent<VORN_ConfigController>();
            p.CreateObject("Sounds")->AddComponent<VORN_SoundBase>();
            platform::GameObject* o = p.CreateObject("Ring");
            ring = o->AddComponent<CountDownTimerUI>();
            ring->ArcMask = o->CreateChild("Arc")->AddComponent<platform::Image>();
            ring->CountDown = o->AddComponent<AudioSource>();
            ring->CountDown->setClip(p.Audio().RegisterClip("Tick", 1));
            // The ring starts hidden; StartCountDownWith has to show it.
            o->SetActive(false);
        });
        tp.Frames(1, kDt);
        // The settings are switched on after the first frame, and the audio log is emptied last,
        // so Ticks counts only what the test itself causes.
        config->PlayGameSound = true;
        config->VibrateMyTurn = true;
        config->VibrateLastSeconds = true;
        ring->onFinishAction = [this] { ++finished; };
        tp->Audio().ClearLog();
    }
    void Run(float seconds) { tp.Run(seconds, kDt); }
    int Ticks() {
        int n = 0;
        for (const auto& e : tp->Audio().Played())
            if (e.clip == "Tick") ++n;
        return n;
    }
    int Vibrations() { return tp->Device().VibrateCount(); }
    bool Shown() { return ring->gameObject()->activeSelf(); }
    // Empty while the ring has no graph, so a comparison fails instead of reading through null.
    std::string State() { return ring->fsm ? ring->fsm->ActiveStateName() : ""; }
};

TEST(CountDownTimer, RunsDownAndFinishesOnceAtTheTimeOut) {
    RingScene s;
    s.ring->TimeoutSeconds = 10;
    // The first argument is the time already used. The result is the whole time-out of 10, not the
    // 8 seconds left.
    EXPECT_EQ(s.ring->StartCountDownWith(2, false, false), 10);
    EXPECT_TRUE(s.Shown());
    EXPECT_TRUE(s.ring->IsCounting());
    EXPECT_EQ(s.State(), CountDownTimerUI::STATE_UPDATE_TIMER);
    // The arc is the share of time left: 1 - 2/10 = 0.8, and after three more seconds 1 - 5/10 =
    // 0.5.
    EXPECT_FLOAT_EQ(s.ring->Arc(), 0.8f);
    s.Run(3);
    EXPECT_FLOAT_EQ(s.ring->ElapsedSeconds, 5);
    EXPECT_FLOAT_EQ(s.ring->Arc(), 0.5f);
    EXPECT_FLOAT_EQ(s.ring->GetRemaingSeconds(), 5);
    // Brings the elapsed time to about 9.9 of 10; the next 0.2 seconds cross the time-out.
    s.Run(4.9f);
    EXPECT_EQ(s.finished, 0);
    s.Run(0.2f);
    EXPECT_EQ(s.finished, 1);
    EXPECT_FALSE(s.ring->IsCounting());
    EXPECT_FALSE(s.Shown());
    EXPECT_EQ(s.ring->Arc(), 0);
    EXPECT_EQ(s.State(), CountDownTimerUI::STATE_IDLE);
    s.ring->gameObject()->SetActive(true);  // a stopped ring shown again does not count on
    s.Run(20);
    EXPECT_EQ(s.finished, 1);
    EXPECT_FLOAT_EQ(s.ring->GetRemaingSeconds(), 0);
}

TEST(CountDownTimer, StoppingLeavesNoTimeAndRunsTheFinishActionOnlyWhenAsked) {
    struct Case {
        bool doFinishAction;
        int finished;
    };
    for (const Case c : {Case{false, 0}, Case{true, 1}}) {
        SCOPED_TRACE(c.doFinishAction);
        RingScene s;
        s.ring->TimeoutSeconds = 10;
        s.ring->StartCountDownWith(0, false, false);
        s.Run(3);
        s.ring->StopCountDown("test", c.doFinishAction);
        EXPECT_EQ(s.finished, c.finished);
        // A stop raises the elapsed time from 3 to the full 10, which is why no time remains and
        // the arc is empty.
        EXPECT_FLOAT_EQ(s.ring->ElapsedSeconds, 10);
        EXPECT_FLOAT_EQ(s.ring->GetRemaingSeconds(), 0);
        EXPECT_EQ(s.ring->Arc(), 0);
        EXPECT_FALSE(s.ring->IsCounting());
        EXPECT_FALSE(s.Shown());
        s.Run(10);  // no time-out follows a stop
        EXPECT_EQ(s.finished, c.finished);
        // Past its time-out, a stop keeps the elapsed time it had.
        s.ring->StartCountDownWith(12, false, false);
        // The ring was started at 12 of 10, and the stop must not pull that back to 10.
        s.ring->StopCountDown("test", false);
        EXPECT_FLOAT_EQ(s.ring->ElapsedSeconds, 12);
    }
}

TEST(CountDownTimer, AFinishActionThatStartsTheRingAgainKeepsItShown) {
    RingScene s;
    s.ring->TimeoutSeconds = 4;
    int rounds = 0;
    s.ring->onFinishAction = [&] {
        // Starts the next run from inside the finish action. Hiding the ring for the finished run
        // must not undo this start, or the second round would run on a hidden ring.
        if (++rounds < 3) s.ring->StartCountDownWith(0, false, false);
    };
    s.ring->StartCountDownWith(0, false, false);
    s.Run(4.1f);
    EXPECT_EQ(rounds, 1);
    EXPECT_TRUE(s.Shown());
    EXPECT_TRUE(s.ring->IsCounting());
    // Reaches 12.1 seconds in all: the rounds end at 4, 8 and 12, and the third one starts no
    // other.
    s.Run(8);
    EXPECT_EQ(rounds, 3);
    EXPECT_FALSE(s.Shown());
}

// The cues come 3 seconds before the time-out, once, and only for a run still counting then.
TEST(CountDownTimer, FinalCuesComeThreeSecondsBeforeTheTimeOut) {
    // The vibration at the start depends on doVibrate alone, while playFinalSound governs both
    // final cues: without it neither the tick nor the last vibration comes.
    struct Case {
        const char* name;
        float elapsed;
        bool doVibrate, playFinalSound;
        float stopAt;  // seconds after the start; 0: not stopped
        int vibrationsAtStart, cues;
    };
    const Case cases[] = {
        {"from 5 of 20", 5, false, true, 0, 0, 1},
        {"from 5 of 20, my turn", 5, true, true, 0, 1, 1},
        {"from 17 of 20: just in time", 17, false, true, 0, 0, 1},
        {"from 18 of 20: too late", 18, false, true, 0, 0, 0},
        {"without the final sound", 5, true, false, 0, 1, 0},
        {"stopped before the cue", 5, false, true, 6, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RingScene s;
        s.ring->TimeoutSeconds = 20;
        s.ring->StartCountDownWith(c.elapsed, c.doVibrate, c.playFinalSound);
        EXPECT_EQ(s.Vibrations(), c.vibrationsAtStart);
        // Seconds from the start to the cue: 20 - 3 = 17, less the time already used. From 5 that
        // is 12; from 17 it is 0, so the cue is due right away; from 18 it is negative and the cue
        // is skipped.
        const float cueAt = 17 - c.elapsed;
        if (c.stopAt > 0) {
            s.Run(c.stopAt);
            s.ring->StopCountDown("test", false);
        } else if (cueAt > 0.1f) {
            s.Run(cueAt - 0.1f);
        }
        EXPECT_EQ(s.Ticks(), 0);
        EXPECT_EQ(s.Vibrations(), c.vibrationsAtStart);
        // Crosses the cue, from 0.1 seconds before it to 0.1 after. A run started at 17 gets its
        // cue within these first frames, not during the start call.
        s.Run(0.2f);
        EXPECT_EQ(s.Ticks(), c.cues);
        EXPECT_EQ(s.Vibrations(), c.vibrationsAtStart + c.cues);
        // Runs past the time-out, which comes 3 seconds after the cue, to show that the tick does
        // not repeat.
        s.Run(5);
        EXPECT_EQ(s.Ticks(), c.cues);
    }
}

// The last-seconds vibration follows its own setting; the sound follows the game-sound setting.
TEST(CountDownTimer, FinalCuesFollowTheSettings) {
    struct Case {
        bool sound, vibrateLast;
        int ticks, vibrations;
    };
    // Each case leaves one setting on, so a cue that followed the wrong setting would show up in
    // the other count.
    for (const Case c : {Case{true, false, 1, 0}, Case{false, true, 0, 1}}) {
        SCOPED_TRACE(c.sound);
        RingScene s;
        s.config->PlayGameSound = c.sound;
        s.config->VibrateLastSeconds = c.vibrateLast;
        s.ring->TimeoutSeconds = 10;
        s.ring->StartCountDownWith(0, false, true);
        // The cue is due at 10 - 3 = 7 seconds. With doVibrate false, a vibration counted here can
        // only be the last-seconds one.
        s.Run(7.1f);
        EXPECT_EQ(s.Ticks(), c.ticks);
        EXPECT_EQ(s.Vibrations(), c.vibrations);
    }
}

}  // namespace
