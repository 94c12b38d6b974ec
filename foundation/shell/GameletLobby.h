#pragma once
// One game kind in the shell: its title object in the lobby (active only for the current kind),
// its four table screens (the objects of the table-screen components; a kind without side-bet
// tables has none there), the player manager its table games share, and its four table lists,
// built from the catalogue on first use and kept for the app's life.

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/shell/GAME_TABLE_TYPE.h"
#include "foundation/shell/GameletType.h"
#include "rooms/GameTableConfig.h"

namespace platform {
class GameObject;
class RandomSource;
}  // namespace platform
class DefaultGameTables;
class GameServerBase;
class VORN_PlayerManager;

class GameletLobby {
public:
    // A table's time-outs in seconds.
    struct Timeouts {
        int32_t BringInChips = 0;
        int32_t Bet = 0;
        int32_t PlayCard = 0;
        int32_t SideBet = 0;
        int32_t RecycleCards = 0;
        bool operator==(const Timeouts&) const = default;
    };

    ::GameletType GameletType = ::GameletType::NONE;
    platform::GameObject* LobbyTitle = nullptr;
    platform::GameObject* BattleGameUI = nullptr;
    platform::GameObject* MultiplayerGameUI = nullptr;
    platform::GameObject* SideBetGameUI = nullptr;
    platform::GameObject* RoundsGameUI = nullptr;
    VORN_PlayerManager* CommonPlayerManager = nullptr;
    std::vector<GameTableConfig> OneOnOneTables;
    std::vector<GameTableConfig> MultiplayerTables;
    std::vector<GameTableConfig> SideBetTables;
    std::vector<GameTableConfig> RoundsTables;

    // The table screen of a table kind (null for NONE and for a kind the game has no screen of).
    platform::GameObject* GameUIOf(GAME_TABLE_TYPE tableType) const;
    // The list of a table kind; null for NONE and values outside the four.
    std::vector<GameTableConfig>* TablesOf(GAME_TABLE_TYPE tableType);

    // LoadGameTableItems for one-on-one, multiplayer, side-bet and rounds tables, in this order.
    // `gameCode` begins every network room name; `rng` draws the usage the lists show.
    void LoadGameTables(const DefaultGameTables& tables, bool forceReload, const std::string& gameCode,
                        platform::RandomSource& rng);
    // A list that holds tables is kept unless forceReload. Otherwise it is refilled with one table per
    // visible catalogue row of that kind, in row order, numbered from 0 among the visible rows.
    void LoadGameTableItems(const DefaultGameTables& tables, GAME_TABLE_TYPE tableType,
                            std::vector<GameTableConfig>& list, bool forceReload, const std::string& gameCode,
                            platform::RandomSource& rng);
    // The network room name ("{code}_{name}") and the five time-outs of the table's kind and speed.
    void CustomizeGameTable(GameTableConfig& gameTable, const std::string& gameCode) const;
    // The shared player manager serves `gameServer`, and `gameServer` (when not null) uses it; the
    // manager's object is active exactly while it serves a table game.
    void SwitchRoomPlayerManager(GAME_TABLE_TYPE tableType, GameServerBase* gameServer);

    // The time-outs of a game kind's table kind, normal or fast.
    static Timeouts TimeoutsFor(::GameletType kind, GAME_TABLE_TYPE tableType, bool isFastSpeed);
};
