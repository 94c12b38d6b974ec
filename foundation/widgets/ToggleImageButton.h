#pragma once
// An on/off button drawn with two images: OnImage shows while on, OffImage while off. The button's
// click is wired (by the scene) to OnClick, which plays the toggle sound, flips the state and
// reports it to ClickAction.

#include <functional>
#include <string>

#include "platform/runtime/Component.h"
#include "platform/runtime/Widgets.h"

class ToggleImageButton : public platform::Cloneable<ToggleImageButton> {
public:
    platform::Button* Button = nullptr;
    platform::Image* OnImage = nullptr;
    platform::Image* OffImage = nullptr;
    std::function<void(bool isOn)> ClickAction;

    bool IsOn() const { return m_IsOn; }
    // Stores the state and shows the matching image (the other hidden).
    void SetIsOn(bool on);
    virtual void OnClick();

    void RemapReferences(const platform::CloneMap& map) override;
    std::string TypeName() const override { return "ToggleImageButton"; }

private:
    void UpdateImages();
    bool m_IsOn = false;
};
