#pragma once
// One game kind in the shell: its title object in the lobby (active only for the current kind),
// its four table screens (the objects of the table-screen components; a kind without side-bet
// tables has none there) and the player manager its table games share.

#include "foundation/shell/GAME_TABLE_TYPE.h"
#include "foundation/shell/GameletType.h"

namespace platform {
class GameObject;
}
class VORN_PlayerManager;

class GameletLobby {
public:
    ::GameletType GameletType = ::GameletType::NONE;
    platform::GameObject* LobbyTitle = nullptr;
    platform::GameObject* BattleGameUI = nullptr;
    platform::GameObject* MultiplayerGameUI = nullptr;
    platform::GameObject* SideBetGameUI = nullptr;
    platform::GameObject* RoundsGameUI = nullptr;
    VORN_PlayerManager* CommonPlayerManager = nullptr;

    // The table screen of a table kind (null for NONE and for a kind the game has no screen of).
    platform::GameObject* GameUIOf(GAME_TABLE_TYPE tableType) const;
};
