#include "foundation/kit/SlotGuiController.h"

#include "platform/runtime/Player.h"

namespace Kesh {

SlotGuiController* SlotGuiController::Instance() {
    platform::Player* p = platform::Player::Current();
    return p ? p->Registry().Recorded<SlotGuiController>() : nullptr;
}

void SlotGuiController::Awake() {
    auto& reg = player().Registry();
    if (SlotGuiController* first = reg.Recorded<SlotGuiController>(); first && first != this) {
        player().Destroy(gameObject());
        return;
    }
    reg.SetInstance<SlotGuiController>(this);
    player().SetTargetFrameRate(kTargetFrameRate);
}

void SlotGuiController::Start() {
    GuiController::Start();
}

void SlotGuiController::OnDestroy() {
    player().Registry().ClearInstance<SlotGuiController>(this);
}

}  // namespace Kesh
