#pragma once
// The abstract table game: the interface between the table screens, the room layer and the games.
// Only what the room layer needs is here so far; the table game fills in its rounds, seats and
// screens later.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cards/Card.h"
#include "foundation/shell/GameletType.h"
#include "platform/runtime/Component.h"
#include "rooms/GameTableConfig.h"
#include "rooms/VORN_GameDataManager.h"

namespace platform {
class Table;
}  // namespace platform

class PunEventConverter;
class PunEventHandler;
class RoundsHelper;
class VORN_Player;
class VORN_PlayerManager;

class GameServerBase : public platform::Cloneable<GameServerBase> {
public:
    std::string TypeName() const override;

    // On its first call: takes the round state, the event handler and the converter of its own
    // object and makes the converter the handler's listener and its source of seat owners.
    virtual void Init();

    // Master client only: publishes a range of the round state; for the card range the shoe also goes
    // to every client as an event first.
    void SyncGameData(const std::string& debugTitle, SyncDataRange range);
    // Re-reads the round state from the room.
    void SyncGameData();

    // Redraws the players; with gamePlayers, the seated players are first replaced from them.
    virtual void DisplayPlayers(const std::string* debugTitle,
                                const std::vector<platform::Table>* gamePlayers);
    // The table's rounds helper; none on tables without rounds.
    virtual RoundsHelper* GetRoundsHelper();

    // Seats are numbered 1 to SeatCount: 4 on multiplayer and rounds tables, 2 on the others (0
    // without a table).
    virtual int32_t SeatCount() const;
    // The user id of the human player on a seat; none for an empty seat, a bot or a bad seat number.
    // The room layer applies a move about a seat only from this user or the master client.
    virtual std::optional<std::string> SeatOwnerUserId(int32_t seatNo) const;

    // The game's own part of a player record ("ge"); none in the base game.
    virtual std::optional<platform::Value> Serialize(const VORN_Player& player);
    // Reads the game's part of a player record back; false when it is not one of this game's.
    virtual bool Deserialize(const platform::Value& data, VORN_Player& player);
    // Announces a bet the player record has booked.
    virtual void PlaceBet(int32_t seatNo, int64_t betAmount, int64_t unitAmount, int32_t betTarget);
    // Announces the cards a player record has played.
    virtual void PlayCards(int32_t seatNo, const CardList& cards, const CardList& selectedCards,
                           const CardList& nonSelectedCards);
    // The table's limits and time-outs in whole seconds; 0 when the table does not know them.
    virtual int64_t MinBet() const;
    virtual int64_t MaxBet() const;
    virtual int32_t BetTimeout() const;
    virtual int32_t PlayCardTimeout() const;
    // The game kind of the table (NONE when unknown).
    virtual GameletType GetGameletType() const;
    // The most chips any other seated occupant holds (0 when none or unknown).
    virtual int64_t RichestOpponentChips(const VORN_Player& player) const;
    // Whether the record sits on a seat of this table.
    virtual bool IsPlayerInGame(const VORN_Player& player) const;
    // This user's seated record (the player manager's); none when he does not sit here.
    virtual std::shared_ptr<VORN_Player> GetLocalPlayer() const;

    // ---- table and players ----
    // The table being played and the game kind's shared player manager; the shell sets both.
    std::optional<GameTableConfig> CurrentGameTable;
    VORN_PlayerManager* playerManager = nullptr;
    bool IsSideBetGame() const;
    bool IsRoundsGame() const;
    // The table's player counts (0 without a table).
    int32_t MinGamePlayerCount() const;
    int32_t MaxGamePlayerCount() const;
    // The seats of the table (SeatCount).
    int32_t GetMaxSeatCount() const { return SeatCount(); }
    // The round state's running flag.
    virtual bool IsGameRunning() const;
    // A newly seated record; the base game does nothing.
    virtual void JoinPlayer(const std::shared_ptr<VORN_Player>& player);

    // ---- the shell's side: the room's entry ----
    // The shell hands the table over before it connects (CurrentGameTable).
    virtual void SetCurrentGameTable(const GameTableConfig& gameTable);
    // Around the room connection: before it starts, when the room is entered (after the same-account
    // check), and right after entering.
    virtual void BeforeEnterGameRoom();
    virtual void EnterGameRoom();
    virtual void AfterEnterGameRoom();
    // True when more than one member of the current room carries this client's user id (the same
    // account signed in twice).
    virtual bool IsDuplicateLogin() const;

    VORN_GameDataManager* GameDataManager() const { return m_gameDataManager; }
    PunEventHandler* EventHandler() const { return m_eventHandler; }
    PunEventConverter* EventConverter() const { return m_eventConverter; }

private:
    bool m_initialized = false;
    VORN_GameDataManager* m_gameDataManager = nullptr;
    PunEventHandler* m_eventHandler = nullptr;
    PunEventConverter* m_eventConverter = nullptr;
};
