/*
 * Runs a SoundMaster inside a full Player and checks it through the stored preferences, the music
 * source and the list of temporary sources. Start builds the whole rig and can run more than once
 * in a test: the folder outlives each Player, so what one run saved is what the next one reads.
 * Settings go in through the setters, Step and RunFor move time on, and only then are fades and
 * callbacks checked. The last test needs no Player and checks the slider alone.
 */
#include "foundation/kit/SoundMaster.h"

#include <gtest/gtest.h>

#include <memory>

#include "foundation/kit/SimpleSlider.h"
#include "platform/runtime/Log.h"
#include "platform/runtime/Player.h"
#include "platform/runtime/Preferences.h"
#include "tests/support/TestPlayer.h"

using namespace Kesh;
using platform::GameObject;
using platform::Player;

namespace {

// A Player on a folder that outlives it, so a second Player can start where the first stopped.
class KitSound : public ::testing::Test {
protected:
    testing_support::TempFolder folder;
    std::unique_ptr<Player> player;
    std::unique_ptr<platform::PlayerScope> scope;
    SoundMaster* sm = nullptr;

    // Calling this again replaces the previous Player, after which sm points at the new component
    // and pointers taken from the old Player are dead.
    void Start() {
        // The scope was built on a reference to the Player, so it has to go first; TearDown keeps
        // the same order.
        scope.reset();
        player.reset();
        platform::PlayerOptions o;
        o.root = folder.Path();
        o.randomSeed = 1;
        player = std::make_unique<Player>(o);
        scope = std::make_unique<platform::PlayerScope>(*player);
        GameObject* go = player->CreateObject("Sound");
        sm = go->AddComponent<SoundMaster>();
        // The clip is set before the first step, so it is there when the component starts its
        // music.
        sm->music = player->Audio().RegisterClip("theme", 100);
        player->Step(0.1f);
    }
    void TearDown() override {
        scope.reset();
        player.reset();
    }
    // Usable only after Start, since sm is null until then.
    platform::AudioSource& Music() { return sm->musicSource()->source(); }
};

TEST_F(KitSound, FirstStartWritesDefaultsAndPlaysMusic) {
    Start();
    auto& prefs = player->Prefs();
    // The -1 fallback differs from both switch values, so reading 1 shows the key was really
    // written.
    EXPECT_EQ(prefs.GetInt("kh_soundon", -1), 1);
    EXPECT_EQ(prefs.GetInt("kh_musicon", -1), 1);
    EXPECT_FLOAT_EQ(prefs.GetFloat("kh_volume", -1), 1.0f);
    EXPECT_TRUE(sm->SoundOn());
    EXPECT_TRUE(sm->MusicOn());
    EXPECT_EQ(sm->musicSource()->gameObject()->name(), "music");
    EXPECT_TRUE(Music().isPlaying());
    EXPECT_TRUE(Music().loop());
    player->RunFor(1.2f, 0.1f);
    EXPECT_FLOAT_EQ(Music().volume(), 0.1f);  // faded in to volume x 0.1
}

TEST_F(KitSound, StoredSettingsSurviveARestart) {
    Start();
    sm->SetSound(false);
    sm->SetMusic(false);
    sm->SetVolume(0.5f);
    player->Step(0.1f);
    Start();  // a new Player on the same folder
    EXPECT_FALSE(sm->SoundOn());
    EXPECT_FALSE(sm->MusicOn());
    EXPECT_FLOAT_EQ(sm->Volume(), 0.5f);
    EXPECT_FALSE(Music().isPlaying());
}

TEST_F(KitSound, AnyPositiveStoredSwitchMeansOn) {
    for (int stored : {-3, 0, 1, 7}) {
        {
            // This Player lives only inside the block, so its saved value is on disk before Start
            // opens the folder again.
            platform::PlayerOptions o;
            o.root = folder.Path();
            Player p(o);
            p.Prefs().SetInt("kh_soundon", stored);
            p.Prefs().Save();
        }
        Start();
        EXPECT_EQ(sm->SoundOn(), stored > 0) << stored;
    }
}

TEST_F(KitSound, VolumeIsClampedStoredAndApplied) {
    Start();
    sm->SetVolume(1.5f);
    EXPECT_FLOAT_EQ(sm->Volume(), 1.0f);
    EXPECT_FLOAT_EQ(player->Prefs().GetFloat("kh_volume"), 1.0f);
    // No step runs after SetVolume, so the source is written at once although the fade-in has
    // hardly begun: 1.5 is held to 1, and 1 x 0.1 = 0.1.
    EXPECT_FLOAT_EQ(Music().volume(), 0.1f);
    sm->SetVolume(-2);
    EXPECT_FLOAT_EQ(Music().volume(), 0.0f);
}

TEST_F(KitSound, MusicOffDuringFadeInFadesOutFromTheTarget) {
    Start();
    player->RunFor(0.3f, 0.1f);
    EXPECT_LT(Music().volume(), 0.1f);
    sm->SetMusic(false);
    player->Step(0.1f);
    // One 0.1 s step takes off a tenth of the target: 0.1 x 0.9 = 0.09. A fade starting from the
    // half-risen volume would read lower.
    EXPECT_NEAR(Music().volume(), 0.09f, 1e-4f);  // on the way down from 0.1
    player->RunFor(1.0f, 0.1f);
    EXPECT_FALSE(Music().isPlaying());
    EXPECT_EQ(Music().volume(), 0.0f);
}

TEST_F(KitSound, TheEleventhClipIsDroppedWithoutItsCompletion) {
    Start();
    auto clip = player->Audio().RegisterClip("ding", 1.0f);
    int completed = 0;
    for (int i = 0; i < 11; ++i) sm->PlayClip(0, clip, [&] { ++completed; });
    // All eleven calls come before any step, so no source has finished to make room for the last
    // one.
    EXPECT_EQ(sm->tempAudioSources().size(), 10u);
    player->RunFor(1.5f, 0.1f);
    EXPECT_EQ(completed, 10);
    EXPECT_TRUE(sm->tempAudioSources().empty());
    EXPECT_EQ(sm->gameObject()->ChildCount(), 1);  // only the music source is left
}

TEST_F(KitSound, MissingClipStillWaitsAndCompletes) {
    Start();
    int completed = 0;
    // The 0.5 s delay counts down even with no clip: nothing by 0.3 s, completed by 0.7 s.
    sm->PlayClip(0.5f, nullptr, [&] { ++completed; });
    player->RunFor(0.3f, 0.1f);
    EXPECT_EQ(completed, 0);
    player->RunFor(0.4f, 0.1f);
    EXPECT_EQ(completed, 1);
    // With sound off the request is dropped whole, callback included, so the count stays at 1.
    sm->SetSound(false);
    sm->PlayClip(0, nullptr, [&] { ++completed; });
    player->RunFor(0.3f, 0.1f);
    EXPECT_EQ(completed, 1);
}

TEST_F(KitSound, SecondManagerDestroysItself) {
    Start();
    GameObject* second = player->CreateObject("Sound2");
    second->AddComponent<SoundMaster>();
    player->Step(0.1f);
    EXPECT_EQ(SoundMaster::Instance(), sm);
    EXPECT_EQ(player->FindByName("Sound2"), nullptr);
    EXPECT_TRUE(player->Log().Contains("sound base awake"));
}

TEST(KitSimpleSlider, WithoutAnImageReadsZeroAndIgnoresWrites) {
    SimpleSlider s;
    // Without an image the write is lost and the value reads 0; once an image is attached the same
    // write can be read back.
    s.SetValue(0.7f);
    EXPECT_EQ(s.value(), 0.0f);
    platform::Image img;
    s.fillImage = &img;
    s.SetValue(0.7f);
    EXPECT_FLOAT_EQ(s.value(), 0.7f);
}

}  // namespace
