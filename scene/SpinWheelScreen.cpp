// The fortune-wheel screen: the title, the counting balance, the won amount, spin and close.

#include "foundation/core/ScriptLocalization.h"
#include "foundation/shell/GameManager.h"
#include "lobby/SpinWheelUI.h"
#include "platform/runtime/Widgets.h"
#include "scene/SceneKit.h"
#include "scene/ScreenBuilders.h"

// Hands the shell the screen and the component its title and two buttons. The running number and
// the wheel picture are reachable only as named children, since their pointers are not kept here.
void BuildSpinWheelScreen(MainSceneParts& parts) {
    platform::GameObject* screen = SceneKit::Screen(parts.screens, "SpinWheelUI", false);
    SpinWheelUI* wheel = screen->AddComponent<SpinWheelUI>();
    parts.shell->SpinWheelUI = screen;

    wheel->SpinTypeText = SceneKit::Label(screen, "SpinTypeText", "");
    SceneKit::Label(screen, "RunningNumberText", "0");
    SceneKit::Picture(screen, "Wheel", "fortune_wheel");
    wheel->SpinButton = SceneKit::Button(screen, "SpinButton", ScriptLocalization::UI_SPIN());
    // Spinning starts disabled, so a click has no effect until other code enables the button.
    wheel->SpinButton->interactable = false;
    wheel->CloseButton = SceneKit::Button(screen, "CloseButton", ScriptLocalization::UI_CLOSE());
    SceneKit::Bind(wheel->CloseButton, wheel, &SpinWheelUI::BackToLobby);
}
