#pragma once
// The full-screen modal mask's progress display. The popup manager sets ShowProgressBar and
// ShowSliderBar before it activates the mask; the mask reads them when it becomes active: an
// indeterminate progress bar that runs while the mask is shown, or a slider that fills over
// TimeoutSeconds and starts again from its minimum.

#include <string>

#include "platform/runtime/Component.h"
#include "platform/runtime/Widgets.h"

class MaskUI : public platform::Cloneable<MaskUI> {
public:
    float sliderBarValue = 0;
    platform::Slider* SliderBar = nullptr;
    float TimeoutSeconds = 30;
    platform::GameObject* Progressbar = nullptr;  // the indeterminate bar; runs while shown
    bool ShowProgressBar = false;
    bool ShowSliderBar = false;

    // The progress bar's animation runs.
    bool ProgressBarRunning() const { return m_progressRunning; }

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void RemapReferences(const platform::CloneMap& map) override;
    std::string TypeName() const override { return "MaskUI"; }

private:
    bool m_progressRunning = false;
};
