#pragma once
// The game-kind picker: a modal dialog with one button per game kind (Games, in button order).
// A game button chooses that kind and confirms; the close button and the back key cancel. While
// open it is the top of the back-key stack.

#include <string>
#include <vector>

#include "foundation/shell/GameletType.h"
#include "foundation/ui/IBackKeyTarget.h"
#include "platform/runtime/ModalPicker.h"
#include "rooms/VORN_GameListItem.h"

class VORN_GameListPicker
    : public platform::Cloneable<VORN_GameListPicker, platform::ModalPicker<VORN_GameListItem>>,
      public IBackKeyTarget {
public:
    std::vector<GameletType> Games;
    VORN_GameListItem pickerValue;

    // A game button: the kind at `index` of Games (NONE for an index outside it), then OnSave.
    void OnSelectGame(int index);
    // The "Button" sound, then the choice of pickerValue.
    void OnSave();
    // The "ClosePop" sound, then the cancel.
    void OnClose();
    void OnBackKey() override;

    std::string TypeName() const override { return "VORN_GameListPicker"; }

protected:
    void BeforeOpen(const VORN_GameListItem& defaultValue) override;
    void BeforeClose() override;
};
