/*
 * Sends alerts, toasts and a progress spinner to the native plugin and passes the user's answer on
 * to listeners. Outgoing calls go through Plugin(), while an answer comes in by method name
 * through ReceiveJavaMessage, which leads to the log line and the event.
 */
#include "foundation/native/Alert.h"

#include "platform/runtime/Log.h"
#include "platform/runtime/Player.h"

namespace Vorn::Plugins {

namespace {

struct AlertStatics {
    int32_t index = 0;
};

}  // namespace

int32_t& Alert::index() {
    return platform::CurrentStatics<AlertStatics>().index;
}

// The plugin is left out because a unique_ptr cannot be copied; the copy begins with none and gets
// its own in Start or Plugin().
Alert::Alert(const Alert& o)
    : platform::Cloneable<Alert>(o), text(o.text), alertDidFinishWithResult(o.alertDidFinishWithResult) {}

// Replaces a plugin that Plugin() may have made earlier.
void Alert::Start() {
    plugin = Alert_Base::pluginWithGameObjectName(name());
}

Alert_Base& Alert::Plugin() {
    // Bound controls may be pressed before the first Start has run.
    if (!plugin) plugin = Alert_Base::pluginWithGameObjectName(name());
    return *plugin;
}

void Alert::Show() {
    Plugin().ShowAlertWithAttributes(text.title, text.message, text.buttonTitle, text.cancelButtonTitle);
    ShowToast();
}

void Alert::ShowToast() {
    int32_t& i = index();
    // The low bit also gives the parity of negative numbers, where % 2 could yield -1, so the
    // alternation holds after the counter wraps.
    const bool odd = (i & 1) != 0;
    Plugin().ShowToast("訊息測試", !odd);
    if (odd)
        HideProgress();
    else
        ShowProgress("載入中...");
    i = static_cast<int32_t>(static_cast<uint32_t>(i) + 1u);  // wraps instead of overflowing
}

void Alert::ShowProgress(const std::string& message) {
    Plugin().ShowProgress(message);
    StartCoroutine(HideProgressLater(kProgressSeconds));
}

void Alert::HideProgress() {
    Plugin().HideProgress();
}

platform::Routine Alert::HideProgressLater(float seconds) {
    co_await platform::WaitForSeconds{seconds};
    HideProgress();
}

void Alert::AlertDidFinishWithResult(const std::string& selectedButtonTitle) {
    player().Log().Log("Button '" + selectedButtonTitle + "' selected.");
    alertDidFinishWithResult.Invoke(selectedButtonTitle);
}

bool Alert::ReceiveJavaMessage(const std::string& methodName, const std::string& message) {
    // The name must match exactly; false tells the caller that the message was not handled here.
    if (methodName != "AlertDidFinishWithResult") return false;
    AlertDidFinishWithResult(message);
    return true;
}

}  // namespace Vorn::Plugins
