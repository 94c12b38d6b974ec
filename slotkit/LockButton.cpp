#include "slotkit/LockButton.h"

#include "platform/runtime/Widgets.h"
#include "slotkit/SlotPlayer.h"

namespace Kesh {

void LockButton::Start() {
    platform::Button* button = GetComponent<platform::Button>();
    if (!button) return;
    // Without a wallet the player counts as level 0.
    SlotPlayer* wallet = SlotPlayer::Instance();
    button->interactable = (wallet ? wallet->Level() : 0) >= level;
}

}  // namespace Kesh
