#pragma once
// The scene singleton through which the app reaches the native alert plugin (toasts, the progress
// spinner, the safe area) and the vibrator. The plugin is made on first use, named after the
// controller's own object, so its "start" call happens on the first toast, spinner or safe-area
// request.
//
// ShowToast, ShowNativeSpinner and StopNativeSpinner may be called from any thread whose current
// Player is the controller's: they hand their work to the main thread (Loom). The rest is main
// thread only.

#include <memory>
#include <string>

#include "foundation/native/Alert_Base.h"
#include "platform/runtime/Component.h"
#include "platform/runtime/SystemInfo.h"

class VORN_NativePlugController : public platform::Cloneable<VORN_NativePlugController> {
public:
    std::unique_ptr<Vorn::Plugins::Alert_Base> plugin;  // may be set beforehand (another form)

    // The controller registered when the scene loaded, else the first found, cached; null without one.
    static VORN_NativePlugController* Instance();

    VORN_NativePlugController() = default;
    VORN_NativePlugController(const VORN_NativePlugController& o);  // the copy makes its own plugin

    void ShowToast(const std::string& message, bool isShort);
    void ShowNativeSpinner(const std::string& message);
    // Only when the plugin exists.
    void StopNativeSpinner();
    // The plugin's safe area: the full screen in pixels.
    platform::PixelRect GetSafeArea();
    void Vibrate();
    void StopProcessingWheel() {}

    void Awake() override;
    std::string TypeName() const override { return "VORN_NativePlugController"; }

private:
    Vorn::Plugins::Alert_Base& Plugin();
    // Runs `work` on this controller on the main thread (at once when already there).
    template <class F>
    void OnMainThread(F work);
};
