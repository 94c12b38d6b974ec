/*
 * Gives the app one object for toasts, the spinner, the safe area and vibration. Toast and spinner
 * requests are wrapped as work for the main thread, which then reaches the plugin, while the safe
 * area and the vibrator are used directly.
 */
#include "foundation/native/VORN_NativePlugController.h"

#include <cstdint>
#include <exception>

#include "foundation/core/MainThreadCall.h"
#include "platform/runtime/Device.h"
#include "platform/runtime/Player.h"

VORN_NativePlugController* VORN_NativePlugController::Instance() {
    return platform::CurrentInstance<VORN_NativePlugController>();
}

// Copies only the component base. The plugin is uniquely owned and bound to the original's object
// name, so the copy starts with none.
VORN_NativePlugController::VORN_NativePlugController(const VORN_NativePlugController& o)
    : platform::Cloneable<VORN_NativePlugController>(o) {}

void VORN_NativePlugController::Awake() {
    player().Registry().SetInstance<VORN_NativePlugController>(this);
}

Vorn::Plugins::Alert_Base& VORN_NativePlugController::Plugin() {
    if (!plugin) plugin = Vorn::Plugins::Alert_Base::pluginWithGameObjectName(name());
    return *plugin;
}

template <class F>
void VORN_NativePlugController::OnMainThread(F work) {
    // A failing plugin call stays inside this step, as a queued action's would.
    RunOnMainThread(*this, [work](VORN_NativePlugController& c) {
        try {
            work(c);
        } catch (const std::exception& e) {
            c.player().LogException(e, "VORN_NativePlugController");
        }
    });
}

// The text is captured by value, because the work may run after the caller's string is gone.
void VORN_NativePlugController::ShowToast(const std::string& message, bool isShort) {
    OnMainThread(
        [message, isShort](VORN_NativePlugController& c) { c.Plugin().ShowToast(message, isShort); });
}

void VORN_NativePlugController::ShowNativeSpinner(const std::string& message) {
    OnMainThread([message](VORN_NativePlugController& c) { c.Plugin().ShowProgress(message); });
}

void VORN_NativePlugController::StopNativeSpinner() {
    OnMainThread([](VORN_NativePlugController& c) {
        // Tests the field instead of calling Plugin(), so stopping a spinner that was never shown
        // does not create the plugin and start the Java side.
        if (c.plugin) c.plugin->HideProgress();
    });
}

platform::PixelRect VORN_NativePlugController::GetSafeArea() {
    return Plugin().GetSareArea();
}

void VORN_NativePlugController::Vibrate() {
    player().Device().Vibrate();
}
