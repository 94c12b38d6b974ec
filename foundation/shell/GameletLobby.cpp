/*
 * Turns the catalogue's rows into the table lists of one game kind and moves the shared player
 * manager from one game server to the next. LoadGameTables runs LoadGameTableItems for each table
 * kind; that builds one config per visible row and passes it to CustomizeGameTable, which takes
 * its time-outs from TimeoutsFor. The GameletType field must be set before loading, because it is
 * copied into each table and selects the time-outs.
 */
#include "foundation/shell/GameletLobby.h"

#include <algorithm>

#include "engine/GameServerBase.h"
#include "platform/core/Random.h"
#include "platform/runtime/GameObject.h"
#include "rooms/DefaultGameTables.h"
#include "rooms/VORN_PlayerManager.h"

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

// The pointer leads to the lobby's own member, so filling the list through it changes the lobby.
// References to single tables do not survive a reload, which clears the list.
std::vector<GameTableConfig>* GameletLobby::TablesOf(GAME_TABLE_TYPE tableType) {
    switch (tableType) {
        case GAME_TABLE_TYPE::ONE_ON_ONE:
            return &OneOnOneTables;
        case GAME_TABLE_TYPE::MULTIPLAYERS:
            return &MultiplayerTables;
        case GAME_TABLE_TYPE::SIDE_BET:
            return &SideBetTables;
        case GAME_TABLE_TYPE::ROUNDS:
            return &RoundsTables;
        default:
            return nullptr;
    }
}

void GameletLobby::LoadGameTables(const DefaultGameTables& tables, bool forceReload,
                                  const std::string& gameCode, platform::RandomSource& rng) {
    // The result of TablesOf is dereferenced unchecked, which holds because each of these four
    // kinds has a case there. A kind added here without one would dereference null.
    for (GAME_TABLE_TYPE t : {GAME_TABLE_TYPE::ONE_ON_ONE, GAME_TABLE_TYPE::MULTIPLAYERS,
                              GAME_TABLE_TYPE::SIDE_BET, GAME_TABLE_TYPE::ROUNDS})
        LoadGameTableItems(tables, t, *TablesOf(t), forceReload, gameCode, rng);
}

void GameletLobby::LoadGameTableItems(const DefaultGameTables& tables, GAME_TABLE_TYPE tableType,
                                      std::vector<GameTableConfig>& list, bool forceReload,
                                      const std::string& gameCode, platform::RandomSource& rng) {
    // A kept list also keeps its old room names, so a different gameCode takes effect only with
    // forceReload. A list left empty by a catalogue without visible rows is read again on the next
    // call.
    if (!list.empty() && !forceReload) return;
    list.clear();
    const std::vector<GameTableInfo>* rows = tables.TablesOf(tableType);
    if (!rows) return;
    int32_t no = 0;
    for (const GameTableInfo& row : *rows) {
        if (!row.IsVisible) continue;
        GameTableConfig c = GameTableConfig::FromTableInfo(row);
        c.GameletType = GameletType;
        c.TableType = tableType;
        // The number advances only for visible rows: visible, hidden, visible gives 0 and 1.
        c.No = no++;
        // The gauge's top: a count below zero from the file shows an empty gauge.
        const int32_t top = std::max(0, c.RoomCount);
        // A VIP-only table shows its real used count and takes no draw from rng. Others show a
        // drawn figure raised to at least 1, so a draw of 0 becomes 1.
        c.RoomRandomUsedCount = c.IsVipOnly ? c.RoomUsedCount : std::max(1, rng.Range(0, top + 1));
        // This must follow the assignment of TableType, which helps to choose the time-outs.
        CustomizeGameTable(c, gameCode);
        list.push_back(std::move(c));
    }
}

void GameletLobby::CustomizeGameTable(GameTableConfig& gameTable, const std::string& gameCode) const {
    // Code "NN" and room name "R1" give "NN_R1".
    gameTable.NetworkRoomName = gameCode + "_" + gameTable.RoomName;
    const Timeouts t = TimeoutsFor(GameletType, gameTable.TableType, gameTable.IsFastSpeed);
    gameTable.TimeoutForBringInChips = t.BringInChips;
    gameTable.TimeoutForBet = t.Bet;
    gameTable.TimeoutForPlayCard = t.PlayCard;
    gameTable.TimeoutForSideBet = t.SideBet;
    gameTable.TimeoutForRecycleCards = t.RecycleCards;
}

GameletLobby::Timeouts GameletLobby::TimeoutsFor(::GameletType kind, GAME_TABLE_TYPE tableType, bool fast) {
    const auto s = [fast](int32_t normal, int32_t quick) { return fast ? quick : normal; };
    // The values follow the field order of Timeouts: bring-in, bet, play card, side bet, recycle.
    // Reordering those fields would silently swap the times. The switch then replaces only what
    // differs for a kind.
    Timeouts t{s(30, 15), s(15, 10), s(20, 10), s(20, 10), s(15, 10)};
    const bool oneOnOne = tableType == GAME_TABLE_TYPE::ONE_ON_ONE;
    switch (kind) {
        case ::GameletType::BJ21:
        case ::GameletType::SP21:
        case ::GameletType::PT21:
            t.SideBet = s(15, 10);
            break;
        case ::GameletType::PAIGOW:
            t.PlayCard = s(20, 12);
            if (oneOnOne)
                t.RecycleCards = s(12, 7);
            else if (tableType == GAME_TABLE_TYPE::MULTIPLAYERS)
                t.RecycleCards = s(18, 12);
            break;
        case ::GameletType::TEXAS_HOLDEM:
            break;
        // Fast multiplayer baccarat, for example, ends with 15 for bring-in, 15 for bet, 5 for
        // play card, 10 for side bet and 10 for recycling.
        case ::GameletType::BACCARAT:
            t.PlayCard = s(10, 5);
            if (oneOnOne)
                t.RecycleCards = s(12, 7);
            else
                t.Bet = s(20, 15);
            break;
        default:  // NiuNiu and any kind outside the list
            if (oneOnOne || tableType == GAME_TABLE_TYPE::SIDE_BET) t.RecycleCards = s(12, 8);
            break;
    }
    return t;
}

void GameletLobby::SwitchRoomPlayerManager(GAME_TABLE_TYPE, GameServerBase* gameServer) {
    if (!CommonPlayerManager) return;
    GameServerBase* previous = CommonPlayerManager->GameServer;
    // The old server is released only if it still points to this manager; one that has since been
    // given another manager keeps it. The old server has to be read before GameServer is
    // overwritten below.
    if (previous && previous != gameServer && previous->playerManager == CommonPlayerManager)
        previous->playerManager = nullptr;
    CommonPlayerManager->GameServer = gameServer;
    if (gameServer) gameServer->playerManager = CommonPlayerManager;
    // Only a bound player manager follows the room: an unbound one would publish lists of its own.
    if (platform::GameObject* o = CommonPlayerManager->gameObject()) o->SetActive(gameServer != nullptr);
}
