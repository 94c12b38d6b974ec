/*
 * Passes the alert plugin's operations to a Java class over the player's bridge. The constructor
 * only records the bridge and class name; Setup makes the single static call, while the shared
 * helper serves the operations on the plugin object.
 */
#include "foundation/native/Alert_Android.h"

#include "platform/runtime/JavaBridge.h"
#include "platform/runtime/Player.h"

namespace Vorn::Plugins {

namespace {

platform::JavaValue Invoke(const Alert_Android::JavaClassHandle& cls, std::string_view method,
                           platform::JavaArgs args) {
    platform::JavaObjectPtr instance = cls.bridge->GetStatic(cls.name, "instance").AsObject();
    return cls.bridge->Call(instance, method, std::move(args));
}

}  // namespace

// The handle keeps a raw pointer to this player's bridge, so the plugin must not outlive the
// player.
Alert_Android::Alert_Android(platform::Player& player, std::string gameObjectName)
    : Alert_Base(player, std::move(gameObjectName)), _class{&player.Java(), kJavaClassName} {}

void Alert_Android::Setup() {
    _class.bridge->CallStatic(_class.name, "start", {gameObjectName});
}

void Alert_Android::ShowAlertWithAttributes(const std::string& title, const std::string& message,
                                            const std::string& buttonTitle,
                                            const std::string& cancelButtonTitle) {
    Invoke(_class, "showAlertWithAttributes", {title, message, buttonTitle, cancelButtonTitle});
}

void Alert_Android::ShowToast(const std::string& message, bool isShort) {
    Invoke(_class, "ShowToast", {message, isShort});
}

void Alert_Android::ShowProgress(const std::string& message) {
    Invoke(_class, "ShowProgressDialog", {message});
}

void Alert_Android::HideProgress() {
    Invoke(_class, "HideProgressDialog", {});
}

platform::PixelRect Alert_Android::GetSareArea() {
    // The qualified name picks the base's version; an unqualified call would reach this override
    // again and never end.
    return Alert_Base::GetSareArea();
}

}  // namespace Vorn::Plugins
