/*
 * Holds injected input in one queue and plays it back frame by frame. The injecting methods append
 * events; Step clears what lasts a single frame, takes the first waiting event of each channel and
 * hands it to Apply. Apply then changes the key and mouse bit masks or the touch list, which the
 * read methods report, or calls widgets and pointer handlers directly. Named targets are kept as
 * names and looked up again in Apply, since the scene may have changed while the event waited.
 */
#include "platform/runtime/Input.h"

#include <stdexcept>

#include "platform/runtime/Log.h"
#include "platform/runtime/Player.h"
#include "platform/runtime/ThreadCheck.h"
#include "platform/runtime/Widgets.h"

namespace platform {

namespace {
// One bit per key or mouse button: Back (0) gives 1, Space (2) gives 4. A code outside 0..31 gives
// 0, which keeps the shift defined, makes reads of it false and leaves the masks unchanged.
uint32_t Bit(int code) {
    return code >= 0 && code < 32 ? (1u << code) : 0;
}

// The handler of type H on `o` or, failing that, on the nearest ancestor (as the event system
// bubbles a press to the object that takes it).
template <class H>
H* HandlerUp(GameObject* o) {
    // Begins with `o` itself and climbs to the root; within an object the first enabled component
    // of type H wins. A null `o` simply yields null, which Apply relies on when a target has
    // vanished between two handlers.
    for (; o; o = o->parent())
        for (auto& c : o->components())
            if (c->isActiveAndEnabled())
                if (auto* h = dynamic_cast<H*>(c.get())) return h;
    return nullptr;
}

template <class W>
W* LastMatching(Player& player, const std::string& nameOrPath) {
    // Each match overwrites the one before, so the last one visited is returned.
    W* found = nullptr;
    player.ForEachObject([&](GameObject& o) {
        if (!o.activeInHierarchy() || !PathMatches(o, nameOrPath)) return;
        for (auto& c : o.components())
            if (auto* w = dynamic_cast<W*>(c.get()); w && w->IsClickable()) found = w;
    });
    return found;
}
}  // namespace

// Returns the object and not the widget, so that Apply can choose between a Button and a Toggle on
// it.
GameObject* FindTapTarget(Player& player, const std::string& nameOrPath) {
    GameObject* found = nullptr;
    player.ForEachObject([&](GameObject& o) {
        if (!o.activeInHierarchy() || !PathMatches(o, nameOrPath)) return;
        for (auto& c : o.components()) {
            auto* s = dynamic_cast<Selectable*>(c.get());
            // Other kinds of Selectable are passed over even when they are clickable.
            if (s && (dynamic_cast<Button*>(s) || dynamic_cast<Toggle*>(s)) && s->IsClickable()) found = &o;
        }
    });
    return found;
}

// Only a reference is kept, so the Player must outlive this Input.
Input::Input(Player& player) : m_player(player) {}

bool Input::GetKey(KeyCode k) const {
    return (m_keysHeld & Bit(static_cast<int>(k))) != 0;
}
bool Input::GetKeyDown(KeyCode k) const {
    return (m_keysDown & Bit(static_cast<int>(k))) != 0;
}
bool Input::GetKeyUp(KeyCode k) const {
    return (m_keysUp & Bit(static_cast<int>(k))) != 0;
}

const Touch& Input::GetTouch(int index) const {
    // The check comes before the cast to size_t, which would turn a negative index into a huge
    // one. With two touches only 0 and 1 pass.
    if (index < 0 || index >= touchCount())
        throw std::out_of_range("GetTouch(" + std::to_string(index) + ") with " +
                                std::to_string(touchCount()) + " touches");
    // The reference points into m_touches, so don't keep it past the next Step, which may erase or
    // add touches.
    return m_touches[static_cast<size_t>(index)];
}

bool Input::GetMouseButton(int button) const {
    return (m_mouseHeld & Bit(button)) != 0;
}
bool Input::GetMouseButtonDown(int button) const {
    return (m_mouseDown & Bit(button)) != 0;
}
bool Input::GetMouseButtonUp(int button) const {
    return (m_mouseUp & Bit(button)) != 0;
}

void Input::PressKey(KeyCode k) {
    VORN_MAIN_THREAD_ONLY(m_player, "Input::PressKey");
    // A single event carries both edges, so they fall in the same frame. KeyDown followed by KeyUp
    // shares a channel and takes two frames.
    m_queue.push_back({Kind::KeyPress, static_cast<int>(k)});
}
void Input::KeyDown(KeyCode k) {
    VORN_MAIN_THREAD_ONLY(m_player, "Input::KeyDown");
    m_queue.push_back({Kind::KeyDown, static_cast<int>(k)});
}
void Input::KeyUp(KeyCode k) {
    VORN_MAIN_THREAD_ONLY(m_player, "Input::KeyUp");
    m_queue.push_back({Kind::KeyUp, static_cast<int>(k)});
}

bool Input::Tap(const std::string& nameOrPath) {
    VORN_MAIN_THREAD_ONLY(m_player, "Input::Tap");
    if (!FindTapTarget(m_player, nameOrPath)) return false;
    // Stores the name instead of the object, so nothing dangles if the widget is destroyed before
    // the next step.
    m_queue.push_back({Kind::Tap, 0, {}, nameOrPath});
    return true;
}

bool Input::Type(const std::string& nameOrPath, const std::string& text) {
    VORN_MAIN_THREAD_ONLY(m_player, "Input::Type");
    if (!LastMatching<InputField>(m_player, nameOrPath)) return false;
    m_queue.push_back({Kind::Type, 0, {}, nameOrPath, text});
    return true;
}

void Input::TouchDown(int fingerId, Vector2 pos) {
    VORN_MAIN_THREAD_ONLY(m_player, "Input::TouchDown");
    m_queue.push_back({Kind::TouchDown, fingerId, pos});
}
void Input::TouchMove(int fingerId, Vector2 pos) {
    VORN_MAIN_THREAD_ONLY(m_player, "Input::TouchMove");
    m_queue.push_back({Kind::TouchMove, fingerId, pos});
}
void Input::TouchUp(int fingerId, Vector2 pos) {
    VORN_MAIN_THREAD_ONLY(m_player, "Input::TouchUp");
    m_queue.push_back({Kind::TouchUp, fingerId, pos});
}
void Input::MouseDown(Vector2 pos, int button) {
    VORN_MAIN_THREAD_ONLY(m_player, "Input::MouseDown");
    m_queue.push_back({Kind::MouseDown, button, pos});
}
void Input::MouseMove(Vector2 pos) {
    VORN_MAIN_THREAD_ONLY(m_player, "Input::MouseMove");
    m_queue.push_back({Kind::MouseMove, 0, pos});
}
void Input::MouseUp(Vector2 pos, int button) {
    VORN_MAIN_THREAD_ONLY(m_player, "Input::MouseUp");
    m_queue.push_back({Kind::MouseUp, button, pos});
}

bool Input::PointerPress(const std::string& nameOrPath, Vector2 pos, int button) {
    VORN_MAIN_THREAD_ONLY(m_player, "Input::PointerPress");
    // Only the object must exist; a press on one without any handler is still accepted.
    if (!m_player.FindByName(nameOrPath)) return false;
    m_queue.push_back({Kind::PointerPress, button, pos, nameOrPath});
    return true;
}
void Input::PointerDrag(Vector2 delta) {
    VORN_MAIN_THREAD_ONLY(m_player, "Input::PointerDrag");
    // The delta travels in the event's `pos` field, and Apply reads it back from there.
    m_queue.push_back({Kind::PointerDrag, 0, delta});
}
void Input::PointerRelease() {
    VORN_MAIN_THREAD_ONLY(m_player, "Input::PointerRelease");
    m_queue.push_back({Kind::PointerRelease});
}

// Events with the same channel number never share a frame and keep their order. Keys use their own
// small code, finger 2 gets 1002, and the mouse, UI pointer and widget actions have one number
// each.
int Input::Channel(const Event& e) {
    switch (e.kind) {
        case Kind::KeyDown:
        case Kind::KeyUp:
        case Kind::KeyPress:
            return e.code;
        case Kind::TouchDown:
        case Kind::TouchMove:
        case Kind::TouchUp:
            return 1000 + e.code;
        case Kind::MouseDown:
        case Kind::MouseMove:
        case Kind::MouseUp:
            // Buttons and moves share one channel, so a move queued between down and up is applied
            // between them.
            return 100;
        case Kind::PointerPress:
        case Kind::PointerDrag:
        case Kind::PointerRelease:
            return 101;
        case Kind::Tap:
        case Kind::Type:
            // Sharing a channel lets a Type followed by a Tap on a submit button play in that
            // order, one frame apart.
            return 102;
    }
    return 103;
}

void Input::Step() {
    VORN_MAIN_THREAD_ONLY(m_player, "Input::Step");
    // Down and up bits last one frame, while the held masks carry over. This runs before the
    // empty-queue return, so the bits also clear in frames without input.
    m_keysDown = m_keysUp = 0;
    m_mouseDown = m_mouseUp = 0;
    if (!m_touches.empty()) {
        // Ended touches stay readable for one frame and go here. This must precede the loop below,
        // which would overwrite Ended with Stationary and keep the touch in the list.
        std::erase_if(m_touches, [](const Touch& t) {
            return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
        });
        for (auto& t : m_touches) {
            t.phase = TouchPhase::Stationary;
            t.deltaPosition = {};
        }
    }
    if (m_queue.empty()) return;
    // One event per channel per frame; the rest wait, in order.
    std::vector<int> used;
    // With finger 0 down, finger 0 move, Back press and finger 0 up queued, `now` gets the down
    // and the Back press, and `later` keeps the move and the up.
    std::vector<Event> now;
    std::deque<Event> later;
    for (auto& e : m_queue) {
        const int ch = Channel(e);
        bool taken = false;
        for (int u : used) taken = taken || u == ch;
        if (taken) {
            later.push_back(std::move(e));
        } else {
            used.push_back(ch);
            now.push_back(std::move(e));
        }
    }
    // The queue is replaced before anything is applied, because Apply runs widget code that may
    // inject more input. Such events land behind the leftovers and wait for a later step.
    m_queue = std::move(later);
    for (auto& e : now) Apply(e);
}

// Returns false when the event found nothing to act on, such as a move of a finger that is not
// down.
bool Input::Apply(const Event& e) {
    switch (e.kind) {
        case Kind::KeyPress:
            // The held mask is not touched, so GetKey doesn't report a key that was only pressed
            // this way.
            m_keysDown |= Bit(e.code);
            m_keysUp |= Bit(e.code);
            return true;
        case Kind::KeyDown:
            m_keysHeld |= Bit(e.code);
            m_keysDown |= Bit(e.code);
            return true;
        case Kind::KeyUp:
            m_keysHeld &= ~Bit(e.code);
            m_keysUp |= Bit(e.code);
            return true;
        case Kind::Tap: {
            GameObject* o = FindTapTarget(m_player, e.name);
            if (!o) {
                m_player.Log().LogWarning("tap: no active interactable button '" + e.name + "'");
                return false;
            }
            // A clickable Button wins over a Toggle on the same object, so one tap gives one
            // click.
            if (auto* b = o->GetComponent<Button>(); b && b->IsClickable())
                b->Click();
            else if (auto* t = o->GetComponent<Toggle>())
                t->Click();
            return true;
        }
        case Kind::Type: {
            InputField* f = LastMatching<InputField>(m_player, e.name);
            if (!f) {
                m_player.Log().LogWarning("type: no active input field '" + e.name + "'");
                return false;
            }
            f->TypeAndSubmit(e.text);
            return true;
        }
        case Kind::TouchDown: {
            for (auto& t : m_touches)
                if (t.fingerId == e.code) return false;  // already down
            m_touches.push_back({e.code, e.pos, {}, TouchPhase::Began});
            return true;
        }
        case Kind::TouchMove:
        case Kind::TouchUp:
            for (auto& t : m_touches)
                if (t.fingerId == e.code) {
                    // Must come before the position is overwritten: from (10,20) to (13,25) gives
                    // a delta of (3,5).
                    t.deltaPosition = e.pos - t.position;
                    t.position = e.pos;
                    t.phase = e.kind == Kind::TouchMove ? TouchPhase::Moved : TouchPhase::Ended;
                    return true;
                }
            return false;
        case Kind::MouseDown:
            m_mouseHeld |= Bit(e.code);
            m_mouseDown |= Bit(e.code);
            m_mousePos = e.pos;
            return true;
        case Kind::MouseMove:
            m_mousePos = e.pos;
            return true;
        case Kind::MouseUp:
            m_mouseHeld &= ~Bit(e.code);
            m_mouseUp |= Bit(e.code);
            m_mousePos = e.pos;
            return true;
        case Kind::PointerPress: {
            GameObject* o = m_player.FindByName(e.name);
            if (!o) return false;
            // Starts from a blank state, so the dragging flag and delta of an earlier press don't
            // carry over.
            m_pointer = {};
            m_pointer.pressed = true;
            m_pointer.target = o;
            PointerEventData& d = m_pointer.data;
            // Left, right and middle become -1, -2 and -3, below the finger ids, which start at 0.
            d.pointerId = -1 - e.code;
            d.button = e.code;
            d.position = d.pressPosition = e.pos;
            d.pointerPress = o;
            // The handler may sit on an ancestor, but the target stays the named object, and later
            // drags search upward from there again.
            if (auto* h = HandlerUp<IPointerDownHandler>(o)) h->OnPointerDown(d);
            return true;
        }
        case Kind::PointerDrag: {
            GameObject* o = m_pointer.target.get();
            if (!m_pointer.pressed || !o) return false;
            PointerEventData& d = m_pointer.data;
            d.delta = e.pos;
            // Pressing at (100,50) and dragging by (5,0) and (0,7) ends at (105,57), with
            // pressPosition still (100,50).
            d.position += e.pos;
            // OnBeginDrag comes once per press, before the first OnDrag, and already sees the
            // moved position.
            if (!d.dragging) {
                d.dragging = true;
                if (auto* h = HandlerUp<IBeginDragHandler>(o)) h->OnBeginDrag(d);
            }
            // The target is fetched again because OnBeginDrag may have destroyed it.
            if (auto* h = HandlerUp<IDragHandler>(m_pointer.target.get())) h->OnDrag(d);
            return true;
        }
        case Kind::PointerRelease: {
            GameObject* o = m_pointer.target.get();
            if (!m_pointer.pressed) return false;
            m_pointer.pressed = false;
            // The release handlers share this copy, so what one writes the next one sees, and
            // m_pointer is unaffected.
            PointerEventData d = m_pointer.data;
            d.delta = {};
            if (!o) return false;
            if (d.dragging)
                if (auto* h = HandlerUp<IEndDragHandler>(o)) h->OnEndDrag(d);
            if (auto* h = HandlerUp<IPointerUpHandler>(m_pointer.target.get())) h->OnPointerUp(d);
            // Any PointerDrag, even one with a zero delta, sets `dragging` and so rules out the
            // click.
            if (!d.dragging)
                if (auto* h = HandlerUp<IPointerClickHandler>(m_pointer.target.get())) h->OnPointerClick(d);
            m_pointer = {};
            return true;
        }
    }
    return false;
}

}  // namespace platform
