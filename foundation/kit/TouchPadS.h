#pragma once
// The polling touch pad: each frame it follows one pointer (the first finger, or the mouse) from
// press to release and sends pointer and drag messages to the targets on the colliders it hits.
// One pad per Player: a later one destroys its own object.

#include <string>
#include <vector>

#include "foundation/kit/TouchPadMessageTarget.h"
#include "platform/runtime/Component.h"

namespace Kesh {

class TouchPadS : public platform::Cloneable<TouchPadS> {
public:
    static constexpr int kMousePointer = 10;

    platform::Event<TouchPadEventArgs*> ScreenDragEvent;
    platform::Event<TouchPadEventArgs*> ScreenPointerDownEvent;
    platform::Event<TouchPadEventArgs*> ScreenPointerUpEvent;  // never raised by this pad
    bool dlog = false;
    bool onlyTopCollider = true;

    static TouchPadS* Instance();

    platform::Vector2 ScreenTouchPos() const { return m_screenTouchPos; }
    platform::Vector2 ScreenDragDirection() const { return m_screenTouchPos - m_oldPosition; }
    platform::Vector3 WorldTouchPos() const { return GetWorldTouchPos(); }
    platform::Vector3 GetWorldTouchPos() const;
    bool IsTouched() const { return m_isTouched; }
    bool IsActive() const { return m_isActive; }
    void SetTouchActivity(bool activity) { m_isActive = activity; }
    int pointerID() const { return m_pointerID; }
    const TouchPadEventArgs& tpea() const { return m_tpea; }

    void Awake() override;
    void Update() override;
    void OnDestroy() override;
    std::string TypeName() const override { return "Kesh::TouchPadS"; }

private:
    void Send(std::vector<platform::Weak<Collider2D>>& list,
              void (TouchPadMessageTarget::*message)(TouchPadEventArgs*));

    platform::Vector2 m_screenTouchPos, m_oldPosition;
    bool m_isTouched = false;
    bool m_isActive = false;
    bool m_dragBeginSended = false;
    int m_pointerID = -1;
    TouchPadEventArgs m_tpea;
    std::vector<platform::Weak<Collider2D>> m_hitList, m_newHitList;
};

}  // namespace Kesh
