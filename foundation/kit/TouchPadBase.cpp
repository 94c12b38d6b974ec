/*
 * Keeps the state of one press and sends its messages to the colliders under the pointer.
 * BeginPress fills the first hit list, each move compares the new hits with the previous ones, and
 * a release empties both lists. Messages go out over copies of the lists, because a target may
 * change them while handling one.
 */
#include "foundation/kit/TouchPadBase.h"

#include <algorithm>

#include "foundation/kit/Collider2D.h"

namespace Kesh {

using platform::Vector2;

namespace {
// A destroyed collider never matches, even against another dead reference.
bool Contains(const std::vector<platform::Weak<Collider2D>>& list, const platform::Weak<Collider2D>& c) {
    return std::any_of(list.begin(), list.end(), [&](auto& x) { return x.get() && x == c; });
}
}  // namespace

// Without a main camera the screen position itself is returned, at depth 0.
platform::Vector3 TouchPadBase::GetWorldTouchPos() const {
    Camera* cam = Camera::main();
    return cam ? cam->ScreenToWorldPoint(m_screenTouchPos, 0)
               : platform::Vector3(m_screenTouchPos.x, m_screenTouchPos.y, 0);
}

void TouchPadBase::Send(const Hits& list, Message message) {
    const Hits copy = list;  // a target may touch the pad's lists
    for (auto& c : copy) SendToTargets(c.get(), message, &m_tpea);
}

void TouchPadBase::BeginPress(int pointerId, Vector2 pos, bool onlyTopCollider) {
    m_pointerID = pointerId;
    m_tpea = TouchPadEventArgs();
    m_screenTouchPos = m_oldPosition = pos;
    m_tpea.SetTouch(pos, {0, 0}, 0, onlyTopCollider);
    m_hitList = m_tpea.hits;
    for (auto& h : Hits(m_hitList)) {
        Collider2D* c = h.get();
        if (!c) continue;
        SendToTargets(c, &TouchPadMessageTarget::PointerDown, &m_tpea);
        // Stays empty until a hit with a target component is found, so hits without one are passed
        // over.
        if (!m_tpea.firstSelected) m_tpea.firstSelected = c->GetComponent<TouchPadMessageTarget>();
    }
}

void TouchPadBase::MoveTo(Vector2 pos, bool onlyTopCollider) {
    m_screenTouchPos = pos;
    // The difference is taken before m_oldPosition is overwritten: a move from x 100 to 130
    // reports 30.
    m_tpea.SetTouch(pos, pos - m_oldPosition, 1, onlyTopCollider);
    m_oldPosition = pos;
    m_newHitList = m_tpea.hits;
}

// With previous hits A and B and new hits B and C, A gets DragExit, B gets Drag and C gets
// DragEnter.
void TouchPadBase::SendDragMessages() {
    for (auto& c : Hits(m_hitList))
        SendToTargets(
            c.get(),
            Contains(m_newHitList, c) ? &TouchPadMessageTarget::Drag : &TouchPadMessageTarget::DragExit,
            &m_tpea);
    for (auto& c : Hits(m_newHitList))
        if (!Contains(m_hitList, c)) SendToTargets(c.get(), &TouchPadMessageTarget::DragEnter, &m_tpea);
    m_hitList = m_newHitList;
}

void TouchPadBase::ReleaseAt(Vector2 pos, bool onlyTopCollider) {
    m_screenTouchPos = pos;
    m_tpea.SetTouch(pos, pos - m_oldPosition, 3, onlyTopCollider);
    m_oldPosition = pos;
    Send(m_hitList, &TouchPadMessageTarget::PointerUp);
    for (auto& c : Hits(m_tpea.hits)) {
        SendToTargets(c.get(), &TouchPadMessageTarget::PointerUp, &m_tpea);
        SendToTargets(c.get(), &TouchPadMessageTarget::DragDrop, &m_tpea);
    }
    m_hitList.clear();
    m_newHitList.clear();
}

// Uses no pointer position, so it makes no new hit test and sends no DragDrop.
void TouchPadBase::ReleaseRemembered() {
    Send(m_hitList, &TouchPadMessageTarget::PointerUp);
    Send(m_newHitList, &TouchPadMessageTarget::PointerUp);
    m_hitList.clear();
    m_newHitList.clear();
}

}  // namespace Kesh
