/*
 * Turns a press into an animator trigger followed by a delayed click event, so listeners hear of
 * the click 0.1 s after the trigger is set.
 */
#include "foundation/ui/VORN_AnimatedButton.h"

#include "platform/runtime/GameObject.h"

void VORN_AnimatedButton::Start() {
    m_animator = GetComponent<platform::Animator>();
}

void VORN_AnimatedButton::OnPointerDown(platform::PointerEventData& e) {
    if (e.button != 0 || !IsInteractable() || !isActiveAndEnabled()) return;
    Press();
}

void VORN_AnimatedButton::Press() {
    // Tested here as well as in OnPointerDown, because Press is public and can be called without a
    // pointer event.
    if (!isActiveAndEnabled()) return;
    if (m_animator) m_animator->SetTrigger("Pressed");
    Invoke("InvokeOnClickAction", kClickDelay, [this] { InvokeOnClickAction(); });
}

void VORN_AnimatedButton::InvokeOnClickAction() {
    m_OnClick.Invoke();
}

void VORN_AnimatedButton::RemapReferences(const platform::CloneMap& map) {
    m_OnClick.RemapReferences(map);
    map.RemapInPlace(m_animator);
}
