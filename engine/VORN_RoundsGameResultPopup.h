#pragma once
// The tournament's result popup: one row per rank position; rows beyond the ranked players are
// hidden. Confirming and closing both end it (the opener leaves the room then). While open it is
// the top of the back-key stack.

#include <string>
#include <vector>

#include "engine/VORN_RoundsGameResult.h"
#include "foundation/ui/IBackKeyTarget.h"
#include "platform/runtime/ModalPicker.h"

class VORN_GameResultRow;

class VORN_RoundsGameResultPopup
    : public platform::Cloneable<VORN_RoundsGameResultPopup, platform::ModalPicker<VORN_RoundsGameResult>>,
      public IBackKeyTarget {
public:
    VORN_RoundsGameResult pickerValue;
    std::vector<VORN_GameResultRow*> Rows;

    void ShowRows();
    // The "BuyProduct" sound, then the choice of pickerValue.
    void OnSave();
    // The "ClosePop" sound, then the cancel.
    void OnClose();
    void OnBackKey() override { OnClose(); }

    void RemapReferences(const platform::CloneMap& map) override;
    std::string TypeName() const override { return "VORN_RoundsGameResultPopup"; }

protected:
    void BeforeOpen(const VORN_RoundsGameResult& value) override;
    void BeforeClose() override;
};
