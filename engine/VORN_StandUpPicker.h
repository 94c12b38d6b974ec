#pragma once
// The leave dialog of a table: stand up (offered only to a seated user), switch room, back to the
// lobby; the close button and the back key cancel. While open it is the top of the back-key stack.

#include <string>

#include "engine/VORN_StandUpOption.h"
#include "foundation/ui/IBackKeyTarget.h"
#include "platform/runtime/ModalPicker.h"

namespace platform {
class Button;
}

class VORN_StandUpPicker
    : public platform::Cloneable<VORN_StandUpPicker, platform::ModalPicker<VORN_StandUpOption>>,
      public IBackKeyTarget {
public:
    platform::Button* StandUpButton = nullptr;
    platform::Button* SwitchRoomButton = nullptr;
    platform::Button* BackToLobbyButton = nullptr;
    VORN_StandUpOption pickerValue;

    void OnStandUp();
    void OnSwitchRoom();
    void OnBackToLobby();
    // The "Button" sound, then the choice of pickerValue.
    void OnSave();
    // The "ClosePop" sound, then the cancel.
    void OnClose();
    void OnBackKey() override { OnClose(); }

    void RemapReferences(const platform::CloneMap& map) override;
    std::string TypeName() const override { return "VORN_StandUpPicker"; }

protected:
    void BeforeOpen(const VORN_StandUpOption& value) override;
    void BeforeClose() override;
};
