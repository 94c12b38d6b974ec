/*
 * Shows a tournament ranking by giving each rank to the row at the same index, then confirms or
 * cancels. BeforeOpen puts the popup on the back-key stack and BeforeClose takes it off, so the
 * two must stay paired.
 */
#include "engine/VORN_RoundsGameResultPopup.h"

#include "engine/VORN_GameResultRow.h"
#include "foundation/audio/VORN_SoundBase.h"
#include "foundation/ui/VORN_PopupManager.h"

void VORN_RoundsGameResultPopup::BeforeOpen(const VORN_RoundsGameResult& value) {
    if (VORN_PopupManager* pm = VORN_PopupManager::Instance()) pm->PushBackTarget(this);
    pickerValue = value;
    ShowRows();
}

void VORN_RoundsGameResultPopup::BeforeClose() {
    if (VORN_PopupManager* pm = VORN_PopupManager::Instance()) pm->PopBackTarget(this);
}

void VORN_RoundsGameResultPopup::ShowRows() {
    const auto& ranked = pickerValue.RankPlayers;
    // With five rows and three players, the last two rows get null and hide; players beyond the
    // last row are not shown.
    for (size_t i = 0; i < Rows.size(); ++i) {
        if (!Rows[i]) continue;
        Rows[i]->ShowRow(i < ranked.size() ? ranked[i] : nullptr);
    }
}

void VORN_RoundsGameResultPopup::OnSave() {
    VORN_SoundBase::PlayEffect(&VORN_SoundBase::BuyProduct);
    Confirm(pickerValue);
}

void VORN_RoundsGameResultPopup::OnClose() {
    VORN_SoundBase::PlayEffect(&VORN_SoundBase::ClosePop);
    Cancel();
}

void VORN_RoundsGameResultPopup::RemapReferences(const platform::CloneMap& map) {
    for (VORN_GameResultRow*& r : Rows) map.RemapInPlace(r);
}
