/*
 * Connects the sound and vibration toggles to the saved configuration and flips the pattern panel.
 * OnStart installs the click handlers, while each OnEnable copies the current settings into the
 * toggles; a click goes the other way, into the configuration, and saves it. Without a
 * configuration controller, both directions do nothing.
 */
#include "engine/BattleGameUI.h"

#include "foundation/audio/VORN_SoundBase.h"
#include "foundation/core/VORN_ConfigController.h"
#include "foundation/widgets/ToggleImageButton.h"
#include "platform/runtime/GameObject.h"

std::string BattleGameUI::TypeName() const {
    return "BattleGameUI";
}

void BattleGameUI::OnStart() {
    // The handlers hold a weak reference, so a click that arrives after this screen is destroyed
    // finds null and does nothing.
    platform::Weak<BattleGameUI> self(this);
    if (SoundButton)
        SoundButton->ClickAction = [self](bool isOn) {
            if (BattleGameUI* ui = self.get()) ui->OnClickSound(isOn);
        };
    if (VibrateButton)
        VibrateButton->ClickAction = [self](bool isOn) {
            if (BattleGameUI* ui = self.get()) ui->OnClickVibrate(isOn);
        };
}

void BattleGameUI::OnEnable() {
    ShowSettings();
}

void BattleGameUI::ShowSettings() {
    VORN_ConfigController* config = VORN_ConfigController::Instance();
    if (!config) return;
    if (SoundButton) SoundButton->SetIsOn(config->PlayGameSound);
    // One toggle stands for two settings and shows on when either is set; the next click writes
    // the same value to both.
    if (VibrateButton) VibrateButton->SetIsOn(config->VibrateMyTurn || config->VibrateLastSeconds);
}

void BattleGameUI::OnClickSound(bool isOn) {
    VORN_ConfigController* config = VORN_ConfigController::Instance();
    if (!config) return;
    config->PlayGameSound = isOn;
    config->SaveConfig();
    if (!isOn)
        if (VORN_SoundBase* sound = VORN_SoundBase::Instance()) sound->StopSound();
}

void BattleGameUI::OnClickVibrate(bool isOn) {
    VORN_ConfigController* config = VORN_ConfigController::Instance();
    if (!config) return;
    config->VibrateMyTurn = isOn;
    config->VibrateLastSeconds = isOn;
    config->SaveConfig();
}

void BattleGameUI::SwitchPatternDesp() {
    if (PatternDesp) PatternDesp->SetActive(!PatternDesp->activeSelf());
}

void BattleGameUI::RemapReferences(const platform::CloneMap& map) {
    map.RemapInPlace(SoundButton);
    map.RemapInPlace(VibrateButton);
    map.RemapInPlace(PatternDesp);
}
