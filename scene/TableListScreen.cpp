// The table list of one-on-one, multiplayer and side-bet tables, shown over the lobby. Its title,
// rows and speed filter are filled in when a list is shown.

#include "foundation/audio/VORN_SoundBase.h"
#include "foundation/core/ScriptLocalization.h"
#include "foundation/shell/GameManager.h"
#include "platform/runtime/Widgets.h"
#include "scene/SceneKit.h"
#include "scene/ScreenBuilders.h"

void BindBackToLobby(platform::Button* button, platform::GameObject* screen) {
    SceneKit::Bind(button, &VORN_SoundBase::ClosePop, [screen] {
        if (GameManager* gm = GameManager::Instance()) {
            gm->ShowUI(screen, false);
            gm->ShowLobby(true, false, true, true);
        }
    });
}

platform::GameObject* BuildTableListLayout(MainSceneParts& parts, const char* name) {
    platform::GameObject* screen = SceneKit::Screen(parts.screens, name, false);
    SceneKit::Label(screen, "TitleText", "");
    SceneKit::Label(screen, "ChipAmountText", "0");
    platform::GameObject* speed = screen->CreateChild("Speed");
    SceneKit::Toggle(speed, "SpeedSlow", ScriptLocalization::UI_SPEED_NORMAL(), true);
    SceneKit::Toggle(speed, "SpeedFast", ScriptLocalization::UI_SPEED_FAST(), false);
    platform::GameObject* list = screen->CreateChild("ListView");
    list->AddComponent<platform::ScrollRect>()->content = list->CreateChild("Content");
    SceneKit::Bind(SceneKit::Button(screen, "PlayNow", ScriptLocalization::UI_PLAY_NOW()),
                   &VORN_SoundBase::Button, [] {
                       if (GameManager* gm = GameManager::Instance()) gm->PlayNow();
                   });
    BindBackToLobby(SceneKit::Button(screen, "Back", ScriptLocalization::UI_BACK()), screen);
    return screen;
}

void BuildTableListScreen(MainSceneParts& parts) {
    parts.shell->TableListUI = BuildTableListLayout(parts, "TableListUI");
}
