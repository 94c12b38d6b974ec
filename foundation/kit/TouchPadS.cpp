/*
 * Follows one pointer through press, move and release by polling the input. Update runs at most
 * one of its four stages in a frame, chosen from m_isTouched, m_isActive and m_pointerID, which
 * carry the press from one frame to the next. Only the pad recorded in Awake polls, and OnDestroy
 * gives up that record.
 */
#include "foundation/kit/TouchPadS.h"

#include "foundation/kit/KitSingleton.h"
#include "platform/runtime/GameObject.h"
#include "platform/runtime/Player.h"

namespace Kesh {

using platform::TouchPhase;
using platform::Vector2;

TouchPadS* TouchPadS::Instance() {
    return RecordedInstance<TouchPadS>();
}

void TouchPadS::Awake() {
    if (!RecordFirstInstance(this)) return;
    m_isActive = true;
}

void TouchPadS::OnDestroy() {
    player().Registry().ClearInstance<TouchPadS>(this);
}

void TouchPadS::Update() {
    if (Instance() != this) return;
    platform::Input& in = player().Input();
    const bool hasTouch = in.touchCount() > 0;
    const platform::Touch* touch = hasTouch ? &in.GetTouch(0) : nullptr;

    // 1. Press.
    if (!m_isTouched && (hasTouch || in.GetMouseButtonDown(0))) {
        // Set before the checks below, so a press that meets an inactive pad, or a finger first
        // seen after its Began phase, is used up and cannot begin later without a release.
        m_isTouched = true;
        if (!m_isActive) return;  // the press is swallowed
        if (touch && touch->phase != TouchPhase::Began) return;
        BeginPress(touch ? touch->fingerId : kMousePointer, touch ? touch->position : in.mousePosition(),
                   onlyTopCollider);
        ScreenPointerDownEvent.Invoke(&m_tpea);
        m_dragBeginSended = false;
        return;
    }

    // 2. Move.
    const bool mouseHeld = m_pointerID == kMousePointer && in.GetMouseButton(0);
    // A finger must report movement and carry the followed id, while a held mouse button counts as
    // a move in each frame, even when the mouse rests.
    const bool fingerMoved = touch && touch->phase == TouchPhase::Moved && touch->fingerId == m_pointerID;
    if (m_isActive && m_isTouched && (mouseHeld || fingerMoved)) {
        MoveTo(touch && !mouseHeld ? touch->position : in.mousePosition(), onlyTopCollider);
        // DragBegin goes out once per press, at its first move step and ahead of the drag
        // messages; the press stage resets the flag.
        if (!m_dragBeginSended) {
            Send(m_hitList, &TouchPadMessageTarget::DragBegin);
            m_dragBeginSended = true;
        }
        SendDragMessages();
        ScreenDragEvent.Invoke(&m_tpea);
        return;
    }

    // 3. Release.
    if (m_isTouched) {
        const bool mouseUp = in.GetMouseButtonUp(0);
        const bool fingerUp =
            touch && (touch->phase == TouchPhase::Ended || touch->phase == TouchPhase::Canceled);
        if (mouseUp || fingerUp) {
            m_isTouched = false;
            // The mouse is looked at first when both end in one frame. The release of a pointer
            // other than the followed one still ends the touched state, but sends no release from
            // here.
            const bool followed = mouseUp ? m_pointerID == kMousePointer : touch->fingerId == m_pointerID;
            if (m_isActive && followed)
                ReleaseAt(mouseUp ? in.mousePosition() : touch->position, onlyTopCollider);
        }
        return;  // a press still held without movement stops here too
    }

    // 4. Clean-up of a press released while the pad was inactive.
    if (m_pointerID != -1) {
        ReleaseRemembered();
        m_pointerID = -1;
    }
}

}  // namespace Kesh
