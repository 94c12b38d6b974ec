#include "foundation/VORN_NativePlugController.h"

#include <cstdint>
#include <exception>

#include "foundation/Loom.h"
#include "platform/runtime/Player.h"

VORN_NativePlugController* VORN_NativePlugController::Instance() {
    return platform::CurrentInstance<VORN_NativePlugController>();
}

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
    // On the main thread the queue would run it at once; do so even before a Loom exists. A failing
    // plugin call stays inside this step, as a queued action's would.
    if (platform::Player::Current() == &player() && player().IsMainThread()) {
        try {
            work(*this);
        } catch (const std::exception& e) {
            player().LogException(e, "VORN_NativePlugController");
        }
        return;
    }
    // Another thread may not touch this component: the main thread finds it again by its id.
    const uint64_t id = InstanceId();
    Loom::QueueOnMainThread([id, work] {
        platform::Player* p = platform::Player::Current();
        if (!p) return;
        for (VORN_NativePlugController* c : p->FindObjectsOfType<VORN_NativePlugController>(true))
            if (c->InstanceId() == id) work(*c);
    });
}

void VORN_NativePlugController::ShowToast(const std::string& message, bool isShort) {
    OnMainThread(
        [message, isShort](VORN_NativePlugController& c) { c.Plugin().ShowToast(message, isShort); });
}

void VORN_NativePlugController::ShowNativeSpinner(const std::string& message) {
    OnMainThread([message](VORN_NativePlugController& c) { c.Plugin().ShowProgress(message); });
}

void VORN_NativePlugController::StopNativeSpinner() {
    OnMainThread([](VORN_NativePlugController& c) {
        if (c.plugin) c.plugin->HideProgress();
    });
}

platform::PixelRect VORN_NativePlugController::GetSafeArea() {
    return Plugin().GetSareArea();
}

void VORN_NativePlugController::Vibrate() {
    player().Device().Vibrate();
}
