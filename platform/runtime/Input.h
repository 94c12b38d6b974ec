#pragma once
// Input: keys, touches, the mouse and UI pointer events, injected by tests and the terminal player
// and applied in the input step of the next frame (Player::Step). Reads (GetKeyUp, GetTouch ...)
// answer for the current frame.
//
// Injected events queue up; each input step applies at most one event per key, finger, the mouse
// and the UI pointer, so "down, move, up" injected at once play over three frames.

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/runtime/Math.h"
#include "platform/runtime/Object.h"

namespace platform {

class Player;
class GameObject;

enum class KeyCode { Back, Escape = Back, Return, Space, Tab, Backspace, Menu };

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;
    Vector2 position;       // screen pixels
    Vector2 deltaPosition;  // movement since the previous frame
    TouchPhase phase = TouchPhase::Began;
};

// Data of one UI pointer event (press, drag, release on an object).
struct PointerEventData {
    int pointerId = -1;     // -1 left mouse button; finger ids from 0
    int button = 0;         // 0 left, 1 right, 2 middle
    Vector2 position;       // current screen position
    Vector2 pressPosition;  // where the press began
    Vector2 delta;          // movement since the previous event
    bool dragging = false;
    GameObject* pointerPress = nullptr;  // the object that got the press
};

// Components that take UI pointer events implement these (as the engine's event system interfaces).
struct IPointerDownHandler {
    virtual ~IPointerDownHandler() = default;
    virtual void OnPointerDown(PointerEventData& e) = 0;
};
struct IPointerUpHandler {
    virtual ~IPointerUpHandler() = default;
    virtual void OnPointerUp(PointerEventData& e) = 0;
};
struct IPointerClickHandler {
    virtual ~IPointerClickHandler() = default;
    virtual void OnPointerClick(PointerEventData& e) = 0;
};
struct IPointerExitHandler {
    virtual ~IPointerExitHandler() = default;
    virtual void OnPointerExit(PointerEventData& e) = 0;
};
struct IBeginDragHandler {
    virtual ~IBeginDragHandler() = default;
    virtual void OnBeginDrag(PointerEventData& e) = 0;
};
struct IDragHandler {
    virtual ~IDragHandler() = default;
    virtual void OnDrag(PointerEventData& e) = 0;
};
struct IEndDragHandler {
    virtual ~IEndDragHandler() = default;
    virtual void OnEndDrag(PointerEventData& e) = 0;
};
struct IDropHandler {
    virtual ~IDropHandler() = default;
    virtual void OnDrop(PointerEventData& e) = 0;
};

class Input {
public:
    explicit Input(Player& player);

    // --- reads (current frame) ---
    bool GetKey(KeyCode k) const;
    bool GetKeyDown(KeyCode k) const;  // pressed in this frame
    bool GetKeyUp(KeyCode k) const;    // released in this frame

    int touchCount() const { return static_cast<int>(m_touches.size()); }
    // Throws std::out_of_range for an index outside 0..touchCount()-1.
    const Touch& GetTouch(int index) const;

    bool GetMouseButton(int button) const;
    bool GetMouseButtonDown(int button) const;
    bool GetMouseButtonUp(int button) const;
    Vector2 mousePosition() const { return m_mousePos; }

    // --- injection (applied in the next input step) ---
    // A full press and release of the back key: GetKeyDown(Back) and GetKeyUp(Back) are true for
    // exactly the next frame.
    void PressBack() { PressKey(KeyCode::Back); }
    void PressKey(KeyCode k);
    void KeyDown(KeyCode k);
    void KeyUp(KeyCode k);

    // Clicks the named Button or Toggle in the next input step. The name is an object name or a path
    // tail ("Popup/OkButton"); among several matches the last in scene order (the one drawn on top)
    // is taken. Only active, interactable widgets count (a CanvasGroup above that is not
    // interactable or does not block raycasts hides them). Returns false, queuing nothing, when no
    // such widget exists now; the target is looked up again when the click is applied.
    bool Tap(const std::string& nameOrPath);
    // Sets the text of the named active InputField (onValueChanged), then ends the edit (onEndEdit),
    // in the next input step. Returns false when none exists now.
    bool Type(const std::string& nameOrPath, const std::string& text);

    // Touches (finger ids >= 0) and the mouse, as the kit's touch pads read them.
    void TouchDown(int fingerId, Vector2 pos);
    void TouchMove(int fingerId, Vector2 pos);
    void TouchUp(int fingerId, Vector2 pos);
    void MouseDown(Vector2 pos, int button = 0);
    void MouseMove(Vector2 pos);
    void MouseUp(Vector2 pos, int button = 0);

    // UI pointer events on a named object (as the event system delivers them): PointerPress sends
    // OnPointerDown to the handlers on the object; PointerDrag sends OnBeginDrag (first move) and
    // OnDrag with `delta`; PointerRelease sends OnEndDrag when dragged, OnPointerUp, then
    // OnPointerClick when not dragged. Handlers are components on the pressed object. Returns false
    // when the object does not exist (active) now.
    bool PointerPress(const std::string& nameOrPath, Vector2 pos, int button = 0);
    void PointerDrag(Vector2 delta);
    void PointerRelease();

    // Pending injected events (for StepUntil-style tests).
    size_t PendingCount() const { return m_queue.size(); }

    // The input step (called by the Player).
    void Step();

private:
    enum class Kind {
        KeyDown,
        KeyUp,
        KeyPress,
        Tap,
        Type,
        TouchDown,
        TouchMove,
        TouchUp,
        MouseDown,
        MouseMove,
        MouseUp,
        PointerPress,
        PointerDrag,
        PointerRelease
    };
    struct Event {
        Kind kind;
        int code = 0;  // key, finger or button
        Vector2 pos;
        std::string name;
        std::string text;
    };
    static int Channel(const Event& e);
    bool Apply(const Event& e);

    Player& m_player;
    std::deque<Event> m_queue;
    uint32_t m_keysHeld = 0, m_keysDown = 0, m_keysUp = 0;
    uint32_t m_mouseHeld = 0, m_mouseDown = 0, m_mouseUp = 0;
    Vector2 m_mousePos;
    std::vector<Touch> m_touches;
    // UI pointer
    struct Pointer {
        bool pressed = false;
        Weak<GameObject> target;  // the pressed object
        PointerEventData data;
    } m_pointer;
};

// The active object with a widget named `nameOrPath` (see Input::Tap for the rules), or null.
GameObject* FindTapTarget(Player& player, const std::string& nameOrPath);

}  // namespace platform
