#pragma once
// What the two touch pads share: the followed pointer, the record of its press and the colliders
// hit at the previous and the latest step, and the messages of a press, a move and a release.
// TouchPadS drives these steps by polling the input each frame, TouchPad from UI pointer events.

#include <vector>

#include "foundation/kit/TouchPadMessageTarget.h"
#include "platform/runtime/Math.h"
#include "platform/runtime/Object.h"

namespace Kesh {

class TouchPadBase {
public:
    platform::Vector2 ScreenTouchPos() const { return m_screenTouchPos; }
    platform::Vector2 ScreenDragDirection() const { return m_screenTouchPos - m_oldPosition; }
    // The screen position at depth 0 through the main camera.
    platform::Vector3 GetWorldTouchPos() const;
    platform::Vector3 WorldTouchPos() const { return GetWorldTouchPos(); }
    bool IsTouched() const { return m_isTouched; }
    bool IsActive() const { return m_isActive; }
    void SetTouchActivity(bool activity) { m_isActive = activity; }
    int pointerID() const { return m_pointerID; }
    const TouchPadEventArgs& tpea() const { return m_tpea; }

protected:
    using Hits = std::vector<platform::Weak<Collider2D>>;
    using Message = void (TouchPadMessageTarget::*)(TouchPadEventArgs*);

    // A new record for a press at pos: PointerDown to each hit in order; the first target found
    // becomes the record's firstSelected.
    void BeginPress(int pointerId, platform::Vector2 pos, bool onlyTopCollider);
    // Fills the record for a move to pos; newHitList = its hits.
    void MoveTo(platform::Vector2 pos, bool onlyTopCollider);
    // DragExit to each previous hit no longer under the pointer, else Drag; DragEnter to each new
    // hit; then the new hits become the previous ones.
    void SendDragMessages();
    // Fills the record at the release point, PointerUp to the previous hits, PointerUp and DragDrop
    // to the hits under the point; both lists emptied.
    void ReleaseAt(platform::Vector2 pos, bool onlyTopCollider);
    // PointerUp to every collider left in both lists (a press that ended while the pad was
    // inactive); both lists emptied.
    void ReleaseRemembered();
    // The message to every collider of the list that still exists.
    void Send(const Hits& list, Message message);

    platform::Vector2 m_screenTouchPos, m_oldPosition;
    bool m_isTouched = false;
    bool m_isActive = false;
    int m_pointerID = -1;
    TouchPadEventArgs m_tpea;
    Hits m_hitList, m_newHitList;
};

}  // namespace Kesh
