/*
 * Changes and reports the state of UI widgets without drawing them. A click or a typed edit first
 * asks IsClickable, which walks the CanvasGroups up the parent chain, and then ends in an event or
 * in the same setter that code calls. The notifying value setters bring the input into range where
 * there is one, return early if the stored value would stay the same, store it and only then raise
 * the event, so a listener already reads the new value. Toggles of a group find each other through
 * the player, not through a list in the group. The scene text at the end reads this state back as
 * indented lines.
 */
#include "platform/runtime/Widgets.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "platform/runtime/Player.h"

namespace platform {

namespace {
// Number of UTF-8 code points.
size_t CodePoints(const std::string& s) {
    size_t n = 0;
    for (unsigned char ch : s)
        if ((ch & 0xC0) != 0x80) ++n;
    return n;
}

// The first `limit` code points.
std::string TruncateCodePoints(const std::string& s, size_t limit) {
    // n counts the code points begun so far. The cut falls on the first byte of the one after the
    // limit, so a multi-byte character is never split: "né!" with limit 2 stops at index 3, after
    // both bytes of the é.
    size_t n = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
            if (n == limit) return s.substr(0, i);
            ++n;
        }
    }
    return s;
}

// The length of the UTF-8 sequence that starts with `lead` (1 for a stray byte).
size_t SequenceLength(unsigned char lead) {
    // Continuation bytes (0x80 to 0xBF) and 0xF8 and above count as single bytes, so a scan over
    // malformed text still moves forward.
    if (lead >= 0xF0 && lead < 0xF8) return 4;
    if (lead >= 0xE0) return lead < 0xF0 ? 3 : 1;
    if (lead >= 0xC0) return 2;
    return 1;
}

// The code point of the sequence s[i, i + n); a malformed one reads as its lead byte.
char32_t Decode(const std::string& s, size_t i, size_t n) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[i + k]); };
    if (n == 1) return byte(0);
    // The mask strips the length bits of the lead byte: 0x1F for two bytes, 0x0F for three, 0x07
    // for four. Each further byte adds six bits, so C3 A9 gives 3, then 3 << 6 | 0x29 = 0xE9.
    char32_t c = byte(0) & (0xFF >> (n + 1));
    for (size_t k = 1; k < n; ++k) {
        if ((byte(k) & 0xC0) != 0x80) return byte(0);
        c = (c << 6) | (byte(k) & 0x3F);
    }
    return c;
}

// The inverse of Decode for a character the filter replaced: 0xE9 becomes 0xC0 | 3 and 0x80 |
// 0x29, which is C3 A9. Values from 0x110000 up append nothing.
void Encode(char32_t c, std::string& out) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x110000) {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// `typed` as the filter lets it in, one character at a time; a character the filter keeps as it is
// keeps its bytes.
template <class Filter>
std::string Filtered(const std::string& typed, const Filter& filter) {
    std::string out;
    // Counts the characters let in, not those typed. If the filter drops the "a" of "a1", the "1"
    // is offered with index 0 and an empty text so far.
    size_t index = 0;
    for (size_t i = 0; i < typed.size();) {
        // The min keeps a sequence cut off at the end of the text from being read past its last
        // byte.
        const size_t n = std::min(SequenceLength(static_cast<unsigned char>(typed[i])), typed.size() - i);
        const char32_t c = Decode(typed, i, n);
        const char32_t kept = filter(out, index, c);
        if (kept == c) {
            out.append(typed, i, n);
            ++index;
        } else if (kept != 0) {
            Encode(kept, out);
            ++index;
        }
        i += n;
    }
    return out;
}

// CanvasGroups from the object up: interactable and raycast blocking, until one ignores its parents.
void GroupState(const GameObject* o, bool& interactable, bool& blocks) {
    // Starts from true and can only be lowered, so one enabled group that says no is enough, and
    // an object under no group, or a null object, stays interactable and blocking.
    interactable = blocks = true;
    for (; o; o = o->parent()) {
        bool stop = false;
        for (auto& c : o->components()) {
            auto* g = dynamic_cast<const CanvasGroup*>(c.get());
            if (!g || !g->enabled()) continue;
            interactable = interactable && g->interactable;
            blocks = blocks && g->blocksRaycasts;
            // Recorded rather than acted on at once: the object's remaining groups still count,
            // and only its parents are skipped.
            stop = stop || g->ignoreParentGroups;
        }
        if (stop) return;
    }
}
}  // namespace

// ---- Selectable ----

bool Selectable::IsInteractable() const {
    // Looks at the widget's own flag and its groups only. Whether the object is active or the
    // component enabled is left to IsClickable.
    if (!interactable) return false;
    bool groupInteractable, blocks;
    GroupState(gameObject(), groupInteractable, blocks);
    return groupInteractable;
}

bool Selectable::IsClickable() const {
    if (!isActiveAndEnabled() || !interactable) return false;
    bool groupInteractable, blocks;
    GroupState(gameObject(), groupInteractable, blocks);
    return groupInteractable && blocks;
}

// ---- Button ----

void Button::Click() {
    VORN_MAIN_THREAD_ONLY(*this, "Button::Click");
    // Code that calls Click is held to the same conditions as a pointer; a blocked button does
    // nothing and reports nothing.
    if (IsClickable()) onClick.Invoke();
}

void Button::OnPointerClick(PointerEventData& e) {
    if (e.button == 0) Click();
}

// ---- Toggle ----

void Toggle::SetIsOn(bool on) {
    VORN_MAIN_THREAD_ONLY(*this, "Toggle::SetIsOn");
    if (on == m_isOn) return;
    // Stored before the others are switched off, so their listeners already see this toggle on. It
    // is then among ActiveToggles itself, hence the t != this test. The nested SetIsOn(false)
    // calls skip the group step, so they do not recurse further, and their events come before this
    // toggle's own.
    m_isOn = on;
    if (on)
        if (ToggleGroup* g = group.get())
            for (Toggle* t : g->ActiveToggles())
                if (t != this) t->SetIsOn(false);
    onValueChanged.Invoke(on);
}

void Toggle::SetIsOnWithoutNotify(bool on) {
    VORN_MAIN_THREAD_ONLY(*this, "Toggle::SetIsOnWithoutNotify");
    // Touches this toggle alone: the group's others keep their values, so a caller that needs a
    // single one on has to see to it.
    m_isOn = on;
}

void Toggle::SetGroup(ToggleGroup* g) {
    VORN_MAIN_THREAD_ONLY(*this, "Toggle::SetGroup");
    // Assigned before the search. A toggle that joins while on wins: the ones already on in the
    // group are switched off, with their events. A toggle that joins while off changes nothing.
    group = g;
    if (m_isOn && g)
        for (Toggle* t : g->ActiveToggles())
            if (t != this) t->SetIsOn(false);
}

void Toggle::Click() {
    VORN_MAIN_THREAD_ONLY(*this, "Toggle::Click");
    if (!IsClickable()) return;
    ToggleGroup* g = group.get();
    // This rule binds clicks only; SetIsOn(false) from code can still leave the group with none
    // on.
    if (m_isOn && g && !g->allowSwitchOff) return;  // the group keeps one on
    SetIsOn(!m_isOn);
}

void Toggle::OnPointerClick(PointerEventData& e) {
    if (e.button == 0) Click();
}

void Toggle::RemapReferences(const CloneMap& map) {
    onValueChanged.RemapReferences(map);
    // The clone's toggle should belong to the clone's group, so the reference goes through the
    // same map as the listener targets.
    group = map.Remap(group.get());
}

std::vector<Toggle*> ToggleGroup::ActiveToggles() const {
    std::vector<Toggle*> out;
    // Without an object there is no player to search, so the answer is empty. Otherwise each call
    // walks the player's toggles and picks those whose own group reference names this group, so
    // there is no member list to keep in step.
    if (!gameObject()) return out;
    for (Toggle* t : gameObject()->player().FindObjectsOfType<Toggle>(true))
        if (t->group.get() == this && t->isOn()) out.push_back(t);
    return out;
}

bool ToggleGroup::AnyTogglesOn() const {
    return !ActiveToggles().empty();
}

void ToggleGroup::SetAllTogglesOff() {
    VORN_MAIN_THREAD_ONLY(*this, "ToggleGroup::SetAllTogglesOff");
    // Works through a finished list, so toggles going off do not disturb the loop. Each one raises
    // its event, and allowSwitchOff is not asked.
    for (Toggle* t : ActiveToggles()) t->SetIsOn(false);
}

// ---- Slider ----

float Slider::Clamp(float v) const {
    // Bounds given the wrong way round still work: with min 10 and max 0, a value of 12 becomes
    // 10.
    const float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
    // NaN would pass through min and max unchanged, and since it equals nothing, not even itself,
    // SetValue would raise its event on every call.
    if (std::isnan(v)) v = lo;
    v = std::min(std::max(v, lo), hi);
    return wholeNumbers ? std::round(v) : v;
}

void Slider::SetValue(float v) {
    VORN_MAIN_THREAD_ONLY(*this, "Slider::SetValue");
    v = Clamp(v);
    if (v == m_value) return;
    m_value = v;
    onValueChanged.Invoke(v);
}

void Slider::SetValueWithoutNotify(float v) {
    VORN_MAIN_THREAD_ONLY(*this, "Slider::SetValueWithoutNotify");
    m_value = Clamp(v);
}

float Slider::normalizedValue() const {
    // Avoids dividing by zero on an empty range. A reversed range works as it is: min 10, max 0
    // and value 7.5 give -2.5 / -10 = 0.25.
    if (maxValue == minValue) return 0;
    // The bounds are public and can change after the value was stored, so the result is clamped
    // again here.
    return math::Clamp01((m_value - minValue) / (maxValue - minValue));
}

// ---- InputField ----

void InputField::SetText(const std::string& t) {
    VORN_MAIN_THREAD_ONLY(*this, "InputField::SetText");
    // The limit is applied before the comparison: with limit 3 and "abc" stored, setting "abcd"
    // changes nothing and raises nothing.
    std::string v = characterLimit > 0 ? TruncateCodePoints(t, static_cast<size_t>(characterLimit)) : t;
    if (v == m_text) return;
    m_text = std::move(v);
    onValueChanged.Invoke(m_text);
}

void InputField::SetTextWithoutNotify(const std::string& t) {
    VORN_MAIN_THREAD_ONLY(*this, "InputField::SetTextWithoutNotify");
    m_text = characterLimit > 0 ? TruncateCodePoints(t, static_cast<size_t>(characterLimit)) : t;
}

std::string InputField::DisplayText() const {
    if (contentType == ContentType::Password || contentType == ContentType::Pin)
        return std::string(CodePoints(m_text), '*');
    return m_text;
}

void InputField::TypeAndSubmit(const std::string& t) {
    VORN_MAIN_THREAD_ONLY(*this, "InputField::TypeAndSubmit");
    if (!IsClickable()) return;
    // The filter runs before the character limit, so characters it drops do not use up the limit.
    SetText(onValidateInput ? Filtered(t, onValidateInput) : t);
    // Raised even if the text stayed the same, and with the stored text, that is, after filter and
    // limit.
    onEndEdit.Invoke(m_text);
}

void InputField::RemapReferences(const CloneMap& map) {
    onValueChanged.RemapReferences(map);
    onEndEdit.RemapReferences(map);
}

// ---- ScrollRect ----

void ScrollRect::SetNormalizedPosition(Vector2 p) {
    VORN_MAIN_THREAD_ONLY(*this, "ScrollRect::SetNormalizedPosition");
    // Clamped before the comparison, so scrolling further at an end is silent: from {0, 1}, a
    // request for {0, 1.5} is no change.
    p = {math::Clamp01(p.x), math::Clamp01(p.y)};
    if (p == m_pos) return;
    m_pos = p;
    onValueChanged.Invoke(p);
}

void Canvas::RemapReferences(const CloneMap& map) {
    worldCamera = Weak<Component>(map.Remap(worldCamera.get()));
}

void ScrollRect::RemapReferences(const CloneMap& map) {
    onValueChanged.RemapReferences(map);
    content = map.Remap(content);
    viewport = map.Remap(viewport);
}

// ---- Animator ----

void Animator::Awake() {
    // A state already entered before Awake wins over the default.
    if (m_state.empty() && !defaultState.empty()) Play(defaultState);
}

void Animator::Play(const std::string& state, float normalizedTime) {
    VORN_MAIN_THREAD_ONLY(*this, "Animator::Play");
    m_state = state;
    m_normalizedTime = normalizedTime;
    // Entering the state it is already in is logged again and takes the new time, so the log
    // counts entries, not changes.
    m_stateLog.push_back(state);
}

void Animator::SetTrigger(const std::string& name) {
    VORN_MAIN_THREAD_ONLY(*this, "Animator::SetTrigger");
    // Logged before the transitions are tried, so a trigger consumed at once still shows in the
    // record.
    m_triggerLog.push_back(name);
    for (auto& t : m_transitions)
        if (t.trigger == name && (t.from == "*" || t.from == m_state)) {
            // An earlier call may have left the trigger set because no transition fitted the state
            // of that time; taking one now clears it.
            std::erase(m_setTriggers, name);
            Play(t.to);
            return;
        }
    // A waiting trigger is held once however often it is set, while the log keeps each call. It is
    // not tried again when the state changes; only another SetTrigger looks for a transition.
    if (std::find(m_setTriggers.begin(), m_setTriggers.end(), name) == m_setTriggers.end())
        m_setTriggers.push_back(name);
}

void Animator::ResetTrigger(const std::string& name) {
    VORN_MAIN_THREAD_ONLY(*this, "Animator::ResetTrigger");
    std::erase(m_setTriggers, name);
}

bool Animator::IsTriggerSet(const std::string& name) const {
    return std::find(m_setTriggers.begin(), m_setTriggers.end(), name) != m_setTriggers.end();
}

bool Animator::GetBool(const std::string& name) const {
    // Uses find, as operator[] would add the parameter; one never set reads as false, as the
    // numeric getters read 0.
    auto it = m_bools.find(name);
    return it != m_bools.end() && it->second;
}

int Animator::GetInteger(const std::string& name) const {
    auto it = m_ints.find(name);
    return it == m_ints.end() ? 0 : it->second;
}

float Animator::GetFloat(const std::string& name) const {
    auto it = m_floats.find(name);
    return it == m_floats.end() ? 0.0f : it->second;
}

void Animator::AddTransition(const std::string& from, const std::string& trigger, const std::string& to) {
    VORN_MAIN_THREAD_ONLY(*this, "Animator::AddTransition");
    m_transitions.push_back({from, trigger, to});
}

// ---- scene text ----

namespace {
std::string Quote(const std::string& s) {
    // Escapes line breaks and quotes so that a text stays on its object's line.
    std::string out = "\"";
    for (char ch : s) {
        if (ch == '\n')
            out += "\\n";
        else if (ch == '"')
            out += "\\\"";
        else
            out += ch;
    }
    return out + "\"";
}

void Describe(const GameObject& o, int depth, std::ostringstream& out) {
    // An inactive object leaves out its whole subtree, as its children are inactive in the
    // hierarchy too.
    if (!o.activeInHierarchy()) return;
    out << std::string(static_cast<size_t>(depth) * 2, ' ') << o.name();
    for (auto& c : o.components()) {
        if (!c->enabled()) continue;
        const Component* p = c.get();
        if (auto* t = dynamic_cast<const Text*>(p)) {
            out << ' ' << Quote(t->text);
        } else if (auto* b = dynamic_cast<const Button*>(p)) {
            out << (b->IsClickable() ? " [button]" : " [button, disabled]");
        } else if (auto* tg = dynamic_cast<const Toggle*>(p)) {
            out << (tg->isOn() ? " [toggle on" : " [toggle off") << (tg->IsClickable() ? "]" : ", disabled]");
        } else if (auto* s = dynamic_cast<const Slider*>(p)) {
            char buf[64];
            // Fits the buffer: %g prints a float in at most 12 characters, so three of them and
            // the fixed text stay under 64.
            std::snprintf(buf, sizeof buf, " [slider %g of %g..%g]", s->value(), s->minValue, s->maxValue);
            out << buf;
        } else if (auto* f = dynamic_cast<const InputField*>(p)) {
            out << " [input " << Quote(f->DisplayText());
            if (f->text().empty() && !f->placeholder.empty()) out << " placeholder " << Quote(f->placeholder);
            out << (f->IsClickable() ? "]" : ", disabled]");
        } else if (auto* i = dynamic_cast<const Image*>(p)) {
            if (!i->sprite.empty()) {
                out << " <" << i->sprite.name;
                // Only a partial fill is worth a number: 0.75 prints 75%. Rounding can still show
                // 100% for 0.996.
                if (i->type == ImageType::Filled && i->fillAmount < 1)
                    out << ' ' << static_cast<int>(std::lround(i->fillAmount * 100)) << '%';
                out << '>';
            }
        } else if (auto* g = dynamic_cast<const CanvasGroup*>(p)) {
            // Marks this object only; its children are still listed below it.
            if (g->alpha <= 0) out << " (hidden)";
        }
    }
    out << '\n';
    for (auto& ch : o.children()) Describe(*ch, depth + 1, out);
}
}  // namespace

std::string DescribeObject(const GameObject& obj) {
    // Indentation starts at zero wherever the object sits in the tree; an inactive object gives an
    // empty string.
    std::ostringstream out;
    Describe(obj, 0, out);
    return out.str();
}

std::string DescribeScene(Player& player) {
    std::ostringstream out;
    for (auto& r : player.Scene()) Describe(*r, 0, out);
    return out.str();
}

}  // namespace platform
