// The parent of every table screen and, per game kind, its one-on-one, multiplayer, side-bet (NiuNiu
// only) and rounds screens. Each kind gets its GameletLobby here; the lobby adds the kind's title.

#include "engine/BattleGameUI.h"
#include "engine/MultiplayerGameUI.h"
#include "engine/NiuNiuBattleGame.h"
#include "engine/RoundsGameUI.h"
#include "engine/SideBetGameUI.h"
#include "foundation/core/ScriptLocalization.h"
#include "foundation/shell/GameManager.h"
#include "scene/SceneKit.h"
#include "scene/ScreenBuilders.h"

namespace {

template <class Screen>
platform::GameObject* TableScreen(platform::GameObject* parent, const char* name, const std::string& kind,
                                  const std::string& title) {
    platform::GameObject* o = SceneKit::Screen(parent, name, false);
    o->AddComponent<Screen>();
    SceneKit::Label(o, "Title", kind + " - " + title);
    // The table game of the screen: NiuNiu's, which every kind's games extend, until a kind has its own.
    o->CreateChild("Game")->AddComponent<NiuNiuBattleGame>();
    return o;
}

}  // namespace

void BuildGameScreens(MainSceneParts& parts) {
    GameManager* shell = parts.shell;
    platform::GameObject* gameUI = SceneKit::Screen(parts.screens, "GameUI", true);
    shell->GameUI = gameUI;
    if (!shell->GameletManager) return;
    for (const GameletData& data : shell->GameletManager->GameletList) {
        const std::string kind = GameKindDisplayName(data.GameletType);
        platform::GameObject* group = SceneKit::Screen(gameUI, GameletTypeName(data.GameletType), true);
        GameletLobby lobby;
        lobby.GameletType = data.GameletType;
        lobby.BattleGameUI = TableScreen<BattleGameUI>(group, "BattleGameUI", kind,
                                                       ScriptLocalization::TABLE_TITLE_ONE_ON_ONE());
        lobby.MultiplayerGameUI = TableScreen<MultiplayerGameUI>(
            group, "MultiplayerGameUI", kind, ScriptLocalization::TABLE_TITLE_MULTIPLAYER());
        if (data.HasSideBetTable)
            lobby.SideBetGameUI = TableScreen<SideBetGameUI>(group, "SideBetGameUI", kind,
                                                             ScriptLocalization::TABLE_TITLE_SIDE_BET());
        lobby.RoundsGameUI =
            TableScreen<RoundsGameUI>(group, "RoundsGameUI", kind, ScriptLocalization::TABLE_TITLE_ROUNDS());
        shell->GameletLobbyList.push_back(lobby);
    }
}
