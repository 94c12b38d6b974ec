#pragma once
// The event-driven touch pad: it sits on a UI object and turns the UI pointer events it receives
// into pointer and drag messages for the targets on the colliders under the pointer. It follows the
// pointer of the press. One pad per Player: a later one destroys its own object.
//
// A press that ends while the pad is inactive gets no release at the pointer (no DragDrop, no
// screen event); its remembered hits get PointerUp so that none stays pressed, and the pad takes
// the next press.

#include <string>

#include "foundation/kit/TouchPadBase.h"
#include "platform/runtime/Component.h"
#include "platform/runtime/Input.h"

namespace Kesh {

class TouchPad : public platform::Cloneable<TouchPad>,
                 public TouchPadBase,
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
};

}  // namespace Kesh
