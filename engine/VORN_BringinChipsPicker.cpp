#include "engine/VORN_BringinChipsPicker.h"

#include <algorithm>
#include <cmath>

#include "foundation/audio/VORN_SoundBase.h"
#include "foundation/core/GameUtils.h"
#include "foundation/ui/VORN_PopupManager.h"
#include "platform/runtime/Player.h"
#include "platform/runtime/Widgets.h"

void VORN_BringinChipsPicker::BeforeOpen(const VORN_BringInChips& value) {
    if (VORN_PopupManager* pm = VORN_PopupManager::Instance()) pm->PushBackTarget(this);
    pickerValue = value;
    m_remaining = std::max(0.0f, value.CountDownSeconds);
    if (RefillEachRoundToggle) RefillEachRoundToggle->SetIsOnWithoutNotify(value.AutoRefillEachRound);
    if (RefillOnZeroToggle) RefillOnZeroToggle->SetIsOnWithoutNotify(value.AutoRefillOnZero);
    SetAmount(value.CurrentAmount);
}

void VORN_BringinChipsPicker::BeforeClose() {
    if (VORN_PopupManager* pm = VORN_PopupManager::Instance()) pm->PopBackTarget(this);
}

int64_t VORN_BringinChipsPicker::Step() const {
    return std::max<int64_t>(1, (pickerValue.MaxAmount - pickerValue.MinAmount) / 10);
}

void VORN_BringinChipsPicker::SetAmount(int64_t amount) {
    // Whatever the buttons ask, the amount stays within the limits the dialog was opened with.
    const int64_t lo = std::min(pickerValue.MinAmount, pickerValue.MaxAmount);
    pickerValue.CurrentAmount = std::clamp(amount, lo, pickerValue.MaxAmount);
    ShowValues();
}

void VORN_BringinChipsPicker::ShowValues() {
    if (AmountText) AmountText->text = GameUtils::FormatGrouped(pickerValue.CurrentAmount);
    if (RangeText)
        RangeText->text = GameUtils::FormatGrouped(pickerValue.MinAmount) + " ~ " +
                          GameUtils::FormatGrouped(pickerValue.MaxAmount);
    if (CountDownText) CountDownText->text = std::to_string(static_cast<int>(std::ceil(m_remaining)));
}

void VORN_BringinChipsPicker::OnLess() {
    SetAmount(pickerValue.CurrentAmount - Step());
}

void VORN_BringinChipsPicker::OnMore() {
    SetAmount(pickerValue.CurrentAmount + Step());
}

void VORN_BringinChipsPicker::OnMin() {
    SetAmount(pickerValue.MinAmount);
}

void VORN_BringinChipsPicker::OnMax() {
    SetAmount(pickerValue.MaxAmount);
}

void VORN_BringinChipsPicker::OnSave() {
    VORN_SoundBase::PlayEffect(&VORN_SoundBase::Button);
    if (RefillEachRoundToggle) pickerValue.AutoRefillEachRound = RefillEachRoundToggle->isOn();
    if (RefillOnZeroToggle) pickerValue.AutoRefillOnZero = RefillOnZeroToggle->isOn();
    Confirm(pickerValue);
}

void VORN_BringinChipsPicker::OnClose() {
    VORN_SoundBase::PlayEffect(&VORN_SoundBase::ClosePop);
    Cancel();
}

void VORN_BringinChipsPicker::Update() {
    if (!IsOpen()) return;
    m_remaining -= player().UnscaledDeltaTime();
    if (m_remaining <= 0) {
        m_remaining = 0;
        Cancel();
        return;
    }
    ShowValues();
}

void VORN_BringinChipsPicker::RemapReferences(const platform::CloneMap& map) {
    map.RemapInPlace(AmountText);
    map.RemapInPlace(RangeText);
    map.RemapInPlace(CountDownText);
    map.RemapInPlace(RefillEachRoundToggle);
    map.RemapInPlace(RefillOnZeroToggle);
}
