/*
 * Tests the effects player, the background music, delayed music and the clip catalogue against a
 * simulated player. The fixture registers the clips, loads a scene and runs one frame; the tests
 * then trigger sounds and compare the audio log, or read the state of the music source. Effects
 * and music obey separate user switches held by the config object. Sounds requested on another
 * thread pass through the main-thread queue, so they need a further frame to appear.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/audio/AudioClipCatalog.h"
#include "foundation/audio/AudioSource.h"
#include "foundation/audio/VORN_BackgroundMusic.h"
#include "foundation/audio/VORN_DelayedBGM.h"
#include "foundation/audio/VORN_SoundBase.h"
#include "foundation/core/Loom.h"
#include "foundation/core/VORN_ConfigController.h"
#include "platform/runtime/Log.h"
#include "platform/runtime/Player.h"
#include "platform/runtime/Preferences.h"
#include "tests/support/StrictMode.h"
#include "tests/support/TestPlayer.h"

using platform::AudioEventKind;
using platform::Player;

namespace {

// A scene with the main-thread queue, the preferences store, the effects player and the music.
struct SoundTest : ::testing::Test {
    // The raw pointers below refer to components living inside this player, so they are usable
    // only while it exists and their objects have not been destroyed.
    testing_support::TestPlayer tp;
    VORN_ConfigController* config = nullptr;
    VORN_SoundBase* sounds = nullptr;
    VORN_BackgroundMusic* music = nullptr;
    AudioSource* lobbyMusic = nullptr;

    SoundTest() {
        // Clips must be registered before the scene loads, since the lambda below looks them up by
        // name. EXPECT is used because ASSERT returns from the function, which a constructor does
        // not allow.
        EXPECT_GT(AudioClipCatalog::Register(*tp).registered, 0);
        tp.Load([this](Player& p) {
            p.CreateObject("Loom")->AddComponent<Loom>();
            config = p.CreateObject("Config")->AddComponent<VORN_ConfigController>();
            sounds = p.CreateObject("Sounds")->AddComponent<VORN_SoundBase>();
            sounds->AssignClipsByName();
            music = p.CreateObject("Music")->AddComponent<VORN_BackgroundMusic>();
            lobbyMusic = p.CreateObject("Lobby")->AddComponent<AudioSource>();
            lobbyMusic->setClip(p.Audio().FindClip("LobbyMusic"));
        });
        tp.Frames(1);  // Loom starts: the test thread is the main thread from now on
        // Clearing the log drops whatever start-up played, so each test begins with an empty one.
        tp->Audio().ClearLog();
    }
    // Returns the clip names in the order they were started and empties the log, so each call
    // reports only what came since the last one. Tests that need the delay read the log directly
    // instead.
    std::vector<std::string> Played() {
        std::vector<std::string> out;
        for (const auto& e : tp->Audio().Played()) out.push_back(e.clip);
        tp->Audio().ClearLog();
        return out;
    }
    platform::AudioSource& MusicSource() { return music->m_audioSource->source(); }
};

using Names = std::vector<std::string>;

TEST_F(SoundTest, EffectsAndSourcesFollowTheSettings) {
    ASSERT_TRUE(config->PlayGameSound);  // a fresh install: both on
    sounds->PlayClick();
    // The last argument picks the switch that governs the source: true follows PlayGameMusic,
    // false follows PlayGameSound. That is why the same source is silent with true further down,
    // while music is off, but starts with false.
    sounds->PlayAudioSource(lobbyMusic, 0, true);
    EXPECT_EQ(Played(), (Names{"Click", "LobbyMusic"}));

    config->PlayGameSound = false;
    sounds->PlayButton();
    sounds->PlayAudioSource(lobbyMusic, 0, false);
    EXPECT_EQ(Played(), Names{});

    config->PlayGameSound = true;
    config->PlayGameMusic = false;
    sounds->PlayAudioSource(lobbyMusic, 0, true);
    sounds->PlayToggle();
    sounds->PlayAudioSource(lobbyMusic, -1, false);  // a negative delay plays nothing
    // A null clip is ignored and leaves no log entry, so "Toggle" is the only name expected from
    // these four calls.
    sounds->PlaySound(nullptr);
    EXPECT_EQ(Played(), Names{"Toggle"});

    // A delayed start; StopAudioSource stops it.
    sounds->PlayAudioSource(lobbyMusic, 2, false);
    auto log = tp->Audio().Played();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_FLOAT_EQ(log[0].delay, 2);
    // Stopped before its 2 s delay is over, the source must not start later; running 3 s goes past
    // the moment it would have.
    sounds->StopAudioSource(lobbyMusic);
    tp.Run(3);
    EXPECT_FALSE(lobbyMusic->isPlaying());
}

TEST_F(SoundTest, SoundsFromAnotherThreadWaitForTheNextFrame) {
    std::thread worker([&] {
        // The scope ties the worker thread to this test's player for as long as the sound is
        // requested.
        platform::PlayerScope scope(*tp);
        VORN_SoundBase::Instance()->PlayDealCardSound();
    });
    worker.join();
    // The worker has finished, yet nothing has played: the request waits in the queue until the
    // main thread runs a frame.
    EXPECT_EQ(Played(), Names{});
    tp.Frames(1);
    EXPECT_EQ(Played(), Names{"DealCard"});
}

TEST_F(SoundTest, WinLoseLevelsPickTheClip) {
    for (auto level :
         {WIN_LOSE_LEVEL::NONE, WIN_LOSE_LEVEL::BIG, WIN_LOSE_LEVEL::MIDDLE, WIN_LOSE_LEVEL::SMALL}) {
        sounds->PlayWinnerSound(100, level);
        sounds->PlayLoserSound(100, level);
    }
    // The names come in winner and loser pairs per level. NONE and SMALL share "Win", BIG and
    // MIDDLE have clips of their own, and the loser's clip is "Lost" at every level.
    EXPECT_EQ(Played(), (Names{"Win", "Lost", "BigWin", "Lost", "MiddleWin", "Lost", "Win", "Lost"}));
    // The effect is named by a pointer to the clip member, so the caller needs no instance at
    // hand.
    VORN_SoundBase::PlayEffect(&VORN_SoundBase::OpenPop);
    EXPECT_EQ(Played(), Names{"OpenPop"});
}

TEST_F(SoundTest, LimitSoundPlaysOncePerFifthOfASecond) {
    // The calls fall at 0, 0.04 and 0.08 s, so only the first plays. The limit is kept per clip,
    // which lets Click through at 0.12 s.
    for (int i = 0; i < 3; ++i) {
        sounds->PlayLimitSound(sounds->CoinSound);
        tp.Frames(1, 0.04f);
    }
    sounds->PlayLimitSound(sounds->Click);  // another clip is not held back
    EXPECT_EQ(Played(), (Names{"CoinSound", "Click"}));
    tp.Run(0.1f);  // 0.2 s after the first
    sounds->PlayLimitSound(sounds->CoinSound);
    EXPECT_EQ(Played(), Names{"CoinSound"});
}

TEST_F(SoundTest, StopSoundStopsEveryEffect) {
    sounds->PlaySound(sounds->BigWin);
    sounds->PlaySound(sounds->Win);
    tp.Frames(1);
    EXPECT_TRUE(sounds->audioSource->isPlaying());
    sounds->StopSound();
    EXPECT_FALSE(sounds->audioSource->isPlaying());
}

// The stored music value ("music_on") is 0 on a fresh install and nothing changes it; the music
// still plays, following the user's music switch.
TEST_F(SoundTest, MusicFollowsTheMusicSwitch) {
    ASSERT_EQ(config->MusicValue(), 0);
    music->PlaySituation(BGM_Situation::HOME, true);
    EXPECT_TRUE(MusicSource().isPlaying());
    // Full volume although the stored music value is 0: the switch decides, not that value.
    EXPECT_FLOAT_EQ(MusicSource().EffectiveVolume(), 1);
    EXPECT_TRUE(MusicSource().ignoreListenerVolume());
    EXPECT_EQ(Played(), Names{"BGM/bgm_main"});

    config->PlayGameMusic = false;
    // A changed switch is checked after a frame, not straight after the assignment.
    tp.Frames(1);
    EXPECT_FALSE(MusicSource().isPlaying());
    EXPECT_TRUE(MusicSource().mute());
    // The switch stays off for 2 s, yet the position may differ by no more than 0.05 s afterwards:
    // the piece is paused and does not run on silently.
    const float at = MusicSource().time();
    tp.Run(2);
    config->PlayGameMusic = true;
    tp.Frames(1);
    EXPECT_TRUE(MusicSource().isPlaying());
    EXPECT_NEAR(MusicSource().time(), at, 0.05f);  // resumed, not restarted

    // The store still passes its music value on when it sets it.
    config->SetMusicValue(0);
    // No frame is needed here: setting the value reaches the music within the call.
    EXPECT_FALSE(MusicSource().isPlaying());
}

TEST_F(SoundTest, SituationsResumeOrRestart) {
    music->PlaySituation(BGM_Situation::HOME, true);
    tp.Run(1);
    // A resumed piece keeps the second already played, hence a position above 0.9; the non-looping
    // call below goes back to 0.
    music->PlaySituation(BGM_Situation::HOME, true);  // same, looping: resumes
    EXPECT_GT(MusicSource().time(), 0.9f);
    music->PlaySituation(BGM_Situation::HOME, false);  // not looping: restarts
    EXPECT_FLOAT_EQ(MusicSource().time(), 0);
    music->PlaySituation(BGM_Situation::PAUSE, true);
    EXPECT_FALSE(MusicSource().isPlaying());
    // PAUSE is not recorded as the previous situation, so HOME is still remembered.
    EXPECT_EQ(music->prevSituation, BGM_Situation::HOME);
    // 42 is no named situation; such a value starts nothing.
    music->PlaySituation(static_cast<BGM_Situation>(42), true);
    EXPECT_FALSE(MusicSource().isPlaying());
    // Every situation plays the same piece, from the resources.
    music->PlaySituation(BGM_Situation::MENU_STORE, true);
    EXPECT_TRUE(MusicSource().isPlaying());
    EXPECT_EQ(music->menuStore, tp->Audio().FindClip("BGM/bgm_main"));
}

TEST_F(SoundTest, PausingTheMusicSparesTheEffects) {
    VORN_BackgroundMusic::PauseBGM();
    sounds->PlayClick();
    EXPECT_TRUE(sounds->audioSource->isPlaying());
}

// Each later scene has its own preferences store, which writes the stored music value (0 on a
// fresh install) into the surviving player as it loads; the volume must still follow the switch.
TEST_F(SoundTest, TheMusicFollowsTheSwitchAfterEverySceneLoad) {
    for (const bool switchOn : {true, false}) {
        SCOPED_TRACE(switchOn ? "switch on" : "switch off");
        // The switch is written to the preferences before the load, so that the new scene's config
        // object finds it there.
        tp->Prefs().SetInt(VORN_ConfigController::PREF_KEY_PLAY_GAME_MUSIC, switchOn ? 1 : 0);
        for (int load = 1; load <= 3; ++load) {
            SCOPED_TRACE("load " + std::to_string(load));
            tp.Load(
                [](Player& p) {
                    p.CreateObject("Loom")->AddComponent<Loom>();
                    p.CreateObject("Config")->AddComponent<VORN_ConfigController>();
                    p.CreateObject("Music2")->AddComponent<VORN_BackgroundMusic>();
                },
                "scene" + std::to_string(load));
            // The fixture's music pointer stays usable across loads because the first player
            // remains the instance and Music2 does not replace it.
            ASSERT_EQ(VORN_BackgroundMusic::Instance(), music);
            tp.Frames(1);
            music->PlaySituation(BGM_Situation::HOME, true);
            tp.Frames(1);
            EXPECT_FLOAT_EQ(music->volume(), switchOn ? 1.0f : 0.0f);
            EXPECT_EQ(music->m_audioSource->mute(), !switchOn);
            EXPECT_EQ(MusicSource().isPlaying(), switchOn);
        }
    }
}

TEST_F(SoundTest, TheFirstMusicPlayerSurvivesSceneChanges) {
    music->PlaySituation(BGM_Situation::HOME, true);
    VORN_BackgroundMusic* first = music;
    // The new scene brings a second music player. It has to disappear together with its whole
    // object, leaving one component even when inactive ones are counted, while the first plays on.
    tp.Load(
        [](Player& p) {
            p.CreateObject("Music2")->AddComponent<VORN_BackgroundMusic>();
            p.CreateObject("Loom")->AddComponent<Loom>();
        },
        "second");
    EXPECT_EQ(VORN_BackgroundMusic::Instance(), first);
    EXPECT_EQ(tp->FindObjectsOfType<VORN_BackgroundMusic>(true).size(), 1u);
    EXPECT_EQ(tp->FindByName("Music2"), nullptr);
    EXPECT_NE(tp->FindByName("Sounds"), nullptr);  // the effects player survives too
    tp.Frames(2);
    EXPECT_TRUE(MusicSource().isPlaying());
}

TEST_F(SoundTest, DelayedMusicStartsAfterItsDelayAndOnReenable) {
    music->PlaySituation(BGM_Situation::HOME, true);
    auto* go = tp->CreateObject("Delayed");
    auto* d = go->AddComponent<VORN_DelayedBGM>();
    // The fields are set before the next frame because the component starts in that frame and must
    // find them filled in.
    d->delay = 1;
    d->situation = BGM_Situation::MAP;
    tp.Frames(1);  // starts: the music pauses at once
    EXPECT_FALSE(MusicSource().isPlaying());
    // Still short of the 1 s delay after this run; the further 0.2 s takes the total past it.
    tp.Run(0.9f);
    EXPECT_FALSE(MusicSource().isPlaying());
    tp.Run(0.2f);
    EXPECT_TRUE(MusicSource().isPlaying());
    EXPECT_EQ(music->prevSituation, BGM_Situation::MAP);

    go->SetActive(false);
    // Playing HOME while the component is inactive sets prevSituation back, so the MAP found at
    // the end can only come from the second, re-enabled start.
    music->PlaySituation(BGM_Situation::HOME, false);
    // Enabling pauses the music at once, without a frame, and the full delay counts again.
    go->SetActive(true);
    EXPECT_FALSE(MusicSource().isPlaying());
    tp.Run(1.1f);
    EXPECT_EQ(music->prevSituation, BGM_Situation::MAP);
}

TEST_F(SoundTest, DelayedSourceWithoutSituation) {
    music->PlaySituation(BGM_Situation::HOME, true);
    auto* go = tp->CreateObject("Jingle");
    auto* src = go->AddComponent<AudioSource>();
    src->setClip(tp->Audio().FindClip("CoinSound"));
    // No situation is set, so the component starts the source on its own object instead, passing
    // its delay on to it; the background music is still paused.
    go->AddComponent<VORN_DelayedBGM>()->delay = 0.5f;
    // Called only to empty the log of the HOME music, so that the jingle is the single entry
    // afterwards.
    Played();
    tp.Frames(1);
    EXPECT_FALSE(MusicSource().isPlaying());
    auto played = tp->Audio().Played();
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(played[0].clip, "CoinSound");
    EXPECT_FLOAT_EQ(played[0].delay, 0.5f);
}

TEST(AudioClipCatalogTest, BadEntriesAreSkippedWhole) {
    testing_support::ExpectErrors logged("audio clips: ", 6);  // each bad entry, and the missing file
    testing_support::TestPlayer tp;
    auto file = tp.Root() / "clips.json";
    // The temporary stream closes at the end of this statement, so the file is complete before
    // Register reads it.
    std::ofstream(file) << R"({"clips": [{"name": "A", "length": 1.5}, {"name": "B", "length": "2"},
                                       {"name": "", "length": 1}, {"name": "C", "length": -1}, 7,
                                       {"name": "D", "length": 1e300}]})";
    // Only A is valid. The five problems are a length given as a string, an empty name, a negative
    // length, an entry that is no object, and 1e300, which is beyond the range of a float.
    auto r = AudioClipCatalog::Register(*tp, file);
    EXPECT_EQ(r.registered, 1);
    EXPECT_EQ(r.problems.size(), 5u);
    EXPECT_FALSE(tp->Audio().FindClip("D"));
    ASSERT_TRUE(tp->Audio().FindClip("A"));
    EXPECT_FLOAT_EQ(tp->Audio().FindClip("A")->Length(), 1.5f);
    EXPECT_FALSE(tp->Audio().FindClip("B"));
    EXPECT_EQ(AudioClipCatalog::Register(*tp, tp.Root() / "missing.json").registered, 0);
    EXPECT_TRUE(tp->Log().Contains("audio clips"));
}

}  // namespace
