// The seat button's states and the table toolbar's toggles.

#include <gtest/gtest.h>

#include "engine/BattleGameUI.h"
#include "engine/RoundsGameUI.h"
#include "engine/SitDownButton.h"
#include "foundation/audio/AudioClipCatalog.h"
#include "foundation/audio/VORN_SoundBase.h"
#include "foundation/core/Loom.h"
#include "foundation/core/VORN_ConfigController.h"
#include "foundation/widgets/ToggleImageButton.h"
#include "platform/runtime/Audio.h"
#include "platform/runtime/Player.h"
#include "platform/runtime/Widgets.h"
#include "tests/support/TestPlayer.h"

namespace {

// The rows run in order on one button, so each also checks the change from the row before. That is
// why the allowed state comes again after the two hidden ones: the caption and the press must come
// back.
TEST(SitDownButton, EachStatusShowsWhatItSays) {
    testing_support::TestPlayer tp;
    SitDownButton* seat = nullptr;
    tp.Load([&](platform::Player& p) {
        platform::GameObject* o = p.CreateObject("SitDown");
        seat = o->AddComponent<SitDownButton>();
        seat->Button = o->AddComponent<platform::Button>();
        seat->Text = o->CreateChild("Caption")->AddComponent<platform::Text>();
        seat->SeatNo = 2;
    });
    struct Case {
        SitDownStatus status;
        bool showButton, shown, clickable, textShown;
    };
    const Case cases[] = {
        {SitDownStatus::SHOW_ALLOW_SITDOWN, true, true, true, true},
        {SitDownStatus::SHOW_DISALLOW_SITDOWN, true, true, false, false},
        {SitDownStatus::HIDE, false, false, false, false},
        {SitDownStatus::NONE, false, false, false, false},
        {SitDownStatus::SHOW_ALLOW_SITDOWN, true, true, true, true},  // back from hidden
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.status));
        seat->SetStatus(c.status);
        EXPECT_EQ(seat->Status(), c.status);
        EXPECT_EQ(seat->ShowButton(), c.showButton);
        EXPECT_EQ(seat->gameObject()->activeSelf(), c.shown);
        // Press and caption are compared only while the button is shown; the false values of the
        // HIDE and NONE rows are not checked.
        if (c.shown) {
            EXPECT_EQ(seat->Button->IsClickable(), c.clickable);
            EXPECT_EQ(seat->Text->gameObject()->activeSelf(), c.textShown);
        }
    }
    // Without a table game a press does nothing (and nothing fails).
    seat->OnSitDown();
}

// Builds a screen with just the parts the toolbar needs. The pointers are borrowed from the
// objects of tp's player, so they are good only while tp lives.
struct ToolbarScene {
    testing_support::TestPlayer tp;
    VORN_ConfigController* config = nullptr;
    BattleGameUI* ui = nullptr;

    ToolbarScene() {
        AudioClipCatalog::Register(*tp);
        tp.Load([this](platform::Player& p) {
            p.CreateObject("Loom")->AddComponent<Loom>();
            config = p.CreateObject("Config")->AddComponent<VORN_ConfigController>();
            p.CreateObject("Sounds")->AddComponent<VORN_SoundBase>()->AssignClipsByName();
            platform::GameObject* screen = p.CreateObject("Screen");
            // The screen stays inactive while its fields are filled in; Show is what activates it,
            // once the toggles and the panel are in place.
            screen->SetActive(false);
            ui = screen->AddComponent<RoundsGameUI>();  // a screen kind: the toolbar is the base's
            // The loop walks the addresses of the two fields, so writing *t sets the field in ui
            // itself. The same address picks the child's name, "Sound" or "Vibrate", which the
            // test later uses to tap it.
            for (ToggleImageButton** t : {&ui->SoundButton, &ui->VibrateButton}) {
                platform::GameObject* o = screen->CreateChild(t == &ui->SoundButton ? "Sound" : "Vibrate");
                *t = o->AddComponent<ToggleImageButton>();
                (*t)->Button = o->AddComponent<platform::Button>();
                (*t)->Button->onClick.AddPersistentListener<ToggleImageButton>(*t,
                                                                               &ToggleImageButton::OnClick);
            }
            ui->PatternDesp = screen->CreateChild("PatternDesp");
            ui->PatternDesp->SetActive(false);
        });
        tp.Frames(1);
    }
    // The settings go in first and the screen is then switched off and on, so it becomes active
    // with the new values in place. The off step matters from the second call on, when the screen
    // is already active.
    void Show(bool sound, bool myTurn, bool lastSeconds) {
        config->PlayGameSound = sound;
        config->VibrateMyTurn = myTurn;
        config->VibrateLastSeconds = lastSeconds;
        ui->gameObject()->SetActive(false);
        ui->gameObject()->SetActive(true);
        tp.Frames(1);
    }
};

TEST(BattleGameUI, TheTogglesShowAndChangeTheSettings) {
    ToolbarScene s;
    struct Case {
        bool sound, myTurn, lastSeconds;
        bool soundShown, vibrateShown;
    };
    // The vibrate toggle is on when either vibration setting is: rows two and three set one each,
    // row four both.
    const Case cases[] = {
        {true, false, false, true, false},
        {false, true, false, false, true},
        {false, false, true, false, true},
        {true, true, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sound << c.myTurn << c.lastSeconds);
        s.Show(c.sound, c.myTurn, c.lastSeconds);
        EXPECT_EQ(s.ui->SoundButton->IsOn(), c.soundShown);
        EXPECT_EQ(s.ui->VibrateButton->IsOn(), c.vibrateShown);
    }
    // A press flips the toggle and the setting behind it; vibration is both settings at once.
    s.Show(true, true, false);
    // Only the turn setting is on here, so the toggle shows on. The first tap clears both
    // settings, and the second sets both, so VibrateLastSeconds ends true although it began false.
    ASSERT_TRUE(s.tp->Input().Tap("Vibrate"));
    s.tp.Frames(1);
    EXPECT_FALSE(s.config->VibrateMyTurn);
    EXPECT_FALSE(s.config->VibrateLastSeconds);
    ASSERT_TRUE(s.tp->Input().Tap("Vibrate"));
    s.tp.Frames(1);
    EXPECT_TRUE(s.config->VibrateMyTurn);
    EXPECT_TRUE(s.config->VibrateLastSeconds);
    ASSERT_TRUE(s.tp->Input().Tap("Sound"));
    s.tp.Frames(1);
    EXPECT_FALSE(s.config->PlayGameSound);
    EXPECT_FALSE(s.ui->SoundButton->IsOn());
    // The pattern panel flips with its button.
    s.ui->SwitchPatternDesp();
    // The scene left the panel inactive, so the first switch shows it and the second hides it.
    EXPECT_TRUE(s.ui->PatternDesp->activeSelf());
    s.ui->SwitchPatternDesp();
    EXPECT_FALSE(s.ui->PatternDesp->activeSelf());
}

}  // namespace
