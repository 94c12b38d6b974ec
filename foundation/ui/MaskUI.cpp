/*
 * Picks one of two displays when the mask is enabled, an indeterminate bar or a slider, and moves
 * the slider by frame time; with both flags set, the indeterminate bar is the one displayed.
 */
#include "foundation/ui/MaskUI.h"

#include <exception>

#include "foundation/core/VORN_FormatHelper.h"
#include "platform/runtime/GameObject.h"
#include "platform/runtime/Player.h"

void MaskUI::OnEnable() {
    if (ShowProgressBar) {
        if (Progressbar) Progressbar->SetActive(true);
        if (SliderBar) SliderBar->gameObject()->SetActive(false);
        m_progressRunning = true;
    } else if (ShowSliderBar) {
        if (Progressbar) Progressbar->SetActive(false);
        if (SliderBar) SliderBar->gameObject()->SetActive(true);
        sliderBarValue = 0;
        if (SliderBar) SliderBar->SetValue(sliderBarValue);
    }
}

void MaskUI::OnDisable() {
    if (ShowProgressBar) m_progressRunning = false;
}

void MaskUI::Update() {
    if (!ShowSliderBar) return;
    try {
        // Adds the frame's share of the time limit: at 30 s, a 0.3 s frame adds 0.01. A limit of
        // zero or less skips the division and leaves the value where it is.
        if (TimeoutSeconds > 0) sliderBarValue += player().DeltaTime() / TimeoutSeconds;
        if (SliderBar) {
            if (sliderBarValue > SliderBar->maxValue) sliderBarValue = SliderBar->minValue;
            SliderBar->SetValue(sliderBarValue);
        }
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "MaskUI.Update");
    }
}

void MaskUI::RemapReferences(const platform::CloneMap& map) {
    map.RemapInPlace(SliderBar);
    map.RemapInPlace(Progressbar);
}
