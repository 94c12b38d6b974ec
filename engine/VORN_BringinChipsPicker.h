#pragma once
// The bring-in dialog: how many chips the user brings to the table, within the limits its value
// carries, and whether the seat refills itself. The amount moves in tenths of the range (or to
// either limit); the dialog cancels itself when its count-down runs out. The close button and the
// back key cancel. While open it is the top of the back-key stack.
//
// The dialog's values live in its graph (assets/flows/BringInChips.flow.json) as the graph's
// float and bool variables; "GetInitValues" shows them, "SaveValue" takes them back. The amounts
// themselves stay 64-bit here: a float cannot hold every chip amount, so what comes back from the
// graph is taken only when the graph changed it, and then clamped to the limits.

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/core/VORN_BringInChips.h"
#include "foundation/ui/IBackKeyTarget.h"
#include "platform/runtime/ModalPicker.h"

namespace platform {
class Text;
class Toggle;
namespace flow {
class FlowGraph;
}
}  // namespace platform

class VORN_BringinChipsPicker
    : public platform::Cloneable<VORN_BringinChipsPicker, platform::ModalPicker<VORN_BringInChips>>,
      public IBackKeyTarget {
public:
    static constexpr const char* kFlowName = "BringInChips";
    static constexpr const char* VAR_COUNT_DOWN_SECONDS = "countDownSeconds";
    static constexpr const char* VAR_OWN_AMOUNT = "ownAmount";
    static constexpr const char* VAR_CURRENT_AMOUNT = "currentAmount";
    static constexpr const char* VAR_MIN_AMOUNT = "minAmount";
    static constexpr const char* VAR_MAX_AMOUNT = "maxAmount";
    static constexpr const char* VAR_AUTOREFILL_EACHROUND = "autoRefillEachRound";
    static constexpr const char* VAR_AUTOREFILL_ONZERO = "autoRefillOnZero";
    static constexpr const char* EVENT_GET_INIT_VALUES = "GetInitValues";
    static constexpr const char* EVENT_SAVE_VALUE = "SaveValue";
    static constexpr const char* EVENT_TIME_OUT = "TimeOut";

    platform::Text* AmountText = nullptr;
    platform::Text* RangeText = nullptr;
    platform::Text* CountDownText = nullptr;
    platform::Toggle* RefillEachRoundToggle = nullptr;
    platform::Toggle* RefillOnZeroToggle = nullptr;
    VORN_BringInChips pickerValue;
    std::shared_ptr<platform::flow::FlowGraph> fsm;

    VORN_BringinChipsPicker();
    VORN_BringinChipsPicker(const VORN_BringinChipsPicker& o);
    ~VORN_BringinChipsPicker() override;

    // The amount one tenth of the range lower or higher (at least one chip), kept within the limits.
    void OnLess();
    void OnMore();
    void OnMin();
    void OnMax();
    // The "Button" sound; the graph saves, its values are read back and pickerValue is chosen.
    void OnSave();
    // The "ClosePop" sound, then the cancel.
    void OnClose();
    void OnBackKey() override { OnClose(); }

    // Seconds left before the dialog cancels itself.
    float RemainingSeconds() const { return m_remaining; }

    // A float from the graph as a chip amount: truncated, and clamped to lo..hi (also for values
    // no 64-bit amount holds, and for NaN, which gives lo).
    static int64_t AmountFromFloat(float value, int64_t lo, int64_t hi);

    void Awake() override;
    void Update() override;
    void OnDestroy() override;
    void RemapReferences(const platform::CloneMap& map) override;
    std::string TypeName() const override { return "VORN_BringinChipsPicker"; }

protected:
    void BeforeOpen(const VORN_BringInChips& value) override;
    void BeforeClose() override;

private:
    void SetAmount(int64_t amount);
    void ShowValues();
    void WriteVariables();
    void ReadVariables();
    int64_t Step() const;
    float m_remaining = 0;
};
