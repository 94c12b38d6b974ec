#pragma once
// Lets a popup (a confirmation) finish the screen's back action when it closes: when the close
// button set execCloserJob, the popup's destruction runs the main canvas's back handler's
// ExecuteBack(false), which in the Quit mode sends the app to the background.

#include <string>

#include "platform/runtime/Component.h"
#include "platform/runtime/Object.h"
#include "platform/runtime/Widgets.h"

class VORN_BackHandler;
class VORN_Popup;

class VORN_PopupCloser : public platform::Cloneable<VORN_PopupCloser> {
public:
    VORN_Popup* popup = nullptr;
    platform::Weak<VORN_BackHandler> backHandler;
    bool execCloserJob = false;  // set by the close-and-quit button just before it closes

    VORN_PopupCloser() = default;
    VORN_PopupCloser(const VORN_PopupCloser& o);

    void Start() override;
    std::string TypeName() const override { return "VORN_PopupCloser"; }

private:
    void doCloserJob();

    platform::Event<>::ListenerId m_listener = 0;
};
