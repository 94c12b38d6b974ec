#pragma once
// The Android form of the alert plugin: every call goes through the Java bridge, on the calling
// thread, to the static members of the plugin's Java class and to the plugin object its static field
// "instance" holds (read anew for each call). The calls are not guarded: a missing class or object
// throws platform::JavaException to the caller.

#include <string>

#include "foundation/native/Alert_Base.h"

namespace platform {
class JavaBridge;
}

namespace Vorn::Plugins {

class Alert_Android : public Alert_Base {
public:
    static constexpr const char* kJavaClassName = "com.vornlabs.plugins.Alert";

    // The Java class: the bridge that reaches it and its name there.
    struct JavaClassHandle {
        platform::JavaBridge* bridge = nullptr;
        std::string name;
    };
    JavaClassHandle _class;

    Alert_Android(platform::Player& player, std::string gameObjectName);

    // "start" with the receiving object's name.
    void Setup() override;
    void ShowAlertWithAttributes(const std::string& title, const std::string& message,
                                 const std::string& buttonTitle,
                                 const std::string& cancelButtonTitle) override;
    void ShowToast(const std::string& message, bool isShort) override;
    void ShowProgress(const std::string& message) override;
    void HideProgress() override;
    // No Java call: the full screen.
    platform::PixelRect GetSareArea() override;
};

}  // namespace Vorn::Plugins
