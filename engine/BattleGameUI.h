#pragma once
// The table screen of one-on-one tables, one per game kind, and the base of the other table
// screens. It holds the table-game component of its kind among its children; the shell shows it
// when the room is entered and hides it when the room is left. Its toolbar has the sound and
// vibration toggles (shown from the settings each time the screen is shown) and the button that
// shows or hides the pattern description panel.

#include <string>

#include "platform/runtime/Component.h"

class ToggleImageButton;

class BattleGameUI : public platform::Cloneable<BattleGameUI> {
public:
    ToggleImageButton* SoundButton = nullptr;
    ToggleImageButton* VibrateButton = nullptr;
    platform::GameObject* PatternDesp = nullptr;

    // The game-sound setting, saved; off also stops the sounds that play.
    void OnClickSound(bool isOn);
    // Both vibration settings, saved.
    void OnClickVibrate(bool isOn);
    // Shows the pattern description panel when hidden, hides it when shown.
    void SwitchPatternDesp();

    void Start() override { OnStart(); }
    void OnEnable() override;
    void RemapReferences(const platform::CloneMap& map) override;
    std::string TypeName() const override;

protected:
    // The toggles get their click actions.
    virtual void OnStart();
    void ShowSettings();
};
