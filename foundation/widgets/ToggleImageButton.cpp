/*
 * Keeps an on/off flag and two images in step. OnClick goes through SetIsOn before it calls the
 * action, so the action sees the new state; SetIsOn alone plays no sound and calls no action.
 */
#include "foundation/widgets/ToggleImageButton.h"

#include <exception>

#include "foundation/audio/VORN_SoundBase.h"
#include "foundation/core/VORN_ActionHelper.h"
#include "foundation/core/VORN_FormatHelper.h"
#include "platform/runtime/GameObject.h"

void ToggleImageButton::SetIsOn(bool on) {
    m_IsOn = on;
    UpdateImages();
}

void ToggleImageButton::UpdateImages() {
    // A standard exception is logged here and goes no further, so OnClick still reaches
    // ClickAction.
    try {
        if (OnImage) OnImage->gameObject()->SetActive(m_IsOn);
        if (OffImage) OffImage->gameObject()->SetActive(!m_IsOn);
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "ToggleImageButton.UpdateImages");
    }
}

void ToggleImageButton::OnClick() {
    VORN_SoundBase::PlayEffect(&VORN_SoundBase::Toggle);
    SetIsOn(!m_IsOn);
    VORN_ActionHelper::CallNextAction(ClickAction, m_IsOn);
}

void ToggleImageButton::RemapReferences(const platform::CloneMap& map) {
    map.RemapInPlace(Button);
    map.RemapInPlace(OnImage);
    map.RemapInPlace(OffImage);
}
