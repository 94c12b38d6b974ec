/*
 * Runs the delete confirmation as a modal picker: opening registers it for the back key and
 * closing removes it again. The buttons end in either Confirm with the edited value or Cancel.
 */
#include "account/VORN_DeleteAccountPicker.h"

#include "foundation/audio/VORN_SoundBase.h"
#include "foundation/ui/VORN_PopupManager.h"

void VORN_DeleteAccountPicker::BeforeOpen(const VORN_DeleteAccountOption& defaultValue) {
    if (VORN_PopupManager* pm = VORN_PopupManager::Instance()) pm->PushBackTarget(this);
    pickerValue = defaultValue;
    // Whatever option the opener passed in, the value starts as cancel, so only OnDeleteAccount
    // turns it into an OK.
    pickerValue.Option = DELETE_ACCOUNT_OPTION::DELETE_ACCOUNT_CANCEL;
}

void VORN_DeleteAccountPicker::BeforeClose() {
    if (VORN_PopupManager* pm = VORN_PopupManager::Instance()) pm->PopBackTarget(this);
}

void VORN_DeleteAccountPicker::OnDeleteAccount() {
    pickerValue.Option = DELETE_ACCOUNT_OPTION::DELETE_ACCOUNT_OK;
    OnSave();
}

void VORN_DeleteAccountPicker::OnSave() {
    VORN_SoundBase::PlayEffect(&VORN_SoundBase::Button);
    Confirm(pickerValue);
}

void VORN_DeleteAccountPicker::OnClose() {
    VORN_SoundBase::PlayEffect(&VORN_SoundBase::ClosePop);
    Cancel();
}

void VORN_DeleteAccountPicker::OnBackKey() {
    OnClose();
}
