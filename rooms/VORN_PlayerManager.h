#pragma once
// The occupants of the current table room, kept identical on every client: the seated list (users
// and bots), the room list (users present, spectators included, never bots) and the side-bet list.
// The room's master client is the authority: it alone seats and unseats, publishes the three lists
// as room properties ("p" with "gc", "rp", "sbp", each publish one property change) and drives the
// bots; every other client applies what the current master wrote. Each occupant's own client (the
// master for a bot) also writes that occupant's record under "targetp_" + Id when it plays; such a
// record is applied only when its writer owns it or is the master.
//
// Seats: a user's client asks for a seat (RequestLockSeat, event 152) and then sits down with its
// bring-in (RequestSitDown, event 153). The master accepts a lock only for a free, unreserved seat
// and a sit-down only within the table's bring-in limits and the balance the user's record reports.
// After every lock request the master publishes "rp", so a client whose reservation lost a race sees
// the winner's reservation, is told (OnSeatLost) and can choose again.
//
// One per game kind; the shell binds it to the table game of the chosen table kind (GameServer) and
// the table game back to it. Listens to the current Player's realtime client while its object is
// active. Main thread only (the lists are never touched from another thread, so they take no lock).

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "platform/core/Value.h"
#include "platform/realtime/IRealtimeListener.h"
#include "platform/realtime/RoomMember.h"
#include "platform/runtime/Component.h"
#include "platform/runtime/Widgets.h"
#include "rooms/VORN_PlayerList.h"
#include "rooms/VORN_RoomManager.h"

namespace platform {
class RandomSource;
class Table;
class Value;
}  // namespace platform
namespace platform::realtime {
class Client;
class Room;
}  // namespace platform::realtime

class GameServerBase;

class VORN_PlayerManager : public platform::Cloneable<VORN_PlayerManager>,
                           public platform::realtime::IRealtimeListener {
public:
    using PlayerPtr = std::shared_ptr<VORN_Player>;

    // ---- room property keys ----
    static constexpr const char* PUN_GAME_PLAYERS = VORN_RoomManager::PUN_GAME_PLAYERS;
    static constexpr const char* GAME_PLAYER_COUNT = VORN_RoomManager::GAME_PLAYER_COUNT;
    static constexpr const char* PUN_ROOM_PLAYERS = VORN_RoomManager::PUN_ROOM_PLAYERS;
    static constexpr const char* PUN_SIDEBET_PLAYERS = VORN_RoomManager::PUN_SIDEBET_PLAYERS;
    static constexpr const char* PUN_TARGET_PLAYER = VORN_RoomManager::PUN_TARGET_PLAYER;

    // ---- lists ----
    VORN_PlayerList InGamePlayers;
    VORN_PlayerList InRoomPlayers;
    VORN_PlayerList SideBetPlayers;
    GameServerBase* GameServer = nullptr;

    // ---- bot driver ----
    static constexpr float NEXT_CHECK_TIME_MIN = 0.5f;
    static constexpr float NEXT_CHECK_TIME_MAX = 5.0f;
    float waitingTime = 0;
    float nextCheckTime = 0;
    static constexpr const char* NPC_ID_PREFIX = "vb";
    // Bot rules.
    static constexpr int32_t kNpcAttempts = 10;
    static constexpr int32_t kNpcMaxPlayRounds = 5;  // retired from this many started games on
    static constexpr float kNpcIdleSeconds = 15.0f;  // retired when idle longer between games
    static constexpr int64_t kNpcAccountFactor = 3;  // a bot's account: 3 x the maximum bring-in
    static constexpr int64_t kNpcMaxWinFactor = 30;  // unseated above 30 x its bring-in
    static constexpr int32_t kNpcIdMax = 9999999;
    static constexpr int32_t kNpcIdDraws = 1000;  // then the next free number is taken

    // Scene setting: when set, the room callbacks do nothing.
    bool SkipPunCallBacks = false;

    platform::Event<> OnGamePlayersChanged;
    platform::Event<PlayerPtr> OnNewGamePlayer;
    platform::Event<> OnRoomPlayersChanged;
    platform::Event<> OnSideBetPlayersChanged;
    // Raised on this client when the seat it asked for went to someone else (seat number); the
    // request is dropped and another seat can be chosen.
    platform::Event<int32_t> OnSeatLost;

    bool IsPauseUpdate = false;
    bool IsSyncOnly = false;

    std::string TypeName() const override;

    // ---- publishing (the list writers act on the master client only) ----
    void SyncPlayers(const std::string& debugTitle, bool syncGame, bool syncRoom, bool syncSideBet);
    void SyncAllPlayers(const std::string& debugTitle);
    void SyncGamePlayers(const std::string& debugTitle);
    void SyncRoomPlayers(const std::string& debugTitle);
    void SyncSideBetPlayers(const std::string& debugTitle);
    // Removes every "targetp_" room property in one change (master client).
    void ClearSyncPlayers();
    // Writes "targetp_" + Id for the signed-in user's record, or for a bot's on the master client.
    void SyncSendTargetPlayer(const std::string& debugTitle, const PlayerPtr& player);

    // ---- applying (every client) ----
    void OnRoomPropertiesUpdate(const platform::Table& changed, int32_t senderActor) override;
    void SyncRoomProperties(bool syncOnly, bool checkMaster);
    void RefreshPlayers(bool force);
    // Applies a seated-list array (used by the table game's redraw with players).
    void ReceiveSyncGamePlayers(const platform::Value& value);
    // One occupant's record under key ("targetp_" + Id) written by the member with writerActor.
    void SyncReceiveTargetPlayer(const std::string& key, const platform::Value* value, int32_t writerActor);
    void Reset();

    // ---- seats: the master's side (the table game passes the sending member) ----
    void OnPlayerLockSeat(const platform::realtime::MemberPtr& member, int32_t seatNo);
    void OnPlayerSitDown(const platform::realtime::MemberPtr& member, int32_t seatNo, int64_t bringInChips,
                         bool refillEachRound, bool refillOnZero);
    void OnPlayerSitDown(const PlayerPtr& roomPlayer, int32_t seatNo, int64_t bringInChips,
                         bool refillEachRound, bool refillOnZero);
    bool PreparePlayerSitDown(const PlayerPtr& roomPlayer, int32_t seatNo, int64_t bringInChips,
                              bool refillEachRound, bool refillOnZero);
    bool OnPlayerStandUp(const platform::realtime::MemberPtr& member, int32_t seatNo,
                         const std::string& debugTitle);
    bool OnPlayerStandUp(const PlayerPtr& gamePlayer, int32_t seatNo, const std::string& debugTitle);
    void OnSideBetPlayerSitDown(const platform::realtime::MemberPtr& member, int32_t seatNo,
                                int64_t bringInChips, bool refillEachRound, bool refillOnZero);
    bool OnSideBetPlayerStandUp(const platform::realtime::MemberPtr& member, int32_t seatNo,
                                const std::string& debugTitle);
    bool OnSideBetPlayerStandUp(const PlayerPtr& gamePlayer, int32_t seatNo, const std::string& debugTitle);
    bool IsSeatAvailable(int32_t seatNo) const;
    // The seat lies in range, nobody sits on it and no other room record holds it reserved.
    bool IsSeatFree(int32_t seatNo, const PlayerPtr& except) const;
    // Whether the seated list holds at least the table's seat count.
    bool IsTableFull() const;

    // ---- seats: this client's requests ----
    // Sends the reservation (event 152) when the seat looks free here; seat 0 releases it.
    bool RequestLockSeat(int32_t seatNo);
    // Sends the sit-down (event 153) for the reserved seat when it still looks free here.
    bool RequestSitDown(int32_t seatNo, int64_t bringInChips, bool refillEachRound, bool refillOnZero);
    // The seat this client asked for and has not yet got or lost; 0 when none.
    int32_t PendingSeatNo() const { return m_PendingSeatNo; }

    // ---- game steps ----
    void StartGame(bool isColdStart);
    void EndGame();
    void EndSideBetGame();
    void CheckGamePlayerChipAmount();
    void CheckGamePlayerLeaving();
    void CheckSideBetPlayerChipAmount();

    // ---- queries ----
    bool IsInGame(const PlayerPtr& player) const;
    PlayerPtr GetLocalPlayer() const;
    bool IsLocalPlayInGame(bool checkPlaying, bool checkLeaving) const;
    PlayerPtr FindGamePlayer(int32_t seatNo) const;
    PlayerPtr FindGamePlayer(const platform::realtime::MemberPtr& member) const;
    bool IsLocalPlayer(int32_t seatNo) const;
    PlayerPtr FindRoomPlayer(const platform::realtime::MemberPtr& member) const;
    PlayerPtr FindRoomPlayerById(const std::string& id) const;
    PlayerPtr FindSideBetPlayer(const platform::realtime::MemberPtr& member) const;
    PlayerPtr FindSideBetPlayer(const std::string& uid) const;
    bool IsInSideBetGame(const PlayerPtr& player) const;
    bool IsMasterClient() const;

    void LeaveRoom();

    // ---- bots (master client only) ----
    // `keepFree` seats stay empty whatever the draw (the table's first bots leave one for the user who
    // opened it).
    void JoinNpc(bool allowZero, int32_t keepFree = 0);
    PlayerPtr AddNpcPlayer(const VORN_PlayerList& roomPlayers, const VORN_PlayerList& gamePlayers,
                           bool doSitDown, const std::function<void(const PlayerPtr&)>& beforeSitDownAction,
                           bool preventSameAvatar, bool checkNickname);
    void JoinSideBetNpc();
    PlayerPtr JoinRoundGameNpc(const VORN_PlayerList& roomPlayers);
    void AskNpcLeave();
    PlayerPtr CreateNpcPlayer();
    std::string GetUniqueNpcId();
    int32_t GetNpcPlayerCount() const;
    // The seats no in-game player holds, in order.
    std::vector<int32_t> FreeSeats() const;
    int32_t GetRandomAvailSeatNo() const;
    // One frame of the bot driver with this frame time.
    void UpdateNpc(float deltaTime);
    // The source of the driver's draws; the current Player's when none is set. Not owned.
    void SetRandom(platform::RandomSource* random) { m_Random = random; }

    // ---- room callbacks ----
    void OnPlayerEnteredRoom(const platform::realtime::MemberPtr& member) override;
    void OnPlayerLeftRoom(const platform::realtime::MemberPtr& member) override;
    void OnLeftRoom() override;
    void OnMasterClientSwitched(const platform::realtime::MemberPtr& newMaster) override;
    // The member-enters handling for this client's own member (the table game on entering as master).
    void EnterLocalPlayer();

    void Start() override;
    void Update() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    void ApplyProperty(const std::string& key, const platform::Value& value, int32_t writerActor);
    void ReplaceList(VORN_PlayerList& target, const platform::Value& value);
    void MemberLeft(const platform::realtime::MemberPtr& member);
    void CheckPendingSeat();
    void SendDisplayPlayers(const std::string& title);
    bool WrittenByMaster(int32_t writerActor) const;
    platform::RandomSource& Random() const;
    float NextCheckTime();
    std::shared_ptr<const platform::realtime::Room> CurrentRoom() const;

    int32_t m_PendingSeatNo = 0;
    platform::RandomSource* m_Random = nullptr;
    platform::realtime::Client* m_client = nullptr;
    // The last "targetp_" record applied per key. A re-read of the room skips a record it already
    // applied: the round has moved on here since (stakes, results), and the room's copy is older.
    std::unordered_map<std::string, platform::Value> m_AppliedRecords;
    bool m_Rereading = false;
};
