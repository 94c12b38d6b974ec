#include "foundation/shell/GameletLobby.h"

platform::GameObject* GameletLobby::GameUIOf(GAME_TABLE_TYPE tableType) const {
    switch (tableType) {
        case GAME_TABLE_TYPE::ONE_ON_ONE:
            return BattleGameUI;
        case GAME_TABLE_TYPE::MULTIPLAYERS:
            return MultiplayerGameUI;
        case GAME_TABLE_TYPE::SIDE_BET:
            return SideBetGameUI;
        case GAME_TABLE_TYPE::ROUNDS:
            return RoundsGameUI;
        default:
            return nullptr;
    }
}
