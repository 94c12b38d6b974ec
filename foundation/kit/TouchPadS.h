#pragma once
// The polling touch pad: each frame it follows one pointer (the first finger, or the mouse) from
// press to release and sends pointer and drag messages to the targets on the colliders it hits.
// One pad per Player: a later one destroys its own object.

#include <string>

#include "foundation/kit/TouchPadBase.h"
#include "platform/runtime/Component.h"

namespace Kesh {

class TouchPadS : public platform::Cloneable<TouchPadS>, public TouchPadBase {
public:
    static constexpr int kMousePointer = 10;

    platform::Event<TouchPadEventArgs*> ScreenDragEvent;
    platform::Event<TouchPadEventArgs*> ScreenPointerDownEvent;
    platform::Event<TouchPadEventArgs*> ScreenPointerUpEvent;  // never raised by this pad
    bool dlog = false;
    bool onlyTopCollider = true;

    static TouchPadS* Instance();

    void Awake() override;
    void Update() override;
    void OnDestroy() override;
    std::string TypeName() const override { return "Kesh::TouchPadS"; }

private:
    bool m_dragBeginSended = false;
};

}  // namespace Kesh
