/*
 * Turns UI pointer events into the press, move and release steps of TouchPadBase and raises the
 * screen events after them. A press stores its pointer id, and events from other pointers are
 * ignored until that press ends. Pointer up and pointer exit both end it through Release, but only
 * pointer up raises the screen event.
 */
#include "foundation/kit/TouchPad.h"

#include "foundation/kit/KitSingleton.h"
#include "platform/runtime/GameObject.h"
#include "platform/runtime/Player.h"

namespace Kesh {

using platform::PointerEventData;

TouchPad* TouchPad::Instance() {
    return RecordedInstance<TouchPad>();
}

void TouchPad::Awake() {
    if (!RecordFirstInstance(this)) return;
    m_isActive = true;
}

void TouchPad::OnDestroy() {
    player().Registry().ClearInstance<TouchPad>(this);
}

bool TouchPad::Follows(const PointerEventData& e) const {
    return m_isActive && m_isTouched && e.pointerId == m_pointerID;
}

void TouchPad::OnPointerDown(PointerEventData& e) {
    if (!m_isActive || m_isTouched) return;  // one pointer at a time
    m_isTouched = true;
    BeginPress(e.pointerId, e.position, false);
    ScreenPointerDownEvent.Invoke(&m_tpea);
}

void TouchPad::OnBeginDrag(PointerEventData& e) {
    if (!Follows(e)) return;
    Send(m_hitList, &TouchPadMessageTarget::DragBegin);
    ScreenDragEvent.Invoke(&m_tpea);
}

void TouchPad::OnDrag(PointerEventData& e) {
    if (!Follows(e)) return;
    // MoveTo must come first, since it fills the new hit list that SendDragMessages compares with
    // the previous one.
    MoveTo(e.position, false);
    SendDragMessages();
    ScreenDragEvent.Invoke(&m_tpea);
}

void TouchPad::Release(PointerEventData& e, bool raiseScreenEvent) {
    // After an exit has ended the press, the pointer up that follows stops here, so no target gets
    // a second release.
    if (!m_isTouched || e.pointerId != m_pointerID) return;
    m_isTouched = false;
    if (!m_isActive) {
        // Made inactive during the press: no release messages, but the press ends, or the pad
        // would refuse every later press.
        ReleaseRemembered();
        m_pointerID = -1;
        return;
    }
    ReleaseAt(e.position, false);
    // Cleared after ReleaseAt, so targets can still read the pointer id while they handle the
    // release.
    m_pointerID = -1;
    if (raiseScreenEvent) ScreenPointerUpEvent.Invoke(&m_tpea);
}

void TouchPad::OnPointerUp(PointerEventData& e) {
    Release(e, true);
}

void TouchPad::OnPointerExit(PointerEventData& e) {
    Release(e, false);
}

}  // namespace Kesh
