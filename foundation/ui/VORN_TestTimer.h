#pragma once
// A per-frame driver: while it is enabled it calls its controller's UpdateTimer once per frame
// update. The loading layer makes itself the controller of its timer. A failure of the controller
// goes to the failure hook and the timer goes on.

#include <string>

#include "platform/runtime/Component.h"
#include "platform/runtime/Object.h"

class ITestTimerController {
public:
    virtual ~ITestTimerController() = default;
    virtual void UpdateTimer() = 0;
};

class VORN_TestTimer : public platform::Cloneable<VORN_TestTimer> {
public:
    // The controller, or null. A controller that is a component is dropped once it is destroyed.
    ITestTimerController* TestTimerController() const;
    void SetTestTimerController(ITestTimerController* controller);

    void Update() override;
    void RemapReferences(const platform::CloneMap& map) override;
    std::string TypeName() const override { return "VORN_TestTimer"; }

private:
    ITestTimerController* m_controller = nullptr;
    bool m_controllerIsComponent = false;
    platform::Weak<platform::Component> m_controllerComponent;  // set when the controller is one
};
