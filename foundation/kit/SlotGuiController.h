#pragma once
// The one kit window controller of a scene. The first one records itself and sets the target frame
// rate to 35; a later one destroys its own object.

#include "foundation/kit/GuiController.h"

namespace Kesh {

class SlotGuiController : public platform::Cloneable<SlotGuiController, GuiController> {
public:
    static constexpr int kTargetFrameRate = 35;

    static SlotGuiController* Instance();

    void Awake() override;
    void Start() override;
    void OnDestroy() override;
    std::string TypeName() const override { return "Kesh::SlotGuiController"; }
};

}  // namespace Kesh
