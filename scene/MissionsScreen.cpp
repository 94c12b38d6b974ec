// The missions screen: the missions list and the way back.

#include "foundation/core/ScriptLocalization.h"
#include "foundation/shell/GameManager.h"
#include "lobby/MissionBonusUI.h"
#include "platform/runtime/Widgets.h"
#include "scene/SceneKit.h"
#include "scene/ScreenBuilders.h"

// The screen starts hidden. The shell keeps its root object, while the MissionBonusUI component on
// it keeps the list, so parts.shell must be set before the call.
void BuildMissionsScreen(MainSceneParts& parts) {
    platform::GameObject* screen = SceneKit::Screen(parts.screens, "MissionBonusUI", false);
    MissionBonusUI* missions = screen->AddComponent<MissionBonusUI>();
    parts.shell->MissionBonusUI = screen;

    SceneKit::Label(screen, "Title", ScriptLocalization::UI_MISSIONS());
    platform::GameObject* list = screen->CreateChild("MissionListView");
    // The scroll area moves its "Content" child, which is made empty here; no mission rows are
    // built with the screen.
    list->AddComponent<platform::ScrollRect>()->content = list->CreateChild("Content");
    missions->MissionListView = list;
    SceneKit::Bind(SceneKit::Button(screen, "Back", ScriptLocalization::UI_BACK()), missions,
                   &MissionBonusUI::BackToLobby);
}
