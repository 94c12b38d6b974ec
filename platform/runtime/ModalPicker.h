#pragma once
// Modal pickers of the widget package: a dialog made from a template for one value. The opener
// hands it a default value and two callbacks; the dialog ends either with a choice (Confirm: the
// select callback gets the chosen value) or with a cancel (Cancel: the cancel callback), and then
// closes: BeforeClose runs and its object is destroyed at the end of the frame. Only the first
// ending counts, so a second tap in the closing frame reports nothing. A callback that throws is
// logged and the dialog still closes.
//
// The dialog is made under the object tagged "MainCanvas" (the scene root when there is none) and
// drawn on top of its siblings. Main thread only.
//
//     class ColourPicker : public platform::Cloneable<ColourPicker, platform::ModalPicker<Colour>> {
//         void BeforeOpen(const Colour& c) override { pickerValue = c; }
//         ...  Confirm(pickerValue);  /  Cancel();
//     };
//     ColourPicker::Open(*tmpl, Colour{}, [](const Colour& c) { ... }, [] { ... });

#include <exception>
#include <functional>
#include <string>
#include <utility>

#include "platform/runtime/Component.h"
#include "platform/runtime/GameObject.h"
#include "platform/runtime/Player.h"

namespace platform {

class ModalPickerBase : public Component {
public:
    static constexpr const char* CONTAINER_TAG = "MainCanvas";

    ModalPickerBase() = default;
    ModalPickerBase(const ModalPickerBase& o) : Component(o) {}  // a copy has not been opened

    // Opened and not yet ended.
    bool IsOpen() const { return m_open && !m_ended; }
    bool IsClosing() const { return m_ended; }

    // The cancel callback, then the close; nothing once the dialog has ended.
    void Cancel();

    // Where new dialogs are made in `player`: the object tagged "MainCanvas", else null (the root).
    static GameObject* Container(Player& player);

protected:
    virtual void BeforeClose() {}
    // Marks the dialog ended; false when it already was (or was never opened).
    bool BeginEnd();
    // BeforeClose, then the object's destroy.
    void Close();
    // Runs a callback of the opener; what it throws goes to the Player's log.
    void RunCallback(const std::function<void()>& call, const char* what);
    virtual void CallCancel() = 0;

    bool m_open = false;
    bool m_ended = false;
};

template <class TValue>
class ModalPicker : public ModalPickerBase {
public:
    using SelectAction = std::function<void(const TValue& value)>;
    using CancelAction = std::function<void()>;

    ModalPicker() = default;
    ModalPicker(const ModalPicker& o) : ModalPickerBase(o) {}  // callbacks belong to the opened copy

    // A copy of the template's object under `parent` (null: Container), active and last among its
    // siblings, given `defaultValue` through BeforeOpen. Null when the template has no object.
    static ModalPicker* Open(const ModalPicker& tmpl, TValue defaultValue, SelectAction onSelect,
                             CancelAction onCancel, GameObject* parent = nullptr) {
        GameObject* src = tmpl.gameObject();
        if (!src) return nullptr;
        Player& p = src->player();
        if (!parent) parent = Container(p);
        ModalPicker* picker = p.Instantiate(tmpl, parent);
        if (!picker) return nullptr;
        picker->m_onSelect = std::move(onSelect);
        picker->m_onCancel = std::move(onCancel);
        picker->m_open = true;
        picker->gameObject()->SetActive(true);
        picker->gameObject()->SetAsLastSibling();
        picker->BeforeOpen(defaultValue);
        return picker;
    }

    // The select callback with `value`, then the close; nothing once the dialog has ended.
    void Confirm(const TValue& value) {
        if (!BeginEnd()) return;
        SelectAction call = std::move(m_onSelect);
        m_onCancel = nullptr;
        if (call) RunCallback([&call, &value] { call(value); }, "picker select");
        Close();
    }

protected:
    virtual void BeforeOpen(const TValue& defaultValue) { (void)defaultValue; }

private:
    void CallCancel() override {
        CancelAction call = std::move(m_onCancel);
        m_onSelect = nullptr;
        if (call) RunCallback(call, "picker cancel");
    }

    SelectAction m_onSelect;
    CancelAction m_onCancel;
};

}  // namespace platform
