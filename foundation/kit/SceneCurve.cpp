#include "foundation/kit/SceneCurve.h"

#include "platform/runtime/GameObject.h"
#include "platform/runtime/Log.h"
#include "platform/runtime/Player.h"
#include "platform/runtime/Widgets.h"

namespace Kesh {

using platform::Vector3;

void SceneCurve::Awake() {
    if (!created) SetInitial();
}

void SceneCurve::SetInitial() {
    // Every object here has a rectangle; a UI one is an object below a canvas.
    if (GetComponentInParent<platform::Canvas>()) {
        const float h = transform().size().y;
        curve = CRCurve({{0, -h / 2, 0}, {0, -h / 6, 0}, {0, h / 6, 0}, {0, h / 2, 0}});
    } else {
        curve = CRCurve({{-1, 0, 0}, {0, -1, 0}, {1, 0, 0}});
    }
    ChangeCurveEvent.Invoke();
    created = true;
    player().Log().Log(std::string("created ") + (created ? "True" : "False"));
}

}  // namespace Kesh
