#include "foundation/kit/TouchPad.h"

#include <algorithm>

#include "platform/runtime/GameObject.h"
#include "platform/runtime/Player.h"

namespace Kesh {

using platform::PointerEventData;
using platform::Vector2;

namespace {
bool Contains(const std::vector<platform::Weak<Collider2D>>& list, const platform::Weak<Collider2D>& c) {
    return std::any_of(list.begin(), list.end(), [&](auto& x) { return x.get() && x == c; });
}
}  // namespace

TouchPad* TouchPad::Instance() {
    platform::Player* p = platform::Player::Current();
    return p ? p->Registry().Recorded<TouchPad>() : nullptr;
}

void TouchPad::Awake() {
    auto& reg = player().Registry();
    if (TouchPad* first = reg.Recorded<TouchPad>(); first && first != this) {
        player().Destroy(gameObject());
        return;
    }
    reg.SetInstance<TouchPad>(this);
    m_isActive = true;
}

void TouchPad::OnDestroy() {
    player().Registry().ClearInstance<TouchPad>(this);
}

platform::Vector3 TouchPad::GetWorldTouchPos() const {
    Camera* cam = Camera::main();
    return cam ? cam->ScreenToWorldPoint(m_screenTouchPos, 0)
               : platform::Vector3(m_screenTouchPos.x, m_screenTouchPos.y, 0);
}

bool TouchPad::Follows(const PointerEventData& e) const {
    return m_isActive && m_isTouched && e.pointerId == m_pointerID;
}

void TouchPad::Send(const std::vector<platform::Weak<Collider2D>>& list,
                    void (TouchPadMessageTarget::*message)(TouchPadEventArgs*)) {
    auto copy = list;
    for (auto& c : copy) SendToTargets(c.get(), message, &m_tpea);
}

void TouchPad::OnPointerDown(PointerEventData& e) {
    if (!m_isActive || m_isTouched) return;  // one pointer at a time
    m_isTouched = true;
    m_pointerID = e.pointerId;
    m_tpea = TouchPadEventArgs();
    m_screenTouchPos = m_oldPosition = e.position;
    m_tpea.SetTouch(e.position, {0, 0}, 0, false);
    m_hitList = m_tpea.hits;
    for (auto& h : std::vector<platform::Weak<Collider2D>>(m_hitList)) {
        Collider2D* c = h.get();
        if (!c) continue;
        SendToTargets(c, &TouchPadMessageTarget::PointerDown, &m_tpea);
        if (!m_tpea.firstSelected) m_tpea.firstSelected = c->GetComponent<TouchPadMessageTarget>();
    }
    ScreenPointerDownEvent.Invoke(&m_tpea);
}

void TouchPad::OnBeginDrag(PointerEventData& e) {
    if (!Follows(e)) return;
    Send(m_hitList, &TouchPadMessageTarget::DragBegin);
    ScreenDragEvent.Invoke(&m_tpea);
}

void TouchPad::OnDrag(PointerEventData& e) {
    if (!Follows(e)) return;
    Vector2 pos = e.position;
    m_screenTouchPos = pos;
    m_tpea.SetTouch(pos, pos - m_oldPosition, 1, false);
    m_oldPosition = pos;
    m_newHitList = m_tpea.hits;
    for (auto& c : std::vector<platform::Weak<Collider2D>>(m_hitList))
        SendToTargets(
            c.get(),
            Contains(m_newHitList, c) ? &TouchPadMessageTarget::Drag : &TouchPadMessageTarget::DragExit,
            &m_tpea);
    for (auto& c : std::vector<platform::Weak<Collider2D>>(m_newHitList))
        if (!Contains(m_hitList, c)) SendToTargets(c.get(), &TouchPadMessageTarget::DragEnter, &m_tpea);
    m_hitList = m_newHitList;
    ScreenDragEvent.Invoke(&m_tpea);
}

void TouchPad::Release(PointerEventData& e, bool raiseScreenEvent) {
    if (!Follows(e)) return;
    m_isTouched = false;
    Vector2 pos = e.position;
    m_screenTouchPos = pos;
    Send(m_hitList, &TouchPadMessageTarget::PointerUp);
    m_tpea.SetTouch(pos, pos - m_oldPosition, 3, false);
    m_oldPosition = pos;
    auto released = m_tpea.hits;
    for (auto& c : released) {
        SendToTargets(c.get(), &TouchPadMessageTarget::PointerUp, &m_tpea);
        SendToTargets(c.get(), &TouchPadMessageTarget::DragDrop, &m_tpea);
    }
    m_hitList.clear();
    m_newHitList.clear();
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
