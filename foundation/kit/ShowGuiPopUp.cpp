/*
 * Forwards a window template to the current window controller and returns null when there is none.
 */
#include "foundation/kit/ShowGuiPopUp.h"

#include "foundation/kit/SlotGuiController.h"

namespace Kesh {

PopUpsController* ShowGuiPopUp::ShowPopUp(const platform::GameObject* windowTemplate) {
    SlotGuiController* gui = SlotGuiController::Instance();
    return gui ? gui->ShowPopUp(windowTemplate) : nullptr;
}

}  // namespace Kesh
