#pragma once
// The bring-in dialog: how many chips the user brings to the table, within the limits its value
// carries, and whether the seat refills itself. The amount moves in tenths of the range (or to
// either limit); the dialog cancels itself when its count-down runs out. The close button and the
// back key cancel. While open it is the top of the back-key stack.

#include <cstdint>
#include <string>

#include "foundation/core/VORN_BringInChips.h"
#include "foundation/ui/IBackKeyTarget.h"
#include "platform/runtime/ModalPicker.h"

namespace platform {
class Text;
class Toggle;
}  // namespace platform

class VORN_BringinChipsPicker
    : public platform::Cloneable<VORN_BringinChipsPicker, platform::ModalPicker<VORN_BringInChips>>,
      public IBackKeyTarget {
public:
    platform::Text* AmountText = nullptr;
    platform::Text* RangeText = nullptr;
    platform::Text* CountDownText = nullptr;
    platform::Toggle* RefillEachRoundToggle = nullptr;
    platform::Toggle* RefillOnZeroToggle = nullptr;
    VORN_BringInChips pickerValue;

    // The amount one tenth of the range lower or higher (at least one chip), kept within the limits.
    void OnLess();
    void OnMore();
    void OnMin();
    void OnMax();
    // The "Button" sound; the refill toggles are read back and pickerValue is chosen.
    void OnSave();
    // The "ClosePop" sound, then the cancel.
    void OnClose();
    void OnBackKey() override { OnClose(); }

    // Seconds left before the dialog cancels itself.
    float RemainingSeconds() const { return m_remaining; }

    void Update() override;
    void RemapReferences(const platform::CloneMap& map) override;
    std::string TypeName() const override { return "VORN_BringinChipsPicker"; }

protected:
    void BeforeOpen(const VORN_BringInChips& value) override;
    void BeforeClose() override;

private:
    void SetAmount(int64_t amount);
    void ShowValues();
    int64_t Step() const;
    float m_remaining = 0;
};
