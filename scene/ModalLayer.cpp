// The modal layer above the screens: the sliding layers' parent, the loading overlay (its mask and its
// window with the prompt and the bar), the snack bar, the input mask, the popup manager and the kit's
// window controller (its windows are made under its object, above everything else); and the back
// handler on the canvas with its leave-the-app confirmation.

#include "foundation/core/ScriptLocalization.h"
#include "foundation/kit/PopUpsController.h"
#include "foundation/kit/SimpleSlider.h"
#include "foundation/kit/SlotGuiController.h"
#include "foundation/ui/LoadingUI.h"
#include "foundation/ui/MaskUI.h"
#include "foundation/ui/VORN_BackHandler.h"
#include "foundation/ui/VORN_GUIEvents.h"
#include "foundation/ui/VORN_Popup.h"
#include "foundation/ui/VORN_PopupCloser.h"
#include "foundation/ui/VORN_PopupManager.h"
#include "foundation/ui/VORN_SnackBar.h"
#include "platform/runtime/Player.h"
#include "scene/MainScene.h"
#include "scene/SceneKit.h"
#include "scene/ScreenBuilders.h"

namespace {

constexpr float kSnackBarHeight = 160;

// Leave the app? Ok finishes the back action (the app goes to the background), Cancel only closes.
const platform::GameObject* BuildQuitConfirmPopup(platform::Player& p) {
    platform::GameObject* t = p.CreateTemplate("QuitConfirmPopup");
    t->AddComponent<VORN_Popup>();
    t->AddComponent<platform::Animator>()->defaultState = "Open";
    t->AddComponent<VORN_PopupCloser>();
    VORN_GUIEvents* events = t->AddComponent<VORN_GUIEvents>();
    SceneKit::Label(t, "Message", ScriptLocalization::UI_LEAVE_GAME());
    SceneKit::Bind(SceneKit::Button(t, "Ok", ScriptLocalization::UI_OK()), events,
                   &VORN_GUIEvents::ClosePopupAndQuit);
    SceneKit::Bind(SceneKit::Button(t, "Cancel", ScriptLocalization::UI_CANCEL()), events,
                   &VORN_GUIEvents::ClosePopup);
    return t;
}

}  // namespace

void BuildModalLayer(MainSceneParts& parts) {
    platform::Player& p = parts.player;
    platform::GameObject* canvas = parts.canvas;

    VORN_BackHandler* back = canvas->AddComponent<VORN_BackHandler>();
    back->backMode = BackMode::Quit;
    back->askToConfirm = true;
    back->confirmPopupPrefab = BuildQuitConfirmPopup(p);

    platform::GameObject* layers = SceneKit::Screen(canvas, "Layers", true);

    platform::GameObject* loadingObj = canvas->CreateChild("LoadingUI");
    LoadingUI* loading = loadingObj->AddComponent<LoadingUI>();
    loading->Mask = SceneKit::Screen(loadingObj, "LoadingMask", false);
    // The overlay's window lies above its mask and is shown again at every show.
    platform::GameObject* window = SceneKit::Screen(loadingObj, "LoadingWindow", false);
    SceneKit::Label(window, "Prompt", "");
    platform::GameObject* progressObj = window->CreateChild("ProgressBar");
    progressObj->AddComponent<Kesh::SimpleSlider>()->fillImage = progressObj->AddComponent<platform::Image>();
    loading->LoadGroup = window->AddComponent<Kesh::ScreenPU>();

    platform::GameObject* barObj = canvas->CreateChild("SnackBar");
    barObj->transform().sizeDelta = {MainScene::kCanvasWidth, kSnackBarHeight};
    VORN_SnackBar* bar = barObj->AddComponent<VORN_SnackBar>();
    bar->messageText = SceneKit::Label(barObj, "Message", "");
    bar->button = SceneKit::Button(barObj, "SnackButton", "");
    bar->buttonText = SceneKit::Label(bar->button->gameObject(), "Caption", "");
    barObj->SetActive(false);

    platform::GameObject* maskObj = SceneKit::Screen(canvas, "Mask", false);
    MaskUI* mask = maskObj->AddComponent<MaskUI>();
    mask->Progressbar = maskObj->CreateChild("Progressbar");
    mask->SliderBar = maskObj->CreateChild("SliderBar")->AddComponent<platform::Slider>();

    VORN_PopupManager* manager = canvas->CreateChild("PopupManager")->AddComponent<VORN_PopupManager>();
    manager->snackBar = bar;
    manager->BackHandler = back;
    manager->MaskUI = mask;
    manager->MoveInLayerParent = layers;

    canvas->CreateChild("SlotGuiController")->AddComponent<Kesh::SlotGuiController>();
}
