/*
 * Runs the leave dialog as a modal picker. Opening copies the caller's value and shows just the
 * buttons it offers; a button then writes its option into that copy and passes it to OnSave, which
 * confirms it. BeforeOpen and BeforeClose push and pop the dialog on the back-key stack, so the
 * two must stay paired.
 */
#include "engine/VORN_StandUpPicker.h"

#include "foundation/audio/VORN_SoundBase.h"
#include "foundation/ui/VORN_PopupManager.h"
#include "platform/runtime/Widgets.h"

void VORN_StandUpPicker::BeforeOpen(const VORN_StandUpOption& value) {
    if (VORN_PopupManager* pm = VORN_PopupManager::Instance()) pm->PushBackTarget(this);
    pickerValue = value;
    // Clears an option the caller's value may still carry, so a choice from an earlier opening is
    // not taken for a new one.
    pickerValue.Option = STAND_UP_OPTION::NONE;
    if (StandUpButton) StandUpButton->gameObject()->SetActive(pickerValue.ShowStandUp);
    if (SwitchRoomButton) SwitchRoomButton->gameObject()->SetActive(pickerValue.ShowSwitchRoom);
    if (BackToLobbyButton) BackToLobbyButton->gameObject()->SetActive(pickerValue.ShowBackToLobby);
}

void VORN_StandUpPicker::BeforeClose() {
    if (VORN_PopupManager* pm = VORN_PopupManager::Instance()) pm->PopBackTarget(this);
}

void VORN_StandUpPicker::OnStandUp() {
    pickerValue.Option = STAND_UP_OPTION::STAND_UP;
    OnSave();
}

void VORN_StandUpPicker::OnSwitchRoom() {
    pickerValue.Option = STAND_UP_OPTION::SWITCH_ROOM;
    OnSave();
}

void VORN_StandUpPicker::OnBackToLobby() {
    pickerValue.Option = STAND_UP_OPTION::BACK_TO_LOBBY;
    OnSave();
}

void VORN_StandUpPicker::OnSave() {
    VORN_SoundBase::PlayEffect(&VORN_SoundBase::Button);
    Confirm(pickerValue);
}

void VORN_StandUpPicker::OnClose() {
    VORN_SoundBase::PlayEffect(&VORN_SoundBase::ClosePop);
    Cancel();
}

void VORN_StandUpPicker::RemapReferences(const platform::CloneMap& map) {
    map.RemapInPlace(StandUpButton);
    map.RemapInPlace(SwitchRoomButton);
    map.RemapInPlace(BackToLobbyButton);
}
