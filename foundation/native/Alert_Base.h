#pragma once
// The app side of the native alert plugin: system alerts, toasts, a progress spinner and the safe
// area. One form per platform, made by one factory; the plugin answers an alert with the message
// "AlertDidFinishWithResult" (the title of the chosen button) to the scene object named at creation.

#include <memory>
#include <string>

#include "platform/runtime/SystemInfo.h"

namespace platform {
class Player;
}

namespace Vorn::Plugins {

class Alert_Base {
public:
    std::string gameObjectName;

    Alert_Base(platform::Player& player, std::string gameObjectName);
    virtual ~Alert_Base();
    Alert_Base(const Alert_Base&) = delete;
    Alert_Base& operator=(const Alert_Base&) = delete;

    // The editor form inside the engine's editor, otherwise the Android form; made for the current
    // Player (throws std::logic_error without one), with Setup already run.
    static std::unique_ptr<Alert_Base> pluginWithGameObjectName(const std::string& gameObjectName);
    // A given form: constructed, then Setup.
    template <class T>
    static std::unique_ptr<Alert_Base> Make(platform::Player& player, const std::string& gameObjectName) {
        std::unique_ptr<Alert_Base> plugin = std::make_unique<T>(player, gameObjectName);
        plugin->Setup();
        return plugin;
    }

    virtual void Setup() {}
    virtual void ShowAlertWithAttributes(const std::string& title, const std::string& message,
                                         const std::string& buttonTitle,
                                         const std::string& cancelButtonTitle) {
        (void)title, (void)message, (void)buttonTitle, (void)cancelButtonTitle;
    }
    virtual void ShowToast(const std::string& message, bool isShort) { (void)message, (void)isShort; }
    virtual void ShowProgress(const std::string& message) { (void)message; }
    virtual void HideProgress() {}
    // (0, 0, screen width, screen height) in pixels.
    virtual platform::PixelRect GetSareArea();

protected:
    platform::Player& m_player;
};

}  // namespace Vorn::Plugins
