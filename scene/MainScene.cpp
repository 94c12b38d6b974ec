#include "scene/MainScene.h"

#include "foundation/audio/AudioClipCatalog.h"
#include "foundation/core/Loom.h"
#include "foundation/shell/GameManager.h"
#include "platform/runtime/Player.h"
#include "platform/runtime/Widgets.h"
#include "scene/SceneKit.h"
#include "scene/ScreenBuilders.h"

void MainScene::Build(platform::Player& player) {
    if (!player.Audio().FindClip("Click")) AudioClipCatalog::Register(player);

    // The work queue comes first in the scene, so it has recorded the main thread before any other
    // component starts and queues work.
    player.CreateObject("Loom")->AddComponent<Loom>();

    MainSceneParts parts{player};
    parts.shell = BuildServices(parts);

    platform::GameObject* canvas = player.CreateObject(kCanvas);
    canvas->SetTag(kCanvas);
    canvas->transform().sizeDelta = {kCanvasWidth, kCanvasHeight};
    canvas->AddComponent<platform::Canvas>();
    parts.canvas = canvas;

    // The screens, bottom to top; the landing screen is the last, the only one shown.
    parts.screens = SceneKit::Screen(canvas, kScreens, true);
    BuildGameScreens(parts);
    BuildLobbyScreen(parts);
    BuildTableListScreen(parts);
    BuildRoundsTableListScreen(parts);
    BuildShopScreen(parts);
    BuildSetupScreen(parts);
    BuildMissionsScreen(parts);
    BuildSpinWheelScreen(parts);
    BuildSignUpScreen(parts);
    BuildLoginEmailScreen(parts);
    BuildLoginScreen(parts);

    BuildModalLayer(parts);
    BuildGameListPickerTemplate(parts);
    BuildDeleteAccountPickerTemplate(parts);
    BuildTableDialogTemplates(parts);

    // The shell starts last: its reset of the lobby finds the popup manager, the preferences and
    // the screens started.
    parts.shell->gameObject()->SetAsLastSibling();
}

void MainScene::Register(platform::Player& player) {
    player.RegisterScene(kName, &MainScene::Build);
}

platform::GameObject* MainScene::Canvas(platform::Player& player) {
    return player.FindWithTag(kCanvas);
}

platform::GameObject* MainScene::Screens(platform::Player& player) {
    platform::GameObject* canvas = Canvas(player);
    return canvas ? canvas->Find(kScreens) : nullptr;
}
