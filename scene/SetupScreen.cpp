// The settings screen: the player and game pages behind their buttons, and the way back.

#include "foundation/GameManager.h"
#include "lobby/SetupUI.h"
#include "platform/runtime/Widgets.h"
#include "scene/SceneKit.h"
#include "scene/ScreenBuilders.h"

void BuildSetupScreen(MainSceneParts& parts) {
    platform::GameObject* screen = SceneKit::Screen(parts.screens, "SetupUI", false);
    SetupUI* setup = screen->AddComponent<SetupUI>();
    parts.shell->SetupUI = screen;

    setup->PlayerButton = SceneKit::Button(screen, "Player", "Player");
    SceneKit::Bind(setup->PlayerButton, setup, &SetupUI::OnSetupPlayer);
    setup->GameButton = SceneKit::Button(screen, "Game", "Game");
    SceneKit::Bind(setup->GameButton, setup, &SetupUI::OnSetupGame);
    for (auto [page, name] : {std::pair{&setup->PlayerSetupListView, "PlayerSetupListView"},
                              std::pair{&setup->GameSetupListView, "GameSetupListView"}}) {
        *page = screen->CreateChild(name);
        (*page)->AddComponent<platform::ScrollRect>()->content = (*page)->CreateChild("Content");
    }
    SceneKit::Bind(SceneKit::Button(screen, "Back", "Back"), setup, &SetupUI::BackToLobby);
}
