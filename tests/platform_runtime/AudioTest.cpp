/*
 * Plays clips on an AudioSystem whose clock the tests set by hand, then checks what the sources
 * report and what the log recorded. Positions and end times follow from that clock and the
 * registered clip lengths, so no test waits in real time. Plays are read back through Played,
 * while Log also holds stops. Most tests share a fixture with a short clip, a long clip and one
 * source; the last builds its own system to limit the log and to end it before its source.
 */
#include <gtest/gtest.h>

#include "platform/runtime/Audio.h"

using platform::AudioEventKind;
using platform::AudioSystem;

class AudioTest : public ::testing::Test {
protected:
    // Declared first because the members below are initialised from it, in declaration order.
    AudioSystem audio;
    platform::AudioClipPtr click = audio.RegisterClip("Click", 0.5f);
    platform::AudioClipPtr music = audio.RegisterClip("BGM/theme", 10.0f);
    std::shared_ptr<platform::AudioSource> source = audio.CreateSource();
};

// Started at 3.0, the 10 second clip is at 4.5 when the clock reads 7.5 and ends at 13.0. The end
// itself no longer counts as playing, and the position stays at the full length.
TEST_F(AudioTest, PlaysForTheClipLengthAndLogsWhatItPlayed) {
    audio.SetTime(3.0);
    source->setClip(music);
    source->setVolume(0.5f);
    source->Play();
    EXPECT_TRUE(source->isPlaying());
    audio.SetTime(7.5);
    EXPECT_FLOAT_EQ(source->time(), 4.5f);
    audio.SetTime(12.99);
    EXPECT_TRUE(source->isPlaying());
    audio.SetTime(13.0);
    EXPECT_FALSE(source->isPlaying());
    EXPECT_FLOAT_EQ(source->time(), 10.0f);

    auto played = audio.Played();
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(played[0].clip, "BGM/theme");
    EXPECT_FLOAT_EQ(played[0].volume, 0.5f);
    EXPECT_DOUBLE_EQ(played[0].time, 3.0);
    EXPECT_EQ(played[0].sourceId, source->Id());
}

// The one-shots run from 0 to 0.5 and from 0.25 to 0.75, so the source is busy until the later one
// ends.
TEST_F(AudioTest, OneShotsOverlapAndStopEndsThemAll) {
    source->setVolume(0.8f);
    source->PlayOneShot(click);
    audio.SetTime(0.25);
    source->PlayOneShot(click, 0.5f);
    EXPECT_EQ(source->clip(), nullptr);  // one-shots leave the source's clip alone
    audio.SetTime(0.6);
    EXPECT_TRUE(source->isPlaying());  // the second one runs until 0.75
    audio.SetTime(0.75);
    EXPECT_FALSE(source->isPlaying());

    source->PlayOneShot(click);
    source->Stop();
    EXPECT_FALSE(source->isPlaying());

    auto played = audio.Played();
    // The three one-shots only: the stop is found in Log but not here.
    ASSERT_EQ(played.size(), 3u);
    EXPECT_EQ(played[1].kind, AudioEventKind::PlayOneShot);
    // The source's volume times the one-shot's own: 0.8 * 0.5.
    EXPECT_FLOAT_EQ(played[1].volume, 0.4f);
    EXPECT_DOUBLE_EQ(played[1].time, 0.25);
    EXPECT_EQ(audio.Log().back().kind, AudioEventKind::Stop);
}

// The 96 seconds spent paused do not count. Resumed at 100 from position 4, the clip is at 9 when
// the clock reads 105 and ends at 106.
TEST_F(AudioTest, PauseFreezesThePositionAndUnPauseResumes) {
    source->setClip(music);
    source->Play();
    audio.SetTime(4.0);
    source->Pause();
    EXPECT_FALSE(source->isPlaying());
    audio.SetTime(100.0);
    EXPECT_FLOAT_EQ(source->time(), 4.0f);
    source->UnPause();
    EXPECT_TRUE(source->isPlaying());
    audio.SetTime(105.0);
    EXPECT_FLOAT_EQ(source->time(), 9.0f);
    audio.SetTime(106.0);
    EXPECT_FALSE(source->isPlaying());
}

TEST_F(AudioTest, LoopPitchDelayAndMute) {
    source->setClip(music);
    source->setLoop(true);
    source->setPitch(2.0f);
    source->Play();
    audio.SetTime(6.0);  // 12 clip seconds at double speed
    EXPECT_TRUE(source->isPlaying());
    // The 12 clip seconds wrap round the 10 second loop and leave 2.
    EXPECT_FLOAT_EQ(source->time(), 2.0f);

    auto other = audio.CreateSource();
    other->setClip(click);
    other->setMute(true);
    other->PlayDelayed(1.0f);
    EXPECT_TRUE(other->isPlaying());  // counts from the call
    EXPECT_FLOAT_EQ(other->time(), 0.0f);
    // Called at 6.0 with a delay of 1, the half-second clip sounds from 7.0 to 7.5.
    audio.SetTime(7.4);
    EXPECT_TRUE(other->isPlaying());
    audio.SetTime(7.5);
    EXPECT_FALSE(other->isPlaying());
    auto last = audio.Played().back();
    // A muted play is still logged, with the flag set.
    EXPECT_TRUE(last.muted);
    EXPECT_DOUBLE_EQ(last.delay, 1.0);
    EXPECT_FLOAT_EQ(other->EffectiveVolume(), 0.0f);
}

TEST_F(AudioTest, MissingClipsPlayNothingAndAClipChangeStops) {
    EXPECT_EQ(audio.FindClip("BGM/none"), nullptr);
    EXPECT_EQ(audio.FindClip("Click"), click);
    // The source has no clip yet, so this play, like the null one-shot, must leave no entry.
    source->Play();
    source->PlayOneShot(nullptr);
    EXPECT_FALSE(source->isPlaying());
    EXPECT_TRUE(audio.Played().empty());

    source->setClip(music);
    source->Play();
    source->setClip(click);
    EXPECT_FALSE(source->isPlaying());
}

TEST(Audio, ASourceMayOutliveItsSystemAndTheLogIsBounded) {
    std::shared_ptr<platform::AudioSource> source;
    {
        AudioSystem audio(3);
        // Five plays at times 0 to 4 go into a log of three, so the two oldest fall out and the
        // first entry left is from 2.0.
        auto clip = audio.RegisterClip("c", 1.0f);
        source = audio.CreateSource();
        for (int i = 0; i < 5; ++i) {
            audio.SetTime(i);
            source->PlayOneShot(clip);
        }
        auto log = audio.Log();
        ASSERT_EQ(log.size(), 3u);
        EXPECT_DOUBLE_EQ(log.front().time, 2.0);
        source->setClip(clip);
    }
    // The system is gone by now, yet both calls must still be possible and leave the source
    // silent.
    source->Play();
    source->Stop();
    EXPECT_FALSE(source->isPlaying());
}
