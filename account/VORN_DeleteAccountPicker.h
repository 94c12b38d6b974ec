#pragma once
// The confirmation shown before an account is deleted: the delete button answers
// DELETE_ACCOUNT_OK, the close button and the back key cancel (the opener hears
// DELETE_ACCOUNT_CANCEL). While open it is the top of the back-key stack.

#include <string>

#include "foundation/shell/VORN_DeleteAccountOption.h"
#include "foundation/ui/IBackKeyTarget.h"
#include "platform/runtime/ModalPicker.h"

class VORN_DeleteAccountPicker
    : public platform::Cloneable<VORN_DeleteAccountPicker, platform::ModalPicker<VORN_DeleteAccountOption>>,
      public IBackKeyTarget {
public:
    VORN_DeleteAccountOption pickerValue;  // the option being edited

    // The delete button: DELETE_ACCOUNT_OK, then OnSave.
    void OnDeleteAccount();
    // The "Button" sound, then the choice of pickerValue.
    void OnSave();
    // The close button: the "ClosePop" sound, then the cancel.
    void OnClose();
    void OnBackKey() override;

    std::string TypeName() const override { return "VORN_DeleteAccountPicker"; }

protected:
    void BeforeOpen(const VORN_DeleteAccountOption& defaultValue) override;
    void BeforeClose() override;
};
