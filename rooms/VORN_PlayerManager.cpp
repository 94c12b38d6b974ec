/*
 * Keeps the rosters of a game table in step across a realtime room: seated occupants, room
 * occupants and side-bet seat holders. The master client decides seats and bots and publishes
 * whole lists as room properties; other clients rebuild their lists from them and accept a list
 * only as the current master's. A client asks for a seat by room command and learns the outcome by
 * comparing its pending seat with the lists that arrive. A record may sit in several lists at
 * once, so a field set through one shows in the others. OnEnable must run first, because it
 * captures the client used throughout.
 */
#include "rooms/VORN_PlayerManager.h"

#include <fmt/format.h>

#include <algorithm>
#include <exception>
#include <vector>

#include "account/VORN_MemberManager.h"
#include "engine/GameServerBase.h"
#include "foundation/core/ScriptLocalization.h"
#include "foundation/core/VORN_FormatHelper.h"
#include "foundation/shell/GameManager.h"
#include "platform/core/Guid.h"
#include "platform/core/Random.h"
#include "platform/core/Value.h"
#include "platform/realtime/Client.h"
#include "platform/realtime/Room.h"
#include "platform/runtime/Log.h"
#include "platform/runtime/Player.h"
#include "rooms/NpcData.h"
#include "rooms/PunEventHandler.h"
#include "rooms/VORN_RealtimeConnection.h"

using platform::Array;
using platform::Table;
using platform::Value;
using platform::realtime::MemberPtr;

namespace {

// rfind with start position 0 can match only at the front, so the rest of a long key is not
// searched.
bool StartsWith(const std::string& s, const char* prefix) {
    return s.rfind(prefix, 0) == 0;
}

// Names the keys that hold whole lists, as opposed to the per-player keys. SyncRoomProperties
// treats the two differently when the writer has left the room.
bool IsListKey(const std::string& key) {
    return key == VORN_PlayerManager::PUN_GAME_PLAYERS || key == VORN_PlayerManager::PUN_ROOM_PLAYERS ||
           key == VORN_PlayerManager::PUN_SIDEBET_PLAYERS;
}

// Runs one operation with the failure hook at its boundary; false when it failed.
template <class F>
bool Guarded(const char* title, F&& f) {
    try {
        f();
        return true;
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, title);
    } catch (...) {
        VORN_FormatHelper::LogException(title);
    }
    return false;
}

// The user's seat went to someone else (or was never free): the shell shows it.
void TellSeatTaken() {
    if (GameManager::Instance()) GameManager::ShowErrorMessage(ScriptLocalization::ERROR_OTHER_SIT_DOWN());
}

}  // namespace

std::string VORN_PlayerManager::TypeName() const {
    return "VORN_PlayerManager";
}

// ---------------------------------------------------------------------------------------------
// lifecycle

void VORN_PlayerManager::OnEnable() {
    m_client = VORN_RealtimeConnection::CurrentClient();
    if (m_client) m_client->AddListener(this);
}

// Clearing the pointer makes CurrentRoom return null and IsMasterClient return false, which turns
// the operations that depend on them into no-ops until the next OnEnable.
void VORN_PlayerManager::OnDisable() {
    if (m_client) m_client->RemoveListener(this);
    m_client = nullptr;
}

void VORN_PlayerManager::Start() {
    nextCheckTime = NextCheckTime();
}

void VORN_PlayerManager::Update() {
    UpdateNpc(platform::Player::Require().DeltaTime());
}

std::shared_ptr<const platform::realtime::Room> VORN_PlayerManager::CurrentRoom() const {
    return m_client ? m_client->CurrentRoom() : nullptr;
}

bool VORN_PlayerManager::IsMasterClient() const {
    return m_client && m_client->InRoom() && m_client->IsMasterClient();
}

// An injected source takes precedence over the player's own one, so seat draws, bot decisions and
// check times can be driven from a single source.
platform::RandomSource& VORN_PlayerManager::Random() const {
    return m_Random ? *m_Random : platform::Player::Require().Random();
}

float VORN_PlayerManager::NextCheckTime() {
    return Random().Range(NEXT_CHECK_TIME_MIN, NEXT_CHECK_TIME_MAX);
}

// Master id 0 is treated as no master, so a writer id of 0 cannot pass as the master's while none
// is known.
bool VORN_PlayerManager::WrittenByMaster(int32_t writerActor) const {
    auto room = CurrentRoom();
    return room && room->MasterClientId() != 0 && writerActor == room->MasterClientId();
}

// ---------------------------------------------------------------------------------------------
// publishing

void VORN_PlayerManager::SyncPlayers(const std::string& debugTitle, bool syncGame, bool syncRoom,
                                     bool syncSideBet) {
    (void)debugTitle;
    // Only the master gets past the first check, so other code may call the Sync methods on
    // whichever client it runs; elsewhere they do nothing.
    Guarded("VORN_PlayerManager.SyncPlayers", [&] {
        if (!IsMasterClient()) return;
        auto room = CurrentRoom();
        if (!room) return;
        // The selected lists are gathered in one table and sent with one call, so the seated list
        // and its count travel together rather than as separate updates.
        Table update;
        if (syncGame) {
            // A list that fails to serialize is left out of the update, so the room keeps its
            // previous value while the other lists are still published.
            std::optional<Value> players = InGamePlayers.Serialize(GameServer);
            if (players) {
                // An empty list is written too: a later joiner must not rebuild the last occupants.
                const int32_t count = static_cast<int32_t>(InGamePlayers.size());
                update.Set(PUN_GAME_PLAYERS, std::move(*players));
                // The count is written only when it differs from the room's value: with 3 stored
                // and 3 seated, only the list itself goes out.
                if (room->CustomProperties().GetInt32(GAME_PLAYER_COUNT) != count)
                    update.Set(GAME_PLAYER_COUNT, count);
            }
        }
        if (syncRoom) {
            std::optional<Value> players = InRoomPlayers.Serialize(GameServer);
            if (players) update.Set(PUN_ROOM_PLAYERS, std::move(*players));
        }
        if (syncSideBet) {
            std::optional<Value> players = SideBetPlayers.Serialize(GameServer);
            if (players) update.Set(PUN_SIDEBET_PLAYERS, std::move(*players));
        }
        if (!update.Empty()) m_client->SetRoomProperties(update);
    });
}

void VORN_PlayerManager::SyncAllPlayers(const std::string& debugTitle) {
    SyncPlayers(debugTitle, true, true, false);
}

void VORN_PlayerManager::SyncGamePlayers(const std::string& debugTitle) {
    SyncPlayers(debugTitle, true, false, false);
}

void VORN_PlayerManager::SyncRoomPlayers(const std::string& debugTitle) {
    SyncPlayers(debugTitle, false, true, false);
}

void VORN_PlayerManager::SyncSideBetPlayers(const std::string& debugTitle) {
    SyncPlayers(debugTitle, false, false, true);
}

// Blanks the per-player records in the room by writing null over them. SyncReceiveTargetPlayer
// ignores a null value, so clearing a record does not unseat anyone.
void VORN_PlayerManager::ClearSyncPlayers() {
    Guarded("VORN_PlayerManager.ClearSyncPlayers", [&] {
        if (!IsMasterClient()) return;
        auto room = CurrentRoom();
        if (!room) return;
        Table update;
        for (const auto& e : room->CustomProperties()) {
            const std::string* key = e.key.AsString();
            // Keys that are already null are passed over, so that a second call has nothing to
            // send.
            if (key && StartsWith(*key, PUN_TARGET_PLAYER) && !e.value.IsNull()) update.Set(*key, Value());
        }
        if (!update.Empty()) m_client->SetRoomProperties(update);
    });
}

// Publishes one record under a key made of the prefix and the player's id, without rewriting a
// whole list. Unlike the list methods it also works away from the master, but a client may send
// only its own record, and the master those of bots too. The receiving side checks the same
// ownership again.
void VORN_PlayerManager::SyncSendTargetPlayer(const std::string& debugTitle, const PlayerPtr& player) {
    (void)debugTitle;
    Guarded("VORN_PlayerManager.SyncSendTargetPlayer", [&] {
        if (!player || !m_client || !m_client->InRoom() || player->Id.empty()) return;
        if (!player->IsLocal() && !(player->IsNpc && IsMasterClient())) return;
        Table update;
        update.Set(std::string(PUN_TARGET_PLAYER) + player->Id,
                   Value(VORN_Player::Serialize(GameServer, *player)));
        m_client->SetRoomProperties(update);
    });
}

// ---------------------------------------------------------------------------------------------
// applying

void VORN_PlayerManager::OnRoomPropertiesUpdate(const Table& changed, int32_t senderActor) {
    if (SkipPunCallBacks) return;
    for (const auto& e : changed) {
        const std::string* key = e.key.AsString();
        if (!key) continue;
        // A malformed room list ends the handling of this change; the other lists stay as they are.
        const bool ok = Guarded("VORN_PlayerManager.OnRoomPropertiesUpdate",
                                [&] { ApplyProperty(*key, e.value, senderActor); });
        if (!ok && *key == PUN_ROOM_PLAYERS) break;
    }
    CheckPendingSeat();
}

// Replays the whole property table through the same path as live updates, with the stored writer
// of each key standing in for the sender. With syncOnly the seated list is replaced quietly,
// without its change event; with checkMaster the master skips the replay.
void VORN_PlayerManager::SyncRoomProperties(bool syncOnly, bool checkMaster) {
    if (checkMaster && IsMasterClient()) return;
    auto room = CurrentRoom();
    if (!room || room->CustomProperties().Empty()) return;
    IsSyncOnly = syncOnly;
    // While this flag is set, per-player records identical to the last one applied are skipped,
    // because reading them again would put old values over fields that have changed since.
    m_Rereading = true;
    // A copy: applying may change the room.
    const Table properties = room->CustomProperties();
    for (const auto& e : properties) {
        const std::string* key = e.key.AsString();
        if (!key) continue;
        // Only list keys get the fallback to the current master. A per-player record keeps its
        // original writer, so one left by a departed member is still judged by the ownership
        // rules.
        int32_t writer = room->PropertyWriter(e.key);
        // The lists of a master that has left stand until the new master publishes its own.
        if (IsListKey(*key) && !room->GetMember(writer)) writer = room->MasterClientId();
        const bool ok =
            Guarded("VORN_PlayerManager.SyncRoomProperties", [&] { ApplyProperty(*key, e.value, writer); });
        if (!ok && *key == PUN_ROOM_PLAYERS) break;
    }
    // Both flags have to be reset before live updates continue. The guard around each key keeps an
    // exception from jumping over this.
    IsSyncOnly = false;
    m_Rereading = false;
    CheckPendingSeat();
}

// Routes one property to its list. The master ignores seated and room lists, since its own copies
// are the source, and other clients drop a list whose writer is not the master. Throwing on a
// wrong type is deliberate: the callers' guards log it, and for the room list they end the loop.
void VORN_PlayerManager::ApplyProperty(const std::string& key, const Value& value, int32_t writerActor) {
    if (key == PUN_GAME_PLAYERS) {
        if (IsMasterClient()) return;
        if (!WrittenByMaster(writerActor)) return;
        ReceiveSyncGamePlayers(value);
    } else if (key == PUN_ROOM_PLAYERS) {
        if (IsMasterClient()) return;
        if (!WrittenByMaster(writerActor)) return;
        if (!value.IsNull() && !value.AsArray()) throw std::runtime_error("\"rp\" is not an array");
        InRoomPlayers.Deserialize(value, GameServer);
        OnRoomPlayersChanged.Invoke();
    } else if (key == PUN_SIDEBET_PLAYERS) {
        // The master keeps its own side-bet list but still raises the event below, so its
        // listeners hear of the change like those on other clients.
        if (!IsMasterClient()) {
            if (!WrittenByMaster(writerActor)) return;
            ReplaceList(SideBetPlayers, value);
        }
        OnSideBetPlayersChanged.Invoke();
    } else if (StartsWith(key, PUN_TARGET_PLAYER)) {
        SyncReceiveTargetPlayer(key, &value, writerActor);
    }
}

// Builds the new list aside and assigns it only at the end, so an exception while reading leaves
// the target as it was.
void VORN_PlayerManager::ReplaceList(VORN_PlayerList& target, const Value& value) {
    if (!value.IsNull() && !value.AsArray()) throw std::runtime_error("a player list is not an array");
    VORN_PlayerList fresh;
    // The existing records are kept as the objects the new list reuses.
    fresh.assign(target.begin(), target.end());
    fresh.Deserialize(value, GameServer);
    const Array* arr = value.AsArray();
    // Deserialize leaves a list unchanged for an empty or null value. Here such a value means that
    // nobody is left, so the list has to be emptied explicitly.
    if (!arr || arr->empty()) fresh.clear();
    target.assign(fresh.begin(), fresh.end());
}

// Takes in the seated list in one of three ways: quietly during a sync-only replay, by adding
// newcomers while updates are paused, or by full replacement with a change event. The sync-only
// flag is tested first and so wins over the pause.
void VORN_PlayerManager::ReceiveSyncGamePlayers(const Value& value) {
    if (!value.IsNull() && !value.AsArray()) throw std::runtime_error("\"p\" is not an array");
    if (IsSyncOnly) {
        ReplaceList(InGamePlayers, value);
        return;
    }
    // While paused, existing occupants are neither changed nor removed; only ids not yet seated
    // are appended, each with its own event. With A and B seated and A, C arriving, the result is
    // A, B, C. StartGame ends the pause.
    if (IsPauseUpdate) {
        VORN_PlayerList fresh;
        fresh.Deserialize(value, GameServer);
        for (const auto& p : fresh) {
            if (!p || InGamePlayers.FindById(p->Id)) continue;
            InGamePlayers.push_back(p);
            OnNewGamePlayer.Invoke(p);
        }
        return;
    }
    ReplaceList(InGamePlayers, value);
    OnGamePlayersChanged.Invoke();
}

// Applies a single player's record. It is first read into a new object, so that its id, kind and
// writer can be checked before a seated record is touched. Only after those checks is the same
// data read again into the seated object, which keeps its identity for others that hold it.
void VORN_PlayerManager::SyncReceiveTargetPlayer(const std::string& key, const Value* value,
                                                 int32_t writerActor) {
    if (!value || value->IsNull()) return;
    const Table* data = value->AsTable();
    if (!data) return;
    if (m_Rereading) {
        const auto applied = m_AppliedRecords.find(key);
        if (applied != m_AppliedRecords.end() && applied->second == *value) return;
    }
    PlayerPtr fresh = VORN_Player::Deserialize(GameServer, *data, nullptr);
    if (!fresh) return;
    // The id in the key must equal the id in the record, otherwise a value stored under one
    // player's key could change another player.
    if (key.substr(std::char_traits<char>::length(PUN_TARGET_PLAYER)) != fresh->Id) return;
    // This client is the source of its own record, and likewise the master for bots, so an echo
    // from the room must not overwrite the local state.
    if (fresh->IsLocal()) return;
    const bool master = IsMasterClient();
    if (fresh->IsNpc && master) return;
    // Only the occupant's own client, or the master client, writes its record.
    auto room = CurrentRoom();
    if (!room) return;
    const bool byMaster = WrittenByMaster(writerActor);
    MemberPtr writer = room->GetMember(writerActor);
    // A bot has no owning member, so ownership by user id is ruled out for it. An empty user id
    // does not count as a match either.
    const bool byOwner =
        !fresh->IsNpc && writer && !writer->UserId().empty() && writer->UserId() == fresh->Id;
    if (!byMaster && !byOwner) {
        platform::Player::Require().Log().LogWarning(fmt::format(
            "\"{}\" from actor {} not applied: the writer does not own the record", key, writerActor));
        return;
    }
    PlayerPtr seated = InGamePlayers.FindById(fresh->Id);
    if (!seated) {
        // Only the master seats: a record never seats anyone on the master, and elsewhere only one
        // the master wrote adds an occupant (an unseated user cannot seat itself by its record).
        if (master || !byMaster) return;
        InGamePlayers.push_back(fresh);
        // Remembered by key so that a later replay of the same value is skipped. It is stored
        // before the event is raised, so a replay started by a listener already finds it.
        m_AppliedRecords[key] = *value;
        OnNewGamePlayer.Invoke(fresh);
        return;
    }
    if (seated->IsNpc && !byMaster) return;  // a bot's record is the master's alone
    // Reads into the existing object instead of swapping in the new one, so that the room list and
    // others sharing this record see the update.
    VORN_Player::Deserialize(GameServer, *data, seated);
    m_AppliedRecords[key] = *value;
}

// Fills lists from the properties already stored in the room. Without force only empty lists are
// loaded, and the master loads none, since its lists are the source. An inner guard around each
// list lets the next one load even if one is malformed.
void VORN_PlayerManager::RefreshPlayers(bool force) {
    Guarded("VORN_PlayerManager.RefreshPlayers", [&] {
        auto room = CurrentRoom();
        if (!room || room->CustomProperties().Empty()) return;
        const Table& props = room->CustomProperties();
        auto writer = [&](const char* key) {
            int32_t w = room->PropertyWriter(key);
            // A list whose writer has left is attributed to the current master, as in
            // SyncRoomProperties, since the ownership test would otherwise turn it down.
            return room->GetMember(w) ? w : room->MasterClientId();
        };
        const bool master = IsMasterClient();
        if (InRoomPlayers.empty() || force) {
            const Value* v = props.Find(PUN_ROOM_PLAYERS);
            if (v && !master && WrittenByMaster(writer(PUN_ROOM_PLAYERS)))
                Guarded("VORN_PlayerManager.RefreshPlayers",
                        [&] { InRoomPlayers.Deserialize(*v, GameServer); });
        }
        if (InGamePlayers.empty() || force) {
            const Value* v = props.Find(PUN_GAME_PLAYERS);
            if (v && !master && WrittenByMaster(writer(PUN_GAME_PLAYERS)))
                Guarded("VORN_PlayerManager.RefreshPlayers", [&] { ReplaceList(InGamePlayers, *v); });
        }
        if (GameServer && GameServer->IsSideBetGame() && (SideBetPlayers.empty() || force)) {
            const Value* v = props.Find(PUN_SIDEBET_PLAYERS);
            if (v && !master && WrittenByMaster(writer(PUN_SIDEBET_PLAYERS)))
                Guarded("VORN_PlayerManager.RefreshPlayers", [&] { ReplaceList(SideBetPlayers, *v); });
        }
    });
}

void VORN_PlayerManager::Reset() {
    // The remembered records must go together with the lists. Left in place, they would make a
    // replay skip values that the emptied lists no longer contain.
    m_AppliedRecords.clear();
    InGamePlayers.clear();
    InRoomPlayers.clear();
    SideBetPlayers.clear();
    m_PendingSeatNo = 0;
    RefreshPlayers(true);
    waitingTime = 0;
}

// ---------------------------------------------------------------------------------------------
// seats: the master's side

bool VORN_PlayerManager::IsSeatAvailable(int32_t seatNo) const {
    const int32_t seats = GameServer ? GameServer->GetMaxSeatCount() : 0;
    return InGamePlayers.IsSeatAvailable(seatNo, std::min(seats, VORN_Player::kMaxSeatNo));
}

// Extends the occupancy test with reservations held by others in the room. The player passed as
// except is matched by object or by id, so someone who has locked seat 3 can still sit on 3, while
// for anyone else it is taken.
bool VORN_PlayerManager::IsSeatFree(int32_t seatNo, const PlayerPtr& except) const {
    if (!IsSeatAvailable(seatNo)) return false;
    for (const auto& p : InRoomPlayers) {
        if (!p || p == except || (except && p->Id == except->Id)) continue;
        if (p->LockSeatNo > 0 && p->LockSeatNo == seatNo) return false;
    }
    return true;
}

// Counts entries rather than free seat numbers, so an occupant who is leaving but still in the
// list counts. With no game server the limit is 0 and the table reports full.
bool VORN_PlayerManager::IsTableFull() const {
    const int32_t seats = GameServer ? GameServer->GetMaxSeatCount() : 0;
    return static_cast<int32_t>(InGamePlayers.size()) >= seats;
}

// Handles a lock request on the master. Seat 0 releases the reservation, and a request that cannot
// be met drops the old one as well: holding seat 2 and asking for a taken seat 5 leaves none. The
// room list is published in each of these cases, so the requester gets an answer.
void VORN_PlayerManager::OnPlayerLockSeat(const MemberPtr& member, int32_t seatNo) {
    Guarded("VORN_PlayerManager.OnPlayerLockSeat", [&] {
        if (!member || !IsMasterClient()) return;
        PlayerPtr record = FindRoomPlayer(member);
        if (!record) return;
        if (seatNo == 0) {
            record->LockSeatNo = 0;
        } else if (seatNo > 0 && IsSeatFree(seatNo, record) && !IsInGame(record)) {
            record->LockSeatNo = seatNo;
        } else {
            // Lost the seat: the reservation is dropped, and "rp" below tells the requester.
            record->LockSeatNo = 0;
        }
        SyncRoomPlayers("OnPlayerLockSeat");
        CheckPendingSeat();
    });
}

void VORN_PlayerManager::OnPlayerSitDown(const MemberPtr& member, int32_t seatNo, int64_t bringInChips,
                                         bool refillEachRound, bool refillOnZero) {
    Guarded("VORN_PlayerManager.OnPlayerSitDown", [&] {
        if (!member || !IsMasterClient()) return;
        OnPlayerSitDown(FindRoomPlayer(member), seatNo, bringInChips, refillEachRound, refillOnZero);
    });
}

// Seats a player on the master and then announces it. The lists are published before the game
// server is told, so the new occupant is already in the room's properties when JoinPlayer runs. On
// refusal nothing is published and only this client's own pending seat is checked.
void VORN_PlayerManager::OnPlayerSitDown(const PlayerPtr& roomPlayer, int32_t seatNo, int64_t bringInChips,
                                         bool refillEachRound, bool refillOnZero) {
    Guarded("VORN_PlayerManager.OnPlayerSitDown", [&] {
        if (!roomPlayer || !IsMasterClient()) return;
        if (!PreparePlayerSitDown(roomPlayer, seatNo, bringInChips, refillEachRound, refillOnZero)) {
            CheckPendingSeat();
            return;
        }
        SyncPlayers("OnPlayerSitDown", true, true, false);
        SendDisplayPlayers("OnPlayerSitDown");
        CheckPendingSeat();
        if (GameServer) GameServer->JoinPlayer(roomPlayer);
    });
}

// Checks everything before changing anything, so a refusal leaves the record untouched. It neither
// publishes nor tells the game server; a caller that uses it directly has to see to that. On
// success the same object enters the seated list, so the room list shows the seat as well.
bool VORN_PlayerManager::PreparePlayerSitDown(const PlayerPtr& roomPlayer, int32_t seatNo,
                                              int64_t bringInChips, bool refillEachRound, bool refillOnZero) {
    if (!roomPlayer || bringInChips <= 0 || IsInGame(roomPlayer)) return false;
    if (!IsSeatFree(seatNo, roomPlayer)) return false;
    // The bring-in lies within the table's limits and what the account holds. A rounds table seats
    // its contestants with the tournament's chips, which the entry fee has paid for.
    if (!GameServer || !GameServer->IsRoundsGame()) {
        if (GameServer && GameServer->CurrentGameTable) {
            const GameTableConfig& table = *GameServer->CurrentGameTable;
            // With limits of 100 and 1000, a bring-in of 50 or 1500 is refused. A maximum of 0 or
            // less means no upper limit.
            if (bringInChips < table.MinBringInChips) return false;
            if (table.MaxBringInChips > 0 && bringInChips > table.MaxBringInChips) return false;
        }
        if (bringInChips > roomPlayer->AccountChipAmount()) return false;
    }
    roomPlayer->IsLeaving = false;
    roomPlayer->IsReadyToPlay = true;
    roomPlayer->SitDownTime = platform::DateTime::Now();
    roomPlayer->BringInSeatNo = seatNo;
    roomPlayer->SeatNo = seatNo;
    // The refill figures are reset because the record outlives a stay at the table; amounts from
    // an earlier sitting would otherwise carry into this one.
    roomPlayer->RefillAccuAmount = 0;
    roomPlayer->ChipAmount = bringInChips;
    roomPlayer->BringInChipAmount = bringInChips;
    roomPlayer->AutoRefillEachRound = refillEachRound;
    roomPlayer->AutoRefillOnZero = refillOnZero;
    roomPlayer->RefillFromAmount = 0;
    roomPlayer->RefillToAmount = 0;
    if (!roomPlayer->GameServer) roomPlayer->GameServer = GameServer;
    InGamePlayers.push_back(roomPlayer);
    return true;
}

bool VORN_PlayerManager::OnPlayerStandUp(const MemberPtr& member, int32_t seatNo,
                                         const std::string& debugTitle) {
    bool result = false;
    Guarded("VORN_PlayerManager.OnPlayerStandUp", [&] {
        if (!member) return;
        result = OnPlayerStandUp(FindGamePlayer(member), seatNo, debugTitle);
    });
    return result;
}

// Someone in a running game is only marked as leaving and keeps the seat until EndGame or
// CheckGamePlayerLeaving removes the record; otherwise the record goes at once. True means the
// request was taken up, not that the seat is free already. A null record or one already leaving
// gives false, so repeated calls have no further effect.
bool VORN_PlayerManager::OnPlayerStandUp(const PlayerPtr& gamePlayer, int32_t seatNo,
                                         const std::string& debugTitle) {
    (void)seatNo;
    (void)debugTitle;
    bool result = false;
    Guarded("VORN_PlayerManager.OnPlayerStandUp", [&] {
        if (!gamePlayer || gamePlayer->IsLeaving) return;
        const bool playing = gamePlayer->IsPlaying;
        gamePlayer->IsLeaving = true;
        gamePlayer->LockSeatNo = 0;
        bool removed = false;
        if (!playing) {
            gamePlayer->BringInSeatNo = 0;
            auto it = std::find(InGamePlayers.begin(), InGamePlayers.end(), gamePlayer);
            // The caller's record may be a different object from the seated one after a list was
            // rebuilt, so the search falls back to the id.
            if (it == InGamePlayers.end())
                it = std::find_if(InGamePlayers.begin(), InGamePlayers.end(),
                                  [&](const PlayerPtr& p) { return p && p->Id == gamePlayer->Id; });
            if (it != InGamePlayers.end()) {
                InGamePlayers.erase(it);
                removed = true;
            }
        }
        if (IsMasterClient()) {
            // The seated list is published when it changed, either by the removal or by the
            // leaving flag of someone still playing. The room list goes out regardless, because
            // the lock was released.
            SyncPlayers("OnPlayerStandUp", playing || removed, true, false);
            SendDisplayPlayers("OnPlayerStandUp");
        }
        result = true;
    });
    return result;
}

// Takes a side-bet place on the master. No seat number is assigned, and the bring-in is checked
// against the account but not against the table's limits. The room record itself is added, so its
// chip and refill fields are the ones in use here.
void VORN_PlayerManager::OnSideBetPlayerSitDown(const MemberPtr& member, int32_t seatNo, int64_t bringInChips,
                                                bool refillEachRound, bool refillOnZero) {
    (void)seatNo;
    Guarded("VORN_PlayerManager.OnSideBetPlayerSitDown", [&] {
        if (!member || !IsMasterClient()) return;
        PlayerPtr record = FindRoomPlayer(member);
        if (!record || bringInChips <= 0 || IsInSideBetGame(record)) return;
        if (bringInChips > record->AccountChipAmount()) return;
        record->IsLeaving = false;
        record->IsReadyToPlay = true;
        record->SitDownTime = platform::DateTime::Now();
        record->RefillAccuAmount = 0;
        record->ChipAmount = bringInChips;
        record->BringInChipAmount = bringInChips;
        record->AutoRefillEachRound = refillEachRound;
        record->AutoRefillOnZero = refillOnZero;
        record->RefillFromAmount = 0;
        record->RefillToAmount = 0;
        SideBetPlayers.push_back(record);
        SyncSideBetPlayers("OnSideBetPlayerSitDown");
    });
}

bool VORN_PlayerManager::OnSideBetPlayerStandUp(const MemberPtr& member, int32_t seatNo,
                                                const std::string& debugTitle) {
    if (!member) return false;
    return OnSideBetPlayerStandUp(FindSideBetPlayer(member), seatNo, debugTitle);
}

// Follows the same two stages as leaving a table seat: a player in a running round is only marked
// and is removed by EndSideBetGame. The list is published only if the record was really removed
// here.
bool VORN_PlayerManager::OnSideBetPlayerStandUp(const PlayerPtr& gamePlayer, int32_t seatNo,
                                                const std::string& debugTitle) {
    (void)seatNo;
    (void)debugTitle;
    bool result = false;
    Guarded("VORN_PlayerManager.OnSideBetPlayerStandUp", [&] {
        if (!gamePlayer || gamePlayer->IsLeaving) return;
        gamePlayer->IsLeaving = true;
        bool removed = false;
        if (!gamePlayer->IsPlaying) {
            auto it = std::find(SideBetPlayers.begin(), SideBetPlayers.end(), gamePlayer);
            if (it != SideBetPlayers.end()) {
                SideBetPlayers.erase(it);
                removed = true;
            }
        }
        if (removed && IsMasterClient()) SyncSideBetPlayers("OnSideBetPlayerStandUp");
        result = true;
    });
    return result;
}

void VORN_PlayerManager::SendDisplayPlayers(const std::string& title) {
    if (!IsMasterClient() || !GameServer || !GameServer->EventHandler()) return;
    GameServer->EventHandler()->SendRoomCommand_DisplayPlayers(title, nullptr);
}

// ---------------------------------------------------------------------------------------------
// seats: this client's requests

bool VORN_PlayerManager::RequestLockSeat(int32_t seatNo) {
    bool sent = false;
    Guarded("VORN_PlayerManager.RequestLockSeat", [&] {
        if (!m_client || !m_client->InRoom() || !GameServer || !GameServer->EventHandler()) return;
        // Releasing needs no availability check, and forgetting the pending seat first prevents a
        // later list from being reported as a lost seat.
        if (seatNo == 0) {
            m_PendingSeatNo = 0;
            GameServer->EventHandler()->SendRoomCommand_LockSeat(0);
            sent = true;
            return;
        }
        PlayerPtr me = FindRoomPlayer(m_client->LocalPlayer());
        if (IsLocalPlayInGame(false, false) || IsTableFull() || !IsSeatFree(seatNo, me)) {
            TellSeatTaken();
            return;
        }
        // Noted before the command is sent, so that a reply handled during the call already finds
        // the seat it refers to.
        m_PendingSeatNo = seatNo;
        GameServer->EventHandler()->SendRoomCommand_LockSeat(seatNo);
        sent = true;
    });
    return sent;
}

// Asks the master to seat this user, with the same meaning of the result as RequestLockSeat. The
// bring-in is not checked here but on the master. The user's own lock does not stand in the way,
// because their record is passed as the exception.
bool VORN_PlayerManager::RequestSitDown(int32_t seatNo, int64_t bringInChips, bool refillEachRound,
                                        bool refillOnZero) {
    bool sent = false;
    Guarded("VORN_PlayerManager.RequestSitDown", [&] {
        if (!m_client || !m_client->InRoom() || !GameServer || !GameServer->EventHandler()) return;
        PlayerPtr me = FindRoomPlayer(m_client->LocalPlayer());
        if (seatNo <= 0 || IsTableFull() || !IsSeatFree(seatNo, me)) {
            // A refused sit-down also drops the earlier pending seat, so the user is not told of
            // the same loss again by the next list.
            m_PendingSeatNo = 0;
            TellSeatTaken();
            return;
        }
        m_PendingSeatNo = seatNo;
        GameServer->EventHandler()->SendRoomCommand_SitDown(seatNo, bringInChips, refillEachRound,
                                                            refillOnZero);
        sent = true;
    });
    return sent;
}

// Compares the seat this client asked for with the current lists. It counts as won when the local
// user sits there and as lost when someone else sits there or has it locked. In between, nothing
// happens and the request stays pending for the next update.
void VORN_PlayerManager::CheckPendingSeat() {
    if (m_PendingSeatNo <= 0 || !m_client) return;
    const int32_t seat = m_PendingSeatNo;
    PlayerPtr seated = InGamePlayers.FindBySeatNo(seat);
    if (seated && seated->IsLocal()) {
        m_PendingSeatNo = 0;  // got it
        return;
    }
    bool lost = seated != nullptr;
    if (!lost) {
        for (const auto& p : InRoomPlayers)
            if (p && !p->IsLocal() && p->LockSeatNo == seat) lost = true;
    }
    if (!lost) return;
    // Cleared before the listeners run, so the loss is reported once and a listener may ask for
    // another seat without having that request wiped here.
    m_PendingSeatNo = 0;
    TellSeatTaken();
    OnSeatLost.Invoke(seat);
}

// ---------------------------------------------------------------------------------------------
// game steps

void VORN_PlayerManager::StartGame(bool isColdStart) {
    Guarded("VORN_PlayerManager.StartGame", [&] {
        IsPauseUpdate = false;
        const platform::DateTime now = platform::DateTime::Now();
        for (const auto& p : InGamePlayers) {
            if (!p) continue;
            p->IsPlaying = true;
            p->PlayRoundCount = isColdStart ? 0 : p->PlayRoundCount + 1;
            // A bot's sitting time restarts with every game, so the idle limit in AskNpcLeave
            // measures the time since the last start instead of since it joined.
            if (p->IsNpc) p->SitDownTime = now;
        }
        SyncGamePlayers("StartGame");
    });
}

// Ends the playing state first and then removes those who asked to leave during the game. Nothing
// is published here; the room keeps the earlier list until a Sync method is called.
void VORN_PlayerManager::EndGame() {
    for (const auto& p : InGamePlayers)
        if (p) p->IsPlaying = false;
    std::erase_if(InGamePlayers, [](const PlayerPtr& p) { return !p || p->IsLeaving; });
}

void VORN_PlayerManager::EndSideBetGame() {
    for (const auto& p : SideBetPlayers)
        if (p) p->IsPlaying = false;
    std::erase_if(SideBetPlayers, [](const PlayerPtr& p) { return !p || p->IsLeaving; });
}

void VORN_PlayerManager::CheckGamePlayerChipAmount() {
    Guarded("VORN_PlayerManager.CheckGamePlayerChipAmount", [&] {
        // The limit on bot winnings applies only to ordinary tables, not to side-bet or rounds
        // games.
        const bool botLimit = GameServer && !GameServer->IsSideBetGame() && !GameServer->IsRoundsGame();
        std::vector<PlayerPtr> out;
        for (const auto& p : InGamePlayers) {
            if (!p) continue;
            // Anyone without chips has to go. A bot also goes once its chips exceed
            // kNpcMaxWinFactor times its bring-in; holding exactly that amount still lets it stay.
            if (p->ChipAmount <= 0 ||
                (botLimit && p->IsNpc && p->ChipAmount > kNpcMaxWinFactor * p->BringInChipAmount))
                out.push_back(p);
        }
        // Removal waits for a second pass, because erasing inside the first loop would invalidate
        // its iterators.
        for (const auto& p : out) {
            std::erase(InGamePlayers, p);
            // Must be cleared before the call below: with the playing flag set, standing up would
            // treat the player as still in a game and keep the bring-in seat.
            p->IsPlaying = false;
            OnPlayerStandUp(p, p->SeatNo, "CheckGamePlayerChipAmount");
        }
        if (!out.empty()) {
            // The calls above find the record already gone from the list and so do not publish the
            // seated list. It is sent here once for all of them.
            SyncAllPlayers("CheckGamePlayerChipAmount");
            SendDisplayPlayers("CheckGamePlayerChipAmount");
        }
    });
}

void VORN_PlayerManager::CheckGamePlayerLeaving() {
    Guarded("VORN_PlayerManager.CheckGamePlayerLeaving", [&] {
        std::vector<PlayerPtr> out;
        for (const auto& p : InGamePlayers)
            if (p && p->IsLeaving) out.push_back(p);
        // These records already carry the leaving flag, so OnPlayerStandUp would return at once.
        // They are therefore taken out directly.
        for (const auto& p : out) {
            std::erase(InGamePlayers, p);
            p->IsPlaying = false;
        }
        if (!out.empty()) {
            SyncAllPlayers("CheckGamePlayerLeaving");
            SendDisplayPlayers("CheckGamePlayerLeaving");
        }
    });
}

// The side-bet counterpart of the chip check, without a limit on winnings. The list is published
// once at the end, since the records are already removed when they are stood up.
void VORN_PlayerManager::CheckSideBetPlayerChipAmount() {
    Guarded("VORN_PlayerManager.CheckSideBetPlayerChipAmount", [&] {
        std::vector<PlayerPtr> out;
        for (const auto& p : SideBetPlayers)
            if (p && p->ChipAmount <= 0) out.push_back(p);
        for (const auto& p : out) {
            std::erase(SideBetPlayers, p);
            p->IsPlaying = false;
            OnSideBetPlayerStandUp(p, 0, "CheckSideBetPlayerChipAmount");
        }
        if (!out.empty()) SyncSideBetPlayers("CheckSideBetPlayerChipAmount");
    });
}

// ---------------------------------------------------------------------------------------------
// queries

bool VORN_PlayerManager::IsInGame(const PlayerPtr& player) const {
    return InGamePlayers.Contains(player);
}

VORN_PlayerManager::PlayerPtr VORN_PlayerManager::GetLocalPlayer() const {
    return InGamePlayers.FindLocal();
}

// Each flag adds a condition: with both false, being in the seated list is enough, even for
// someone who is leaving or waiting for the next game.
bool VORN_PlayerManager::IsLocalPlayInGame(bool checkPlaying, bool checkLeaving) const {
    PlayerPtr p = GetLocalPlayer();
    if (!p) return false;
    if (checkPlaying && !p->IsPlaying) return false;
    if (checkLeaving && p->IsLeaving) return false;
    return true;
}

VORN_PlayerManager::PlayerPtr VORN_PlayerManager::FindGamePlayer(int32_t seatNo) const {
    return seatNo > 0 ? InGamePlayers.FindBySeatNo(seatNo) : nullptr;
}

// Tries the actor number first and the player id second. The second step finds a record that has
// no member attached or whose member carries another actor number.
VORN_PlayerManager::PlayerPtr VORN_PlayerManager::FindGamePlayer(const MemberPtr& member) const {
    if (!member) return nullptr;
    if (PlayerPtr p = InGamePlayers.FindByPunPlayer(member)) return p;
    auto id = VORN_Player::GetPlayerId(member);
    return id ? InGamePlayers.FindById(id) : nullptr;
}

bool VORN_PlayerManager::IsLocalPlayer(int32_t seatNo) const {
    PlayerPtr p = FindGamePlayer(seatNo);
    return p && p->IsLocal();
}

// Same two steps as for seated players. The master uses this to turn the sender of a seat command
// into the shared record that is then seated.
VORN_PlayerManager::PlayerPtr VORN_PlayerManager::FindRoomPlayer(const MemberPtr& member) const {
    if (!member) return nullptr;
    if (PlayerPtr p = InRoomPlayers.FindByPunPlayer(member)) return p;
    auto id = VORN_Player::GetPlayerId(member);
    return id ? InRoomPlayers.FindById(id) : nullptr;
}

VORN_PlayerManager::PlayerPtr VORN_PlayerManager::FindRoomPlayerById(const std::string& id) const {
    return InRoomPlayers.FindById(id);
}

VORN_PlayerManager::PlayerPtr VORN_PlayerManager::FindSideBetPlayer(const MemberPtr& member) const {
    if (!member) return nullptr;
    if (PlayerPtr p = SideBetPlayers.FindByPunPlayer(member)) return p;
    auto id = VORN_Player::GetPlayerId(member);
    return id ? SideBetPlayers.FindById(id) : nullptr;
}

VORN_PlayerManager::PlayerPtr VORN_PlayerManager::FindSideBetPlayer(const std::string& uid) const {
    return SideBetPlayers.FindById(uid);
}

bool VORN_PlayerManager::IsInSideBetGame(const PlayerPtr& player) const {
    return SideBetPlayers.Contains(player);
}

void VORN_PlayerManager::LeaveRoom() {
    if (m_client && m_client->InRoom()) m_client->LeaveRoom();
}

// ---------------------------------------------------------------------------------------------
// room callbacks

void VORN_PlayerManager::EnterLocalPlayer() {
    if (m_client && m_client->LocalPlayer()) OnPlayerEnteredRoom(m_client->LocalPlayer());
}

// Runs on each client that receives the callback, but only the master's SyncRoomPlayers has an
// effect. The new record is filled from the stored room list where that list already has an entry
// for the player.
void VORN_PlayerManager::OnPlayerEnteredRoom(const MemberPtr& member) {
    if (SkipPunCallBacks || !member) return;
    Guarded("VORN_PlayerManager.OnPlayerEnteredRoom", [&] {
        InRoomPlayers.Add(GameServer, member, PUN_ROOM_PLAYERS);
        SyncRoomPlayers("OnPlayerEnteredRoom");
    });
}

void VORN_PlayerManager::MemberLeft(const MemberPtr& member) {
    if (!member) return;
    // Looked up before the removal, because afterwards the record could no longer be found and the
    // room list would not be published.
    const bool removed = FindRoomPlayer(member) != nullptr;
    InRoomPlayers.Remove(member);
    // Standing up treats a dropped connection like a voluntary exit: someone in a running game
    // keeps the seat until the game ends.
    if (PlayerPtr p = FindGamePlayer(member)) OnPlayerStandUp(p, p->SeatNo, "OnPlayerLeftRoom");
    if (PlayerPtr p = FindSideBetPlayer(member)) OnSideBetPlayerStandUp(p, 0, "OnPlayerLeftRoom");
    if (removed) SyncRoomPlayers("OnPlayerLeftRoom");
}

void VORN_PlayerManager::OnPlayerLeftRoom(const MemberPtr& member) {
    if (SkipPunCallBacks) return;
    Guarded("VORN_PlayerManager.OnPlayerLeftRoom", [&] { MemberLeft(member); });
}

// Applies to this client leaving the room, in contrast to OnPlayerLeftRoom. The pending request
// goes too, since no list from that room can answer it any more.
void VORN_PlayerManager::OnLeftRoom() {
    if (SkipPunCallBacks) return;
    Guarded("VORN_PlayerManager.OnLeftRoom", [&] {
        // The room is gone: only this client's own records go.
        std::erase_if(InRoomPlayers, [](const PlayerPtr& p) { return p && p->IsLocal(); });
        std::erase_if(InGamePlayers, [](const PlayerPtr& p) { return p && p->IsLocal(); });
        std::erase_if(SideBetPlayers, [](const PlayerPtr& p) { return p && p->IsLocal(); });
        m_PendingSeatNo = 0;
    });
}

void VORN_PlayerManager::OnMasterClientSwitched(const MemberPtr& newMaster) {
    (void)newMaster;
    if (SkipPunCallBacks) return;
    Guarded("VORN_PlayerManager.OnMasterClientSwitched", [&] {
        if (!IsMasterClient()) return;
        RefreshPlayers(true);
        // The lists in the room are still the earlier master's, which a client accepts only from the
        // current master: one that joins now (the earlier master coming back among them) would see
        // empty seats until the next change. Written again, they are this master's.
        const bool sideBet = GameServer && GameServer->IsSideBetGame();
        // The side-bet list is included only for games that use one, so other tables do not gain
        // an empty property.
        SyncPlayers("OnMasterClientSwitched", true, true, sideBet);
        if (sideBet) OnSideBetPlayersChanged.Invoke();
    });
}

// ---------------------------------------------------------------------------------------------
// bots

void VORN_PlayerManager::UpdateNpc(float deltaTime) {
    if (!IsMasterClient() || !GameServer || !GameServer->CurrentGameTable) return;
    const GameTableConfig& table = *GameServer->CurrentGameTable;
    if (!table.IsNpc || GameServer->IsSideBetGame() || GameServer->IsRoundsGame()) return;
    waitingTime += deltaTime;
    if (waitingTime < nextCheckTime) return;
    const bool ok = Guarded("VORN_PlayerManager.UpdateNpc", [&] {
        // The draw splits into three outcomes: below 500 bots may join, from 500 to 799 nothing
        // happens, and from 800 one may be asked to leave. For example, 650 only starts a new
        // waiting period.
        const int r = Random().Range(0, 1000);
        if (r < 500) {
            const bool full = static_cast<int32_t>(InGamePlayers.size()) >= table.MaxGamePlayerCount;
            // Joining is skipped only when a game is running and the table is at its player limit.
            // A full table between games still gets the call, where the seat checks decide.
            if (!(GameServer->IsGameRunning() && full)) JoinNpc(false);
        } else if (r >= 800) {
            AskNpcLeave();
        }
    });
    // A failed decision is tried again at the next frame.
    if (!ok) return;
    waitingTime = 0;
    nextCheckTime = NextCheckTime();
}

// Draws a target for the number of bots and adds only what is missing from it. A negative
// difference adds none; it does not send bots away. keepFree holds back seats: with 5 free and 2
// to keep, at most 3 bots are added.
void VORN_PlayerManager::JoinNpc(bool allowZero, int32_t keepFree) {
    Guarded("VORN_PlayerManager.JoinNpc", [&] {
        if (!IsMasterClient() || !GameServer) return;
        const int32_t maxPlayers = GameServer->MaxGamePlayerCount();
        int32_t n = 0;
        // Tables for four use a weighted draw: 100 gives 1 bot, 400 gives 2, 700 gives 3 and 900
        // gives 4. If 700 is drawn while one bot is seated, two more are added.
        if (maxPlayers == 4) {
            const int a = Random().Range(0, 1000);
            n = a < 200 ? 1 : a < 550 ? 2 : a < 850 ? 3 : 4;
        } else {
            const int lo = allowZero ? 0 : 1;
            // The upper bound is exclusive, hence the added 1. The check before it avoids an empty
            // range when the player limit is below the lower bound.
            n = maxPlayers >= lo ? Random().Range(lo, maxPlayers + 1) : 0;
        }
        n -= GetNpcPlayerCount();
        if (keepFree > 0) n = std::min(n, static_cast<int32_t>(FreeSeats().size()) - keepFree);
        for (int32_t i = 0; i < n; ++i) AddNpcPlayer(InRoomPlayers, InGamePlayers, true, nullptr, true, true);
    });
}

// Creates candidates until one clashes with nobody, up to kNpcAttempts times. Failed creations use
// up attempts as well, so a full table ends the loop. The returned bot was accepted as a
// candidate, but a refused sit-down is not reported: callers that need a seated bot must look at
// the seated list.
VORN_PlayerManager::PlayerPtr VORN_PlayerManager::AddNpcPlayer(
    const VORN_PlayerList& roomPlayers, const VORN_PlayerList& gamePlayers, bool doSitDown,
    const std::function<void(const PlayerPtr&)>& beforeSitDownAction, bool preventSameAvatar,
    bool checkNickname) {
    PlayerPtr accepted;
    Guarded("VORN_PlayerManager.AddNpcPlayer", [&] {
        if (!IsMasterClient()) return;
        for (int32_t attempt = 0; attempt < kNpcAttempts && !accepted; ++attempt) {
            PlayerPtr candidate = CreateNpcPlayer();
            if (!candidate) continue;
            bool reject = false;
            for (const auto& u : roomPlayers) {
                if (!u) continue;
                if (checkNickname && u->Nickname == candidate->Nickname) reject = true;
                // Candidates draw their seat from the unoccupied ones without regard to locks, so
                // a seat reserved by someone in the room is ruled out here.
                if (u->LockSeatNo > 0 && u->LockSeatNo == candidate->BringInSeatNo) reject = true;
            }
            for (const auto& g : gamePlayers) {
                if (!g) continue;
                if (preventSameAvatar && g->PictureIndex == candidate->PictureIndex) reject = true;
                if (checkNickname && g->Nickname == candidate->Nickname) reject = true;
            }
            if (!reject) accepted = candidate;
        }
        if (accepted && doSitDown) {
            // The hook runs after the clash checks and before the bot is published, so its changes
            // to the record reach the room with the first update.
            if (beforeSitDownAction) beforeSitDownAction(accepted);
            OnPlayerSitDown(accepted, accepted->BringInSeatNo, accepted->BringInChipAmount, false, false);
        }
    });
    return accepted;
}

void VORN_PlayerManager::JoinSideBetNpc() {
    Guarded("VORN_PlayerManager.JoinSideBetNpc", [&] {
        if (!IsMasterClient() || !GameServer) return;
        // Tops up the seated list to the game's minimum. The nicknames are cleared before sitting
        // down, so the name check is switched off, while the same picture is still avoided.
        while (static_cast<int32_t>(InGamePlayers.size()) < GameServer->MinGamePlayerCount()) {
            const size_t before = InGamePlayers.size();
            AddNpcPlayer(
                InRoomPlayers, InGamePlayers, true, [](const PlayerPtr& p) { p->Nickname.clear(); }, true,
                false);
            // A round that seats nobody, for instance because no seat is free, ends the loop; it
            // would otherwise run forever.
            if (InGamePlayers.size() == before) break;
        }
    });
}

// Returns a bot without seating it, as doSitDown is false. The same list is passed twice, so both
// pictures and names are compared with the given contestants.
VORN_PlayerManager::PlayerPtr VORN_PlayerManager::JoinRoundGameNpc(const VORN_PlayerList& roomPlayers) {
    if (!IsMasterClient()) return nullptr;
    return AddNpcPlayer(roomPlayers, roomPlayers, false, nullptr, true, true);
}

// Picks one bot at random and lets it go only if it has played kNpcMaxPlayRounds rounds or has
// been idle too long with no game running. If the picked bot meets neither condition, nobody
// leaves this time, even if another would qualify. A bot that is playing is only marked as
// leaving.
void VORN_PlayerManager::AskNpcLeave() {
    Guarded("VORN_PlayerManager.AskNpcLeave", [&] {
        if (!IsMasterClient()) return;
        std::vector<PlayerPtr> bots;
        for (const auto& p : InGamePlayers)
            if (p && p->IsNpc && !p->IsLeaving) bots.push_back(p);
        if (bots.empty()) return;
        int i = Random().Range(0, static_cast<int>(bots.size()));
        if (i < 0 || static_cast<size_t>(i) >= bots.size()) i = 0;
        const PlayerPtr& bot = bots[static_cast<size_t>(i)];
        const bool running = GameServer && GameServer->IsGameRunning();
        const bool idle = !running && platform::DateTime::Now() - bot->SitDownTime >
                                          platform::TimeSpan::FromSeconds(kNpcIdleSeconds);
        if (bot->PlayRoundCount >= kNpcMaxPlayRounds || idle)
            OnPlayerStandUp(bot, bot->SeatNo, "AskNpcLeave");
    });
}

// Builds a bot that belongs to no list yet. Its seat, name and picture are proposals which
// AddNpcPlayer may still reject. It returns null when there is no free seat, no table
// configuration or no shell to supply the bot's data.
VORN_PlayerManager::PlayerPtr VORN_PlayerManager::CreateNpcPlayer() {
    PlayerPtr bot;
    Guarded("VORN_PlayerManager.CreateNpcPlayer", [&] {
        if (!IsMasterClient() || !GameServer || !GameServer->CurrentGameTable) return;
        const int32_t seat = GetRandomAvailSeatNo();
        if (seat <= 0) return;
        GameManager* shell = GameManager::Instance();
        if (!shell) return;
        const NpcData data = shell->RandomNpcData();
        const int64_t maxBringIn = GameServer->CurrentGameTable->MaxBringInChips;
        auto p = std::make_shared<VORN_Player>();
        p->IsNpc = true;
        p->Id = GetUniqueNpcId();
        p->Nickname = data.Nickname;
        p->PictureIndex = data.PictureIndex;
        p->UseBuiltInPicture = true;
        p->AccountChipAmount(kNpcAccountFactor * maxBringIn);
        p->BringInSeatNo = seat;
        p->BringInChipAmount = maxBringIn;
        // Set here as well, since the record has no room member and may be returned to a caller
        // without passing through the sit-down.
        p->GameServer = GameServer;
        bot = std::move(p);
    });
    return bot;
}

// Forms an id from the bot prefix and a number padded to seven digits, so 42 ends in 0000042.
// Uniqueness is checked against the seated list only. Random draws come first, and a step-by-step
// search follows if they keep hitting ids in use.
std::string VORN_PlayerManager::GetUniqueNpcId() {
    // Tests fix the Player's seed; otherwise each id draws from a fresh generator.
    platform::Player* player = platform::Player::Current();
    std::unique_ptr<platform::RandomSource> own;
    platform::RandomSource* random = m_Random;
    if (!random && player && player->options().randomSeed != 0) random = &player->Random();
    if (!random) {
        own = std::make_unique<platform::RandomSource>(VORN_MemberManager::SeedOf(platform::Guid::NewGuid()));
        random = own.get();
    }
    auto idOf = [](int number) { return fmt::format("{}{:07}", NPC_ID_PREFIX, number); };
    int number = 1;
    for (int draw = 0; draw < kNpcIdDraws; ++draw) {
        number = random->Range(1, kNpcIdMax + 1);
        if (!InGamePlayers.FindById(idOf(number))) return idOf(number);
    }
    // A source that keeps repeating itself: the next free number after the last draw.
    for (int step = 0; step < kNpcIdMax; ++step) {
        // Moves on by one and wraps from kNpcIdMax back to 1, so the search covers the full number
        // range once and never yields 0.
        number = number % kNpcIdMax + 1;
        if (!InGamePlayers.FindById(idOf(number))) break;
    }
    return idOf(number);
}

int32_t VORN_PlayerManager::GetNpcPlayerCount() const {
    return static_cast<int32_t>(std::count_if(InGamePlayers.begin(), InGamePlayers.end(),
                                              [](const PlayerPtr& p) { return p && p->IsNpc; }));
}

// Lists unoccupied seat numbers in ascending order, capped at the largest seat a record may have.
// Locked seats are included, so this can be larger than the number of seats a newcomer could
// really take.
std::vector<int32_t> VORN_PlayerManager::FreeSeats() const {
    const int32_t seats = GameServer ? std::min(GameServer->GetMaxSeatCount(), VORN_Player::kMaxSeatNo) : 0;
    std::vector<int32_t> free;
    for (int32_t s = 1; s <= seats; ++s)
        if (InGamePlayers.IsSeatAvailable(s, seats)) free.push_back(s);
    return free;
}

int32_t VORN_PlayerManager::GetRandomAvailSeatNo() const {
    const std::vector<int32_t> free = FreeSeats();
    if (free.empty()) return 0;
    int i = Random().Range(0, static_cast<int>(free.size()));
    // Keeps the index inside the list even if the random source returns a value outside the
    // requested range; the lowest free seat is then used.
    if (i < 0 || static_cast<size_t>(i) >= free.size()) i = 0;
    return free[static_cast<size_t>(i)];
}
