/*
 * Looks up the slot controller once at start and hands the assigned camera to the canvas on its
 * object; without a camera, controller or canvas, `result` stays false and nothing is logged.
 */
#include "foundation/kit/CanvasSetCam.h"

#include "foundation/kit/Collider2D.h"
#include "foundation/kit/SlotGuiController.h"
#include "platform/runtime/Log.h"
#include "platform/runtime/Player.h"
#include "platform/runtime/Widgets.h"

namespace Kesh {

void CanvasSetCam::Start() {
    SlotGuiController* gui = SlotGuiController::Instance();
    if (!cam || !gui) return;
    auto* canvas = gui->GetComponent<platform::Canvas>();
    if (!canvas) return;
    canvas->worldCamera = platform::Weak<platform::Component>(cam);
    result = true;
    player().Log().Log("Camera set complete");
}

}  // namespace Kesh
