/*
 * Answers an alert by handing the first button's title to the dispatcher that also delivers Java
 * messages.
 */
#include "foundation/native/Alert_Editor.h"

#include "foundation/native/JavaMessageDispatcher.h"
#include "platform/runtime/JavaBridge.h"

namespace Vorn::Plugins {

void Alert_Editor::ShowAlertWithAttributes(const std::string& title, const std::string& message,
                                           const std::string& buttonTitle,
                                           const std::string& cancelButtonTitle) {
    (void)title, (void)message, (void)cancelButtonTitle;
    // Receivers run before this call returns, so a caller must be ready for the answer before it
    // asks for the alert.
    JavaMessageDispatcher::Deliver(m_player, {gameObjectName, "AlertDidFinishWithResult", buttonTitle});
}

}  // namespace Vorn::Plugins
