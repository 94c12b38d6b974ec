/*
 * Carries one choice from opening to Confirm in pickerValue, and pairs the back-target push made
 * on opening with a pop on closing, so the dialog leaves the back-key stack whichever way it ends.
 */
#include "rooms/VORN_GameListPicker.h"

#include "foundation/audio/VORN_SoundBase.h"
#include "foundation/ui/VORN_PopupManager.h"

void VORN_GameListPicker::BeforeOpen(const VORN_GameListItem& defaultValue) {
    if (VORN_PopupManager* pm = VORN_PopupManager::Instance()) pm->PushBackTarget(this);
    pickerValue = defaultValue;
    // Cleared so that an index OnSelectGame ignores confirms NONE, not the default value's kind.
    pickerValue.LobbyType = GameletType::NONE;
}

void VORN_GameListPicker::BeforeClose() {
    if (VORN_PopupManager* pm = VORN_PopupManager::Instance()) pm->PopBackTarget(this);
}

void VORN_GameListPicker::OnSelectGame(int index) {
    if (index >= 0 && static_cast<size_t>(index) < Games.size())
        pickerValue.LobbyType = Games[static_cast<size_t>(index)];
    OnSave();
}

void VORN_GameListPicker::OnSave() {
    VORN_SoundBase::PlayEffect(&VORN_SoundBase::Button);
    Confirm(pickerValue);
}

void VORN_GameListPicker::OnClose() {
    VORN_SoundBase::PlayEffect(&VORN_SoundBase::ClosePop);
    Cancel();
}

void VORN_GameListPicker::OnBackKey() {
    OnClose();
}
