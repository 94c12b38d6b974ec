#pragma once
// Brings the user from a table pick into a realtime room that plays that table. Connect shows the
// connecting overlay and sends JOIN_ROOM_EVENT to the connection graph (assets/flows/
// ConnectAndJoin.flow.json), which connects (game version, the user's nickname and profile, the cloud
// sign-in's ID token), joins the default lobby and, at the room-list update that follows, runs the
// join step: the first cached room of the same table, speed and language with a free seat, that keeps
// nobody out and was not visited in the last ROOM_FROZEN_SECONDS, else a fresh name. A join that
// fails goes straight to the next candidate, then to a fresh room. The joined room is handed to the
// shell by hiding the overlay.
//
// Leaving goes back to the lobby or on to another room of the same table; a client that joined no
// room 30 seconds after leaving disconnects. A pause starts the same count-down; a client that the
// pause disconnected from a table reconnects to it when the app resumes.
//
// The component listens to the current Player's realtime client (VORN_RealtimeConnection) while it is
// enabled; every callback runs on the main thread. Each operation catches its own errors. One per
// scene (it holds its running graph), so it is not cloned.

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "platform/core/DateTime.h"
#include "platform/realtime/IRealtimeListener.h"
#include "platform/realtime/RealtimeTypes.h"
#include "platform/runtime/Component.h"
#include "platform/runtime/Routine.h"
#include "rooms/GameTableConfig.h"
#include "rooms/LEAVE_ROOM_MODE.h"

namespace platform::flow {
class FlowGraph;
}  // namespace platform::flow
namespace platform::realtime {
class Client;
}  // namespace platform::realtime

class ConnectAndJoin : public platform::Component, public platform::realtime::IRealtimeListener {
public:
    static constexpr const char* JOIN_ROOM_EVENT = "CONNECT_JOIN_ROOM";
    static constexpr float ROOM_FROZEN_SECONDS = 60.0f;
    // After leaving a room (or pausing) the client disconnects when it is still in no room then.
    static constexpr float kDisconnectSeconds = 30.0f;
    // Failed joins of one join-or-create before it stops trying (the overlay's limit then ends it).
    static constexpr int kMaxJoinAttempts = 8;
    // The connection graph's file under assets/flows/.
    static constexpr const char* kFlowName = "ConnectAndJoin";

    // The recorded instance, else the first found in the current Player's scene (then recorded).
    static ConnectAndJoin* Instance();

    ConnectAndJoin();
    ~ConnectAndJoin() override;

    // ---- scene data ----
    uint8_t Version = 1;                             // sent as its decimal text
    int32_t playerTTL = 3000;                        // ms; negative: the service's default
    std::unique_ptr<platform::flow::FlowGraph> fsm;  // loaded in Awake

    // ---- state ----
    GameTableConfig currentGameTable;
    bool isJoining = false;  // a join is due at the next room-list update
    LEAVE_ROOM_MODE m_LeaveRoomMode = LEAVE_ROOM_MODE::NONE;
    platform::RoutineHandle checkRoomRoutine;
    // Open, visible rooms of the lobby list by name.
    std::map<std::string, platform::realtime::RoomInfo> cachedRoomList;
    // Local date and time of the last visit, by room name.
    std::map<std::string, platform::DateTime> visitRoomList;

    const GameTableConfig& CurrentGameTable() const { return currentGameTable; }

    // ---- called by the shell ----
    void Connect(const GameTableConfig& gameTable);
    // Disconnects and hides the overlay.
    void Disconnect();
    void LeaveGameRoom(bool switchingRoom);
    // The connecting overlay, or ERROR_CHECK_CONNECTION when the device is offline.
    void ShowLoading();

    // ---- steps of the connection graph ----
    void ConnectNow();
    void JoinLobby();

    // ---- matchmaking ----
    // Runs join-or-create when a join is due (isJoining) and the leave mode asks for a room.
    void JoinRoom();
    // The room join-or-create would pick from the cache now; empty when none fits.
    std::string PickRoom() const;
    platform::realtime::RoomOptions GetRoomOptions() const;
    void VisitRoom(const std::string& roomName);
    bool IsVisited(const std::string& roomName) const;

    // ---- realtime callbacks ----
    void OnConnectedToMaster() override;
    void OnDisconnected(platform::realtime::DisconnectCause cause) override;
    void OnJoinedLobby() override;
    void OnRoomListUpdate(const std::vector<platform::realtime::RoomInfo>& rooms) override;
    void OnJoinedRoom() override;
    void OnJoinRoomFailed(platform::realtime::JoinError code, const std::string& message) override;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void Update() override;
    void OnApplicationPause(bool paused) override;
    std::string TypeName() const override { return "ConnectAndJoin"; }

private:
    void JoinOrCreate();
    void UpdateCachedRoomList(const std::vector<platform::realtime::RoomInfo>& rooms);
    void StartDisconnectCountdown();
    platform::Routine CheckRoom(float seconds, bool pause);
    platform::realtime::Client* Client() const;
    void SendFlowEvent(const char* name);

    platform::realtime::Client* m_client = nullptr;  // the one listened to
    // Rooms whose join failed during the current join-or-create, and how many failed.
    std::set<std::string> m_failedRooms;
    int m_failedJoins = 0;
    std::string m_joinTarget;          // the room of the join request on its way
    std::string m_roomIn;              // the room this client is at, until it leaves it on purpose
    std::string m_lostRoom;            // the room a lost connection took this client out of
    bool m_joinRequested = false;      // a join request is on its way
    bool m_connectPending = false;     // waiting for the sign-in token to connect
    bool m_reconnectOnResume = false;  // a pause disconnected the client from a table
    platform::Weak<ConnectAndJoin> m_self;
};
