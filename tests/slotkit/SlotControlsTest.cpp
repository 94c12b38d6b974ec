/*
 * Checks the slot kit's sound controller, its on/off button and its level lock inside a simulated
 * player that the tests step by hand. The fixture creates a wallet and a sound controller and runs
 * one frame before each test body. The tests then add or drive components, step frames or seconds,
 * and read the outcome from component state, the log or the preferences.
 */
#include <gtest/gtest.h>

#include "platform/runtime/Log.h"
#include "platform/runtime/Player.h"
#include "platform/runtime/Preferences.h"
#include "slotkit/GUIMusicSoundButtonBehavior.h"
#include "slotkit/LockButton.h"
#include "slotkit/SlotPlayer.h"
#include "slotkit/SlotSoundController.h"
#include "tests/support/TestPlayer.h"

using namespace Kesh;
using platform::GameObject;

namespace {

class SlotControls : public ::testing::Test {
protected:
    testing_support::TestPlayer tp;
    SlotSoundController* sound = nullptr;
    SlotPlayer* wallet = nullptr;
    void SetUp() override {
        wallet = tp->CreateObject("Wallet")->AddComponent<SlotPlayer>();
        sound = tp->CreateObject("SlotSound")->AddComponent<SlotSoundController>();
        tp.Frames(1);
    }
};

TEST_F(SlotControls, SoundControllerIsTheKitManagerWithALoopSource) {
    EXPECT_EQ(SlotSoundController::Instance(), sound);
    EXPECT_EQ(SoundMaster::Instance(), sound);
    EXPECT_TRUE(tp->Log().Contains("Awake slot sm"));
    ASSERT_NE(sound->aSloop(), nullptr);
    EXPECT_EQ(sound->aSloop()->gameObject()->name(), "loop");
    EXPECT_TRUE(sound->aSloop()->source().loop());

    // A second controller does not take over: its object is gone after one frame and Instance()
    // still returns the first.
    tp->CreateObject("Second")->AddComponent<SlotSoundController>();
    tp.Frames(1);
    EXPECT_EQ(tp->FindByName("Second"), nullptr);
    EXPECT_EQ(SlotSoundController::Instance(), sound);
}

TEST_F(SlotControls, LoopClipPlaysUntilStoppedThenCallsBack) {
    sound->slotRotation = tp->Audio().RegisterClip("spin", 0.5f);
    int done = 0;
    sound->SoundPlayRotation(0.2f, [&] { ++done; });
    // The start is delayed by 0.2 s: nothing plays at 0.1 s, while at 2.1 s the loop still runs
    // and the callback has not fired.
    tp.Run(0.1f);
    EXPECT_FALSE(sound->aSloop()->source().isPlaying());
    tp.Run(2.0f);
    EXPECT_TRUE(sound->aSloop()->source().isPlaying());
    EXPECT_EQ(done, 0);
    sound->StopLoopClip();
    tp.Frames(2);
    EXPECT_EQ(done, 1);

    // With sound off, a request neither starts the source nor runs its callback, so done stays at
    // 1.
    sound->SetSound(false);
    sound->SoundPlayRotation(0, [&] { ++done; });
    tp.Run(0.5f);
    EXPECT_FALSE(sound->aSloop()->source().isPlaying());
    EXPECT_EQ(done, 1);
}

TEST_F(SlotControls, ToggleButtonSwitchesAndShowsTheState) {
    GameObject* g = tp->CreateObject("MusicButton");
    auto* button = g->AddComponent<platform::Button>();
    int sceneListener = 0;
    button->onClick.AddListener([&] { ++sceneListener; });
    g->AddComponent<platform::Image>();
    auto* text = g->CreateChild("Label")->AddComponent<platform::Text>();
    auto* toggle = g->AddComponent<GUIMusicSoundButtonBehavior>();
    toggle->soundOrMusic = SoundMusic::Music;
    toggle->textOnOff = text;
    toggle->textOn = "ON";
    toggle->textOff = "OFF";
    toggle->buttonSpriteOn = "btn_on";
    toggle->buttonSpriteOff = "btn_off";
    tp.Frames(1);
    EXPECT_EQ(text->text, "ON");
    button->Click();
    EXPECT_EQ(sceneListener, 0);  // the toggle replaced the listeners
    EXPECT_FALSE(sound->MusicOn());
    // The default of -1 tells a stored 0 from a key that was never written.
    EXPECT_EQ(tp->Prefs().GetInt("kh_musicon", -1), 0);
    EXPECT_EQ(text->text, "OFF");
    EXPECT_EQ(g->GetComponent<platform::Image>()->sprite.name, "btn_off");
    EXPECT_TRUE(sound->SoundOn());
}

TEST_F(SlotControls, LockButtonOpensFromItsLevel) {
    wallet->SetLevel(3);
    // With the wallet at level 3, needs of 2 and 3 open the button and 4 keeps it locked, so the
    // limit is inclusive.
    for (int need : {2, 3, 4}) {
        GameObject* g = tp->CreateObject("Lock" + std::to_string(need));
        auto* b = g->AddComponent<platform::Button>();
        g->AddComponent<LockButton>()->level = need;
        tp.Frames(1);
        EXPECT_EQ(b->interactable, need <= 3) << need;
    }
}

}  // namespace
