/*
 * Forwards each frame update to a controller kept as a raw interface pointer, with a weak
 * component reference beside it that tells whether the pointer may still be used. The setter fills
 * both, the getter checks them before handing the pointer out, and remapping goes back through the
 * setter so that they stay in step.
 */
#include "foundation/ui/VORN_TestTimer.h"

#include <exception>

#include "foundation/core/VORN_FormatHelper.h"
#include "platform/runtime/GameObject.h"

ITestTimerController* VORN_TestTimer::TestTimerController() const {
    // Whether it is a component was learnt while it was alive: a destroyed one must not be touched,
    // not even to ask its type.
    if (m_controllerIsComponent && !m_controllerComponent) return nullptr;
    return m_controller;
}

void VORN_TestTimer::SetTestTimerController(ITestTimerController* controller) {
    auto* asComponent = dynamic_cast<platform::Component*>(controller);
    // A controller that is not a component has no liveness check, so it must be replaced or set to
    // null before it dies.
    m_controller = controller;
    m_controllerIsComponent = asComponent != nullptr;
    m_controllerComponent = platform::Weak<platform::Component>(asComponent);
}

void VORN_TestTimer::Update() {
    try {
        if (ITestTimerController* controller = TestTimerController()) controller->UpdateTimer();
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "VORN_TestTimer.Update");
    } catch (...) {
        VORN_FormatHelper::LogException("VORN_TestTimer.Update");
    }
}

void VORN_TestTimer::RemapReferences(const platform::CloneMap& map) {
    if (auto* c = m_controllerComponent.get()) {
        auto* remapped = map.Remap(c);
        if (remapped != c) SetTestTimerController(dynamic_cast<ITestTimerController*>(remapped));
    }
}
