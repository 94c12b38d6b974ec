#include "foundation/kit/TouchPadS.h"

#include <algorithm>

#include "platform/runtime/GameObject.h"
#include "platform/runtime/Player.h"

namespace Kesh {

using platform::TouchPhase;
using platform::Vector2;

namespace {
bool Contains(const std::vector<platform::Weak<Collider2D>>& list, const platform::Weak<Collider2D>& c) {
    return std::any_of(list.begin(), list.end(), [&](auto& x) { return x.get() && x == c; });
}
}  // namespace

TouchPadS* TouchPadS::Instance() {
    platform::Player* p = platform::Player::Current();
    return p ? p->Registry().Recorded<TouchPadS>() : nullptr;
}

void TouchPadS::Awake() {
    auto& reg = player().Registry();
    if (TouchPadS* first = reg.Recorded<TouchPadS>(); first && first != this) {
        player().Destroy(gameObject());
        return;
    }
    reg.SetInstance<TouchPadS>(this);
    m_isActive = true;
}

void TouchPadS::OnDestroy() {
    player().Registry().ClearInstance<TouchPadS>(this);
}

platform::Vector3 TouchPadS::GetWorldTouchPos() const {
    Camera* cam = Camera::main();
    return cam ? cam->ScreenToWorldPoint(m_screenTouchPos, 0)
               : platform::Vector3(m_screenTouchPos.x, m_screenTouchPos.y, 0);
}

void TouchPadS::Send(std::vector<platform::Weak<Collider2D>>& list,
                     void (TouchPadMessageTarget::*message)(TouchPadEventArgs*)) {
    auto copy = list;  // a target may touch the pad's lists
    for (auto& c : copy) SendToTargets(c.get(), message, &m_tpea);
}

void TouchPadS::Update() {
    if (Instance() != this) return;
    platform::Input& in = player().Input();
    const bool hasTouch = in.touchCount() > 0;
    const platform::Touch* touch = hasTouch ? &in.GetTouch(0) : nullptr;

    // 1. Press.
    if (!m_isTouched && (hasTouch || in.GetMouseButtonDown(0))) {
        m_isTouched = true;
        if (!m_isActive) return;  // the press is swallowed
        Vector2 pos;
        if (touch) {
            if (touch->phase != TouchPhase::Began) return;
            m_pointerID = touch->fingerId;
            pos = touch->position;
        } else {
            m_pointerID = kMousePointer;
            pos = in.mousePosition();
        }
        m_tpea = TouchPadEventArgs();
        m_screenTouchPos = m_oldPosition = pos;
        m_tpea.SetTouch(pos, {0, 0}, 0, onlyTopCollider);
        m_hitList = m_tpea.hits;
        for (auto& h : std::vector<platform::Weak<Collider2D>>(m_hitList)) {
            Collider2D* c = h.get();
            if (!c) continue;
            SendToTargets(c, &TouchPadMessageTarget::PointerDown, &m_tpea);
            if (!m_tpea.firstSelected) m_tpea.firstSelected = c->GetComponent<TouchPadMessageTarget>();
        }
        ScreenPointerDownEvent.Invoke(&m_tpea);
        m_dragBeginSended = false;
        return;
    }

    // 2. Move.
    const bool mouseHeld = m_pointerID == kMousePointer && in.GetMouseButton(0);
    const bool fingerMoved = touch && touch->phase == TouchPhase::Moved && touch->fingerId == m_pointerID;
    if (m_isActive && m_isTouched && (mouseHeld || fingerMoved)) {
        Vector2 pos = touch && !mouseHeld ? touch->position : in.mousePosition();
        m_screenTouchPos = pos;
        m_tpea.SetTouch(pos, pos - m_oldPosition, 1, onlyTopCollider);
        m_oldPosition = pos;
        m_newHitList = m_tpea.hits;
        if (!m_dragBeginSended) {
            Send(m_hitList, &TouchPadMessageTarget::DragBegin);
            m_dragBeginSended = true;
        }
        for (auto& c : std::vector<platform::Weak<Collider2D>>(m_hitList))
            SendToTargets(
                c.get(),
                Contains(m_newHitList, c) ? &TouchPadMessageTarget::Drag : &TouchPadMessageTarget::DragExit,
                &m_tpea);
        for (auto& c : std::vector<platform::Weak<Collider2D>>(m_newHitList))
            if (!Contains(m_hitList, c)) SendToTargets(c.get(), &TouchPadMessageTarget::DragEnter, &m_tpea);
        m_hitList = m_newHitList;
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
            const bool followed = mouseUp ? m_pointerID == kMousePointer : touch->fingerId == m_pointerID;
            if (m_isActive && followed) {
                Vector2 pos = mouseUp ? in.mousePosition() : touch->position;
                m_screenTouchPos = pos;
                m_tpea.SetTouch(pos, pos - m_oldPosition, 3, onlyTopCollider);
                m_oldPosition = pos;
                Send(m_hitList, &TouchPadMessageTarget::PointerUp);
                auto released = m_tpea.hits;
                for (auto& c : released) {
                    SendToTargets(c.get(), &TouchPadMessageTarget::PointerUp, &m_tpea);
                    SendToTargets(c.get(), &TouchPadMessageTarget::DragDrop, &m_tpea);
                }
                m_hitList.clear();
                m_newHitList.clear();
            }
        }
        return;  // a press still held without movement stops here too
    }

    // 4. Clean-up of a press released while the pad was inactive.
    if (m_pointerID != -1) {
        Send(m_hitList, &TouchPadMessageTarget::PointerUp);
        Send(m_newHitList, &TouchPadMessageTarget::PointerUp);
        m_hitList.clear();
        m_newHitList.clear();
        m_pointerID = -1;
    }
}

}  // namespace Kesh
