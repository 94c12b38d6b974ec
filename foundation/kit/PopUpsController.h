#pragma once
// Base of every kit window. A window is shown once (RefreshWindow, open sound, in-animation, then
// its controls turn interactable and OpenEvent runs) and closed once (close sound, deactivated at
// once, CloseEvent runs). A window closed before its in-animation ends stays closed: the late
// completion no longer makes it visible.

#include <functional>
#include <string>

#include "platform/runtime/Audio.h"
#include "platform/runtime/Component.h"
#include "platform/runtime/Widgets.h"

namespace Kesh {

class SoundMaster;

class PopUpsController : public platform::Cloneable<PopUpsController> {
public:
    std::string description;
    platform::Event<PopUpsController*> OpenEvent;   // the in-animation has finished
    platform::Event<PopUpsController*> CloseEvent;  // the window has closed
    platform::AudioClipPtr openClip, closeClip;     // the window's own sounds, optional
    bool playOpen = true;
    bool playClose = true;
    bool open = false;   // shown once
    bool close = false;  // closed once

    bool IsVisible() const { return m_isVisible; }

    void ShowWindow() { ShowWindow(playOpen); }
    void ShowWindow(bool playSound);
    void CloseWindow() { CloseWindow(playClose); }
    void CloseWindow(bool playSound);
    // Appends the callbacks (each when given) to OpenEvent and CloseEvent.
    void PopUpInit(std::function<void(PopUpsController*)> openDel,
                   std::function<void(PopUpsController*)> closeDel);
    // The window's own buttons, toggles and input fields, inactive ones included.
    void SetControlActivity(bool activity);

    // A window fills its content here, before it is shown.
    virtual void RefreshWindow() {}
    // The kit sound manager, or null.
    SoundMaster* Sound() const;

    void RemapReferences(const platform::CloneMap& map) override;
    std::string TypeName() const override { return "Kesh::PopUpsController"; }

private:
    void PlayWindowSound(bool opening);
    bool m_isVisible = false;
};

// A plain window.
class ScreenPU : public platform::Cloneable<ScreenPU, PopUpsController> {
public:
    std::string TypeName() const override { return "Kesh::ScreenPU"; }
};

// The about window; its content is scene data.
class AboutPopUp : public platform::Cloneable<AboutPopUp, PopUpsController> {
public:
    void RefreshWindow() override { PopUpsController::RefreshWindow(); }
    std::string TypeName() const override { return "Kesh::AboutPopUp"; }
};

}  // namespace Kesh
