// The lobby: the profile header, the current game kind's title, the table-list buttons (side bet
// and rounds inside groups the shell shows per kind), play-now, shop, settings, missions, the
// game-kind picker, help and the support mail.

#include "foundation/core/ScriptLocalization.h"
#include "foundation/shell/GameManager.h"
#include "lobby/LobbyUI.h"
#include "lobby/UserProfileUI.h"
#include "scene/SceneKit.h"
#include "scene/ScreenBuilders.h"

namespace {

// Creates the header with placeholder content: the default avatar, a chip amount of "0" and empty
// texts elsewhere. The shell receives the header's GameObject, while the label pointers are kept
// in the component.
void BuildProfileHeader(MainSceneParts& parts, platform::GameObject* lobby) {
    platform::GameObject* obj = lobby->CreateChild("UserProfileUI");
    UserProfileUI* header = obj->AddComponent<UserProfileUI>();
    header->Photo = SceneKit::Picture(obj, "Photo", "avatar_default");
    header->DisplayName = SceneKit::Label(obj, "DisplayName", "");
    header->Email = SceneKit::Label(obj, "Email", "");
    header->ChipAmount = SceneKit::Label(obj, "ChipAmount", "0");
    header->VipText = SceneKit::Label(obj, "VipText", "");
    header->ScoreText = SceneKit::Label(obj, "ScoreText", "");
    header->DailyScoreText = SceneKit::Label(obj, "DailyScoreText", "");
    parts.shell->UserProfileUI = obj;
}

}  // namespace

// Needs the lobbies that BuildGameScreens put into the shell's list. Run before it, this would
// find an empty list and create no titles, and the entries added afterwards would have no
// LobbyTitle.
void BuildLobbyScreen(MainSceneParts& parts) {
    GameManager* shell = parts.shell;
    platform::GameObject* screen = SceneKit::Screen(parts.screens, "LobbyUI", false);
    LobbyUI* lobby = screen->AddComponent<LobbyUI>();
    shell->LobbyUI = screen;

    BuildProfileHeader(parts, screen);

    platform::GameObject* titles = screen->CreateChild("Titles");
    // Iterates by reference because LobbyTitle is written into the shell's own entry. With a copy,
    // the title would exist in the scene but the shell could not reach it.
    for (GameletLobby& gl : shell->GameletLobbyList) {
        // The object name uses the type name, while the visible text uses the display name.
        platform::Text* title =
            SceneKit::Label(titles, std::string("Title_") + GameletTypeName(gl.GameletType),
                            GameKindDisplayName(gl.GameletType));
        // All titles start hidden under the same parent, so no kind is shown as current until one
        // of them is activated.
        title->gameObject()->SetActive(false);
        gl.LobbyTitle = title->gameObject();
    }
    lobby->LobbyStar = SceneKit::Picture(screen, "LobbyStar", "lobby_star")->gameObject();

    using L = LobbyUI;
    SceneKit::Bind(SceneKit::Button(screen, "GameKind", ScriptLocalization::UI_GAMES()), lobby,
                   &L::ShowGameList);
    SceneKit::Bind(SceneKit::Button(screen, "OneOnOne", ScriptLocalization::TABLE_TITLE_ONE_ON_ONE()), lobby,
                   &L::ShowOneOnOneTableList);
    // The multiplayer tables go by "general" in LobbyUI, so this button opens
    // ShowGeneralTableList.
    SceneKit::Bind(SceneKit::Button(screen, "Multiplayer", ScriptLocalization::TABLE_TITLE_MULTIPLAYER()),
                   lobby, &L::ShowGeneralTableList);
    // The button gets a parent of its own so that the whole group can be shown or hidden without
    // touching the button's own state. LobbyUI calls this table kind "pattern bet", hence the
    // names of the field and the handler.
    platform::GameObject* sideBetGroup = screen->CreateChild("SideBetGroup");
    lobby->PatternBetButton =
        SceneKit::Button(sideBetGroup, "SideBet", ScriptLocalization::TABLE_TITLE_SIDE_BET());
    SceneKit::Bind(lobby->PatternBetButton, lobby, &L::ShowPatternBetTableList);
    // Same arrangement as the side-bet group. The lobby keeps a pointer to the button, not to the
    // group around it.
    platform::GameObject* roundsGroup = screen->CreateChild("RoundsGroup");
    lobby->RoundsButton = SceneKit::Button(roundsGroup, "Rounds", ScriptLocalization::TABLE_TITLE_ROUNDS());
    SceneKit::Bind(lobby->RoundsButton, lobby, &L::ShowRoundsTableList);
    SceneKit::Bind(SceneKit::Button(screen, "PlayNow", ScriptLocalization::UI_PLAY_NOW()), lobby,
                   &L::PlayNow);
    SceneKit::Bind(SceneKit::Button(screen, "Shop", ScriptLocalization::UI_SHOP()), lobby, &L::ShowShop);
    SceneKit::Bind(SceneKit::Button(screen, "Settings", ScriptLocalization::UI_SETTINGS()), lobby,
                   &L::ShowSetup);
    SceneKit::Bind(SceneKit::Button(screen, "Missions", ScriptLocalization::UI_MISSIONS()), lobby,
                   &L::ShowMissionBonus);
    SceneKit::Bind(SceneKit::Button(screen, "Help", ScriptLocalization::UI_HELP()), lobby, &L::ShowHelp);
    SceneKit::Bind(SceneKit::Button(screen, "Contact", ScriptLocalization::UI_CONTACT_US()), lobby,
                   &L::ContactCustomerService);
}
