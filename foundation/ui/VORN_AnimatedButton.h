#pragma once
// A button that plays its "Pressed" animation before it reports the click: a left-button press on
// the interactable button sets the animator trigger and raises onClick 0.1 s later.

#include <string>

#include "platform/runtime/Input.h"
#include "platform/runtime/Widgets.h"

class VORN_AnimatedButton : public platform::Cloneable<VORN_AnimatedButton, platform::Selectable>,
                            public platform::IPointerDownHandler {
public:
    static constexpr float kClickDelay = 0.1f;

    platform::Event<> m_OnClick;
    platform::Animator* m_animator = nullptr;  // its own, found when it starts

    platform::Event<>& onClick() { return m_OnClick; }
    // While active: the "Pressed" trigger, then InvokeOnClickAction after kClickDelay.
    void Press();
    void InvokeOnClickAction();

    void OnPointerDown(platform::PointerEventData& e) override;
    void Start() override;
    void RemapReferences(const platform::CloneMap& map) override;
    std::string TypeName() const override { return "VORN_AnimatedButton"; }
};
