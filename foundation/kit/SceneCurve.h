#pragma once
// A curve placed in the scene: a Catmull-Rom path through handle points. When its object loads and
// no curve was made yet, it makes the default handles (a vertical line through the object's UI
// rectangle, or left, down and right unit points for an object outside a canvas) and tells its
// listeners.

#include <string>

#include "foundation/kit/CRCurve.h"
#include "platform/runtime/Component.h"
#include "platform/runtime/Widgets.h"

namespace Kesh {

class SceneCurve : public platform::Cloneable<SceneCurve> {
public:
    CRCurve curve;
    bool created = false;
    platform::Event<> ChangeCurveEvent;

    // The default handles, the curve through them, ChangeCurveEvent; then created is set.
    void SetInitial();

    void Awake() override;
    void RemapReferences(const platform::CloneMap& map) override { ChangeCurveEvent.RemapReferences(map); }
    std::string TypeName() const override { return "Kesh::SceneCurve"; }
};

}  // namespace Kesh
