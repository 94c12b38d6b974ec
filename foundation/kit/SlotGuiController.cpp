/*
 * Records the first controller as the scene's instance, which alone sets the frame rate, and gives
 * the record up on destruction.
 */
#include "foundation/kit/SlotGuiController.h"

#include "foundation/kit/KitSingleton.h"
#include "platform/runtime/Player.h"

namespace Kesh {

SlotGuiController* SlotGuiController::Instance() {
    return RecordedInstance<SlotGuiController>();
}

void SlotGuiController::Awake() {
    // A duplicate stops here and leaves the frame rate untouched.
    if (!RecordFirstInstance(this)) return;
    player().SetTargetFrameRate(kTargetFrameRate);
}

void SlotGuiController::Start() {
    GuiController::Start();
}

void SlotGuiController::OnDestroy() {
    player().Registry().ClearInstance<SlotGuiController>(this);
}

}  // namespace Kesh
