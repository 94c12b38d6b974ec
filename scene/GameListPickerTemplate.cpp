// The game-kind picker template: one button per game kind the app has data for, in the data's
// order, and a close button.

#include "foundation/core/ScriptLocalization.h"
#include "foundation/shell/GameManager.h"
#include "rooms/VORN_GameListPicker.h"
#include "scene/SceneKit.h"
#include "scene/ScreenBuilders.h"

void BuildGameListPickerTemplate(MainSceneParts& parts) {
    platform::GameObject* t = parts.player.CreateTemplate("GameListPicker");
    VORN_GameListPicker* picker = t->AddComponent<VORN_GameListPicker>();
    SceneKit::Label(t, "Title", ScriptLocalization::UI_GAMES());
    // Without game data the template still gets its title and close button, and Games stays empty.
    if (parts.shell->GameletManager)
        for (const GameletData& data : parts.shell->GameletManager->GameletList) {
            // Taken before the push, so it is the position this kind gets in Games: 0 for the
            // first button, 1 for the second. OnSelectGame receives this position, not the kind.
            const int index = static_cast<int>(picker->Games.size());
            picker->Games.push_back(data.GameletType);
            // The index is captured by value, so each button keeps its own number after the loop
            // has ended.
            SceneKit::Bind<VORN_GameListPicker>(
                SceneKit::Button(t, GameletTypeName(data.GameletType), GameKindDisplayName(data.GameletType)),
                picker, [index](VORN_GameListPicker& p) { p.OnSelectGame(index); });
        }
    SceneKit::Bind(SceneKit::Button(t, "Close", ScriptLocalization::UI_CLOSE()), picker,
                   &VORN_GameListPicker::OnClose);
    parts.shell->GameListPickerTemplate = picker;
}
