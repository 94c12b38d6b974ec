#pragma once
// UI widgets as state, not pixels: texts, images, buttons, toggles, sliders, input fields, scroll
// lists, animators, canvas groups, canvases and layout settings. Tests read them; DescribeScene
// prints them for the terminal player. The setters belong to the Player's main thread (asserted in
// test builds).

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/runtime/Component.h"
#include "platform/runtime/Input.h"
#include "platform/runtime/Math.h"
#include "platform/runtime/ThreadCheck.h"

namespace platform {

class Player;

// A sprite by name (the artwork itself is not loaded). An empty name is "no sprite".
struct Sprite {
    std::string name;
    int width = 0, height = 0;

    Sprite() = default;
    Sprite(std::string n, int w = 0, int h = 0) : name(std::move(n)), width(w), height(h) {}
    Sprite(const char* n) : name(n ? n : "") {}
    bool empty() const { return name.empty(); }
    explicit operator bool() const { return !name.empty(); }
    bool operator==(const Sprite& o) const { return name == o.name; }
};

// An event with scene-bound (persistent) listeners, which the scene builders wire and clones keep,
// and run-time listeners, which code adds. Invoke calls persistent ones first, then run-time ones,
// each in the order added, on a snapshot (listeners added during Invoke wait for the next one).
// RemoveAllListeners drops only run-time listeners, as the engine does.
template <class... Args>
class Event {
public:
    using Fn = std::function<void(Args...)>;
    using ListenerId = uint64_t;

    ListenerId AddListener(Fn fn) {
        m_runtime.push_back({++m_next, std::move(fn)});
        return m_next;
    }
    void RemoveListener(ListenerId id) {
        std::erase_if(m_runtime, [id](const Entry& e) { return e.id == id; });
    }
    void RemoveAllListeners() { m_runtime.clear(); }

    // A scene-bound listener that does not refer to any object.
    void AddPersistentListener(Fn fn) { m_persistent.push_back({nullptr, nullptr, std::move(fn)}); }
    // A scene-bound listener calling into `target`; when the event is cloned with a template the
    // target is remapped to its clone.
    template <class T>
    void AddPersistentListener(T* target, std::function<void(T&, Args...)> fn) {
        Persistent p;
        p.component = target;
        p.call = [fn = std::move(fn)](Component* c, Args... a) { fn(static_cast<T&>(*c), a...); };
        m_persistent.push_back(std::move(p));
    }
    template <class T>
    void AddPersistentListener(T* target, void (T::*method)(Args...)) {
        AddPersistentListener<T>(
            target, std::function<void(T&, Args...)>([method](T& t, Args... a) { (t.*method)(a...); }));
    }
    void RemoveAllPersistentListeners() { m_persistent.clear(); }

    int GetPersistentEventCount() const { return static_cast<int>(m_persistent.size()); }
    int GetRuntimeEventCount() const { return static_cast<int>(m_runtime.size()); }

    void Invoke(Args... args) {
        auto persistent = m_persistent;
        auto runtime = m_runtime;
        for (auto& p : persistent) {
            if (p.call) {
                if (p.component) p.call(p.component, args...);
            } else if (p.fn) {
                p.fn(args...);
            }
        }
        for (auto& r : runtime)
            if (r.fn) r.fn(args...);
    }

    // Copies keep persistent listeners only (run-time listeners belong to the original).
    Event() = default;
    Event(const Event& o) : m_persistent(o.m_persistent) {}
    Event& operator=(const Event& o) {
        m_persistent = o.m_persistent;
        m_runtime.clear();
        return *this;
    }
    void RemapReferences(const CloneMap& map) {
        for (auto& p : m_persistent) p.component = map.Remap(p.component);
    }

private:
    struct Persistent {
        Component* component = nullptr;
        std::function<void(Component*, Args...)> call;
        Fn fn;
        Persistent() = default;
        Persistent(Component* c, std::nullptr_t, Fn f) : component(c), fn(std::move(f)) {}
    };
    struct Entry {
        ListenerId id;
        Fn fn;
    };
    std::vector<Persistent> m_persistent;
    std::vector<Entry> m_runtime;
    ListenerId m_next = 0;
};

enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};

class Text : public Cloneable<Text> {
public:
    std::string text;
    int fontSize = 14;
    Color color = Color::black();
    TextAnchor alignment = TextAnchor::UpperLeft;
    bool raycastTarget = true;
    std::string font;  // font name; empty is the default font
    float lineSpacing = 1;
    // Best fit: the layout chooses the size itself. No layout is computed here, so the size it
    // chose is set by the scene or a test; 0 means not laid out yet.
    bool resizeTextForBestFit = false;
    int fontSizeUsedForBestFit = 0;

    Text() = default;
    explicit Text(std::string t) : text(std::move(t)) {}
    std::string TypeName() const override { return "Text"; }
};

enum class ImageType { Simple, Sliced, Tiled, Filled };

class Image : public Cloneable<Image> {
public:
    Sprite sprite;
    Color color = Color::white();
    ImageType type = ImageType::Simple;
    float fillAmount = 1;  // 0..1, used by Filled images
    bool raycastTarget = true;
    bool preserveAspect = false;

    Image() = default;
    explicit Image(Sprite s) : sprite(std::move(s)) {}
    void SetFillAmount(float v) {
        VORN_MAIN_THREAD_ONLY(*this, "Image::SetFillAmount");
        fillAmount = math::Clamp01(v);
    }
    void SetAlpha(float a) {
        VORN_MAIN_THREAD_ONLY(*this, "Image::SetAlpha");
        color.a = a;
    }
    std::string TypeName() const override { return "Image"; }
};

// Base of interactable widgets. IsInteractable also asks the CanvasGroups above the object.
class Selectable : public Component {
public:
    bool interactable = true;
    bool IsInteractable() const;
    // Active, enabled and interactable, and not hidden from raycasts by a CanvasGroup.
    bool IsClickable() const;
};

class Button : public Cloneable<Button, Selectable>, public IPointerClickHandler {
public:
    Event<> onClick;

    // Raises onClick when active, enabled and interactable (as a user's click does).
    void Click();
    void OnPointerClick(PointerEventData& e) override;
    void RemapReferences(const CloneMap& map) override { onClick.RemapReferences(map); }
    std::string TypeName() const override { return "Button"; }
};

class ToggleGroup;

class Toggle : public Cloneable<Toggle, Selectable>, public IPointerClickHandler {
public:
    Event<bool> onValueChanged;
    Weak<ToggleGroup> group;  // reads as null once the group is destroyed

    bool isOn() const { return m_isOn; }
    // Raises onValueChanged when the value changes; turning on switches the group's others off.
    void SetIsOn(bool on);
    void SetIsOnWithoutNotify(bool on);
    void SetGroup(ToggleGroup* g);
    // A click: flips the value (a group that forbids switching off keeps its only toggle on).
    void Click();
    void OnPointerClick(PointerEventData& e) override;
    void RemapReferences(const CloneMap& map) override;
    std::string TypeName() const override { return "Toggle"; }

private:
    bool m_isOn = false;
};

class ToggleGroup : public Cloneable<ToggleGroup> {
public:
    bool allowSwitchOff = false;
    // The live toggles of this group that are on, in scene order.
    std::vector<Toggle*> ActiveToggles() const;
    bool AnyTogglesOn() const;
    void SetAllTogglesOff();
    std::string TypeName() const override { return "ToggleGroup"; }
};

class Slider : public Cloneable<Slider, Selectable> {
public:
    Event<float> onValueChanged;
    float minValue = 0;
    float maxValue = 1;
    bool wholeNumbers = false;

    float value() const { return m_value; }
    // Clamped to min..max (rounded with wholeNumbers); raises onValueChanged when it changes.
    void SetValue(float v);
    void SetValueWithoutNotify(float v);
    float normalizedValue() const;
    void RemapReferences(const CloneMap& map) override { onValueChanged.RemapReferences(map); }
    std::string TypeName() const override { return "Slider"; }

private:
    float Clamp(float v) const;
    float m_value = 0;
};

enum class ContentType {
    Standard,
    Autocorrected,
    IntegerNumber,
    DecimalNumber,
    Alphanumeric,
    Name,
    EmailAddress,
    Password,
    Pin
};

// The on-screen keyboard a field opens.
enum class TouchScreenKeyboardType {
    Default,
    ASCIICapable,
    NumbersAndPunctuation,
    URL,
    NumberPad,
    PhonePad,
    NamePhonePad,
    EmailAddress
};

class InputField : public Cloneable<InputField, Selectable> {
public:
    Event<std::string> onValueChanged;
    Event<std::string> onEndEdit;
    ContentType contentType = ContentType::Standard;
    int characterLimit = 0;  // 0: no limit
    std::string placeholder;
    TouchScreenKeyboardType keyboardType = TouchScreenKeyboardType::Default;
    // The per-character filter of a user's typing: (text so far, index of the character, the
    // character) -> the character inserted, or 0 to insert nothing. Programmatic SetText is not
    // filtered.
    std::function<char32_t(const std::string& text, size_t charIndex, char32_t addedChar)> onValidateInput;

    const std::string& text() const { return m_text; }
    // Applies the character limit; raises onValueChanged when the text changes.
    void SetText(const std::string& t);
    void SetTextWithoutNotify(const std::string& t);
    // What a screen shows: '*' per character for passwords and pins.
    std::string DisplayText() const;
    bool isFocused() const { return m_focused; }
    void ActivateInputField() { m_focused = true; }
    void DeactivateInputField() { m_focused = false; }
    // Redraws the shown text at once (after a content type change); state-only, so nothing to do.
    void ForceLabelUpdate() {}
    // A user's edit: the field's text replaced by `t` typed character by character through
    // onValidateInput, then SetText and onEndEdit (what Input::Type does).
    void TypeAndSubmit(const std::string& t);
    void RemapReferences(const CloneMap& map) override;
    std::string TypeName() const override { return "InputField"; }

private:
    std::string m_text;
    bool m_focused = false;
};

// A scrolling view over a content object (the list's items are the content's children).
// Normalized positions run 0..1 (vertical: 1 is the top, as the engine has it).
class ScrollRect : public Cloneable<ScrollRect> {
public:
    Event<Vector2> onValueChanged;
    GameObject* content = nullptr;
    GameObject* viewport = nullptr;
    bool horizontal = true;
    bool vertical = true;

    Vector2 normalizedPosition() const { return m_pos; }
    void SetNormalizedPosition(Vector2 p);  // clamped; raises onValueChanged when it changes
    float horizontalNormalizedPosition() const { return m_pos.x; }
    float verticalNormalizedPosition() const { return m_pos.y; }
    void SetHorizontalNormalizedPosition(float x) { SetNormalizedPosition({x, m_pos.y}); }
    void SetVerticalNormalizedPosition(float y) { SetNormalizedPosition({m_pos.x, y}); }
    void StopMovement() {}
    void RemapReferences(const CloneMap& map) override;
    std::string TypeName() const override { return "ScrollRect"; }

private:
    Vector2 m_pos = {0, 1};
};
using ScrollList = ScrollRect;

// Animation state, no curves: the current state name, parameters and the triggers set. Optional
// transitions (AddTransition) move the state when a trigger fires.
class Animator : public Cloneable<Animator> {
public:
    std::string defaultState;
    float speed = 1;

    const std::string& currentState() const { return m_state; }
    bool IsInState(const std::string& s) const { return m_state == s; }
    // Enters `state` from its start (normalized time 0).
    void Play(const std::string& state, float normalizedTime = 0);
    float normalizedTime() const { return m_normalizedTime; }

    // Sets a trigger: records it (Triggers()), takes a matching transition at once and consumes the
    // trigger; a trigger without transition stays set until ResetTrigger.
    void SetTrigger(const std::string& name);
    void ResetTrigger(const std::string& name);
    bool IsTriggerSet(const std::string& name) const;
    void SetBool(const std::string& name, bool v) {
        VORN_MAIN_THREAD_ONLY(*this, "Animator::SetBool");
        m_bools[name] = v;
    }
    bool GetBool(const std::string& name) const;
    void SetInteger(const std::string& name, int v) {
        VORN_MAIN_THREAD_ONLY(*this, "Animator::SetInteger");
        m_ints[name] = v;
    }
    int GetInteger(const std::string& name) const;
    void SetFloat(const std::string& name, float v) {
        VORN_MAIN_THREAD_ONLY(*this, "Animator::SetFloat");
        m_floats[name] = v;
    }
    float GetFloat(const std::string& name) const;

    // `from` may be "*" (any state).
    void AddTransition(const std::string& from, const std::string& trigger, const std::string& to);
    // Every trigger set since the object was made or the record was cleared, in order.
    const std::vector<std::string>& Triggers() const { return m_triggerLog; }
    void ClearTriggerLog() { m_triggerLog.clear(); }
    // Every state entered (Play and transitions), in order.
    const std::vector<std::string>& StateLog() const { return m_stateLog; }

    void Awake() override;
    std::string TypeName() const override { return "Animator"; }

private:
    struct Transition {
        std::string from, trigger, to;
    };
    std::string m_state;
    float m_normalizedTime = 0;
    std::vector<Transition> m_transitions;
    std::vector<std::string> m_setTriggers;
    std::vector<std::string> m_triggerLog;
    std::vector<std::string> m_stateLog;
    std::map<std::string, bool> m_bools;
    std::map<std::string, int> m_ints;
    std::map<std::string, float> m_floats;
};

class CanvasGroup : public Cloneable<CanvasGroup> {
public:
    float alpha = 1;
    bool interactable = true;
    bool blocksRaycasts = true;
    bool ignoreParentGroups = false;
    std::string TypeName() const override { return "CanvasGroup"; }
};

class Canvas : public Cloneable<Canvas> {
public:
    int sortingOrder = 0;
    bool overrideSorting = false;
    // The camera the canvas is drawn for (a camera component of whatever kind the scene uses); null
    // for a canvas drawn over the screen, and again once that camera is destroyed.
    Weak<Component> worldCamera;
    void RemapReferences(const CloneMap& map) override;
    std::string TypeName() const override { return "Canvas"; }
};

class LayoutElement : public Cloneable<LayoutElement> {
public:
    bool ignoreLayout = false;
    float minWidth = -1, minHeight = -1;
    float preferredWidth = -1, preferredHeight = -1;
    float flexibleWidth = -1, flexibleHeight = -1;
    std::string TypeName() const override { return "LayoutElement"; }
};

struct RectOffset {
    int left = 0, right = 0, top = 0, bottom = 0;
    bool operator==(const RectOffset&) const = default;
};

// Horizontal, vertical or grid layout settings (no layout is computed).
class LayoutGroup : public Cloneable<LayoutGroup> {
public:
    enum class Kind { Horizontal, Vertical, Grid };
    Kind kind = Kind::Vertical;
    RectOffset padding;
    float spacing = 0;
    Vector2 cellSize = {100, 100};  // grid
    TextAnchor childAlignment = TextAnchor::UpperLeft;
    std::string TypeName() const override { return "LayoutGroup"; }
};

// The active tree as readable text: one line per active object, indented by depth, with the
// widgets on it (texts, buttons with their state, toggles, sliders, input fields with passwords
// hidden, images with a sprite). Objects with a CanvasGroup of alpha 0 are marked hidden.
std::string DescribeScene(Player& player);
// The same for one subtree.
std::string DescribeObject(const GameObject& obj);

}  // namespace platform
