#pragma once
// The event-driven touch pad: it sits on a UI object and turns the UI pointer events it receives
// into pointer and drag messages for the targets on the colliders under the pointer. It follows the
// pointer of the press. One pad per Player: a later one destroys its own object.

#include <string>
#include <vector>

#include "foundation/kit/TouchPadMessageTarget.h"
#include "platform/runtime/Component.h"
#include "platform/runtime/Input.h"

namespace Kesh {

class TouchPad : public platform::Cloneable<TouchPad>,
                 public platform::IPointerDownHandler,
                 public platform::IPointerUpHandler,
                 public platform::IPointerExitHandler,
                 public platform::IBeginDragHandler,
                 public platform::IDragHandler,
                 public platform::IDropHandler {
public:
    platform::Event<TouchPadEventArgs*> ScreenDragEvent;
    platform::Event<TouchPadEventArgs*> ScreenPointerDownEvent;
    platform::Event<TouchPadEventArgs*> ScreenPointerUpEvent;
    bool dlog = false;

    static TouchPad* Instance();

    platform::Vector2 ScreenTouchPos() const { return m_screenTouchPos; }
    platform::Vector2 ScreenDragDirection() const { return m_screenTouchPos - m_oldPosition; }
    platform::Vector3 GetWorldTouchPos() const;
    platform::Vector3 WorldTouchPos() const { return GetWorldTouchPos(); }
    bool IsTouched() const { return m_isTouched; }
    bool IsActive() const { return m_isActive; }
    void SetTouchActivity(bool activity) { m_isActive = activity; }
    int pointerID() const { return m_pointerID; }

    void OnPointerDown(platform::PointerEventData& e) override;
    void OnBeginDrag(platform::PointerEventData& e) override;
    void OnDrag(platform::PointerEventData& e) override;
    void OnPointerUp(platform::PointerEventData& e) override;
    void OnPointerExit(platform::PointerEventData& e) override;
    void OnDrop(platform::PointerEventData& e) override { (void)e; }

    void Awake() override;
    void OnDestroy() override;
    std::string TypeName() const override { return "Kesh::TouchPad"; }

private:
    bool Follows(const platform::PointerEventData& e) const;
    void Release(platform::PointerEventData& e, bool raiseScreenEvent);
    void Send(const std::vector<platform::Weak<Collider2D>>& list,
              void (TouchPadMessageTarget::*message)(TouchPadEventArgs*));

    platform::Vector2 m_screenTouchPos, m_oldPosition;
    bool m_isTouched = false;
    bool m_isActive = false;
    int m_pointerID = -1;
    TouchPadEventArgs m_tpea;
    std::vector<platform::Weak<Collider2D>> m_hitList, m_newHitList;
};

}  // namespace Kesh
