/*
 * Takes the user from a chosen table to a joined realtime room, and back out again. Connect stores
 * the table, raises isJoining, shows the loading overlay and sends an event to a flow graph, whose
 * steps check the connection, connect with a sign-in token and join the lobby. The join itself
 * hangs on the room list: an update refreshes the cache, and if isJoining is still set, a listed
 * room is picked or a new name drawn. A successful join hides the overlay, and the overlay's hide
 * callback is what enters the room in the shell. One shared count-down routine drops the
 * connection after leaving a room or during a long pause.
 */
#include "rooms/ConnectAndJoin.h"

#include <algorithm>
#include <exception>
#include <string>
#include <utility>

#include "account/VORN_CloudConnection.h"
#include "account/VORN_User.h"
#include "foundation/core/Loom.h"
#include "foundation/core/ScriptLocalization.h"
#include "foundation/core/VORN_FormatHelper.h"
#include "foundation/shell/GameManager.h"
#include "foundation/ui/LoadingUI.h"
#include "platform/cloud/Auth.h"
#include "platform/cloud/Client.h"
#include "platform/flow/FlowDefinition.h"
#include "platform/flow/FlowGraph.h"
#include "platform/realtime/Client.h"
#include "platform/runtime/Log.h"
#include "platform/runtime/Player.h"
#include "platform/runtime/SystemInfo.h"
#include "rooms/VORN_Player.h"
#include "rooms/VORN_RealtimeConnection.h"
#include "rooms/VORN_RoomManager.h"

namespace {

using platform::realtime::ClientState;

// Events the connection graph takes besides JOIN_ROOM_EVENT.
constexpr const char* kConnected = "CONNECTED";
constexpr const char* kNotConnected = "NOT_CONNECTED";
constexpr const char* kConnectedToMaster = "CONNECTED_TO_MASTER";
constexpr const char* kJoinedRoom = "JOINED_ROOM";
constexpr const char* kDisconnected = "DISCONNECTED";

// Fresh names drawn before giving up on one that is free (9999 names, most of them free).
constexpr int kMaxNameDraws = 1000;

}  // namespace

ConnectAndJoin* ConnectAndJoin::Instance() {
    return platform::CurrentInstance<ConnectAndJoin>();
}

// Prefers the client remembered by OnEnable, so calls and the listener registration concern the
// same one. While this component is disabled it falls back to the current client, which can be
// null, so callers check the result.
platform::realtime::Client* ConnectAndJoin::Client() const {
    return m_client ? m_client : VORN_RealtimeConnection::CurrentClient();
}

// ---- lifecycle ----

ConnectAndJoin::ConnectAndJoin() = default;
ConnectAndJoin::~ConnectAndJoin() = default;

// Start comes last: steps send their events through fsm and ConnectNow copies m_self, so both must
// be set before a step can run.
void ConnectAndJoin::Awake() {
    player().Registry().SetInstance<ConnectAndJoin>(this);
    m_self = this;
    platform::flow::FlowSteps steps{
        {"CheckConnection",
         [this] {
             platform::realtime::Client* client = Client();
             const bool ready = client && client->State() == ClientState::ConnectedToMaster;
             SendFlowEvent(ready ? kConnected : kNotConnected);
         }},
        {"ConnectNow", [this] { ConnectNow(); }},
        {"JoinLobby", [this] { JoinLobby(); }},
    };
    platform::Player& p = player();
    fsm = std::make_unique<platform::flow::FlowGraph>(
        platform::flow::FlowDefinition::FromAssets(p.AssetsFolder(), kFlowName), std::move(steps),
        [&p] { return p.UnscaledTimeExact(); });
    fsm->Start();
}

// The client is remembered, not looked up again, so that OnDisable removes the listener from the
// very client it was added to, even if the current client has changed since.
void ConnectAndJoin::OnEnable() {
    m_client = VORN_RealtimeConnection::CurrentClient();
    if (m_client) m_client->AddListener(this);
}

void ConnectAndJoin::OnDisable() {
    if (m_client) m_client->RemoveListener(this);
    m_client = nullptr;
}

void ConnectAndJoin::OnDestroy() {
    if (fsm) fsm->Stop();
}

void ConnectAndJoin::Update() {
    if (fsm) fsm->Update();
}

// Events sent before Awake has built the graph are dropped.
void ConnectAndJoin::SendFlowEvent(const char* name) {
    if (fsm) fsm->SendEvent(name);
}

// ---- called by the shell ----

void ConnectAndJoin::Connect(const GameTableConfig& gameTable) {
    try {
        currentGameTable = gameTable;
        // A RETURN_TO_LOBBY left over from the last LeaveGameRoom would make JoinRoom give up this
        // new request.
        m_LeaveRoomMode = LEAVE_ROOM_MODE::NONE;
        m_reconnectOnResume = false;
        // Offline, the user is told and nothing joins: a room joined without the overlay would
        // never be entered by the shell, and would keep a place taken.
        isJoining = player().System().IsOnline();
        // The overlay goes up before the event is sent, because a finished join enters the room by
        // hiding it. Offline, this call only shows the error message.
        ShowLoading();
        if (isJoining) SendFlowEvent(JOIN_ROOM_EVENT);
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "ConnectAndJoin.Connect");
    }
}

// Show gets two callbacks that matter here: the first gives up the attempt, disconnects and
// reports failure to the shell; the second runs on a hide and decides between entering the room
// and failing.
void ConnectAndJoin::ShowLoading() {
    try {
        if (!player().System().IsOnline()) {
            GameManager::ShowErrorMessage(ScriptLocalization::ERROR_CHECK_CONNECTION());
            return;
        }
        if (GameManager* shell = GameManager::Instance()) {
            shell->BeforeEnterGameRoom();
            shell->IsConnecting = true;
        }
        LoadingUI* loading = LoadingUI::Instance();
        if (!loading) return;
        // The overlay can outlive this component, so the callbacks hold a weak reference and test
        // it before use.
        platform::Weak<ConnectAndJoin> self = m_self;
        loading->Show(
            ScriptLocalization::MSG_CONNECT_GAME_SERVER(),
            [self] {
                GameManager* shell = GameManager::Instance();
                if (shell) shell->IsConnecting = false;
                if (ConnectAndJoin* c = self.get()) c->Disconnect();
                // The overlay has told the user why; back to the table list the table came from.
                if (shell) shell->EnterGameRoomFailed("");
            },
            [self] {
                GameManager* shell = GameManager::Instance();
                if (!shell) return;
                shell->IsConnecting = false;
                // A hide also ends the overlay when the client gave up (a disconnect): only a
                // joined room is entered.
                ConnectAndJoin* c = self.get();
                platform::realtime::Client* client = c ? c->Client() : nullptr;
                if (!client || !client->InRoom()) {
                    // If the shell is already at a game room, a hide without a joined room raises
                    // no failure.
                    if (!shell->IsAtGameRoom)
                        shell->EnterGameRoomFailed(ScriptLocalization::ERROR_GAME_SERVER());
                    return;
                }
                shell->EnterGameRoom();
                shell->AfterEnterGameRoom();
            },
            nullptr);
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "ConnectAndJoin.ShowLoading");
    }
}

void ConnectAndJoin::Disconnect() {
    try {
        // The client is told to disconnect before the overlay is hidden, since the hide callback
        // looks at InRoom to decide whether to enter a room.
        if (platform::realtime::Client* client = Client()) client->Disconnect();
        if (LoadingUI* loading = LoadingUI::Instance()) loading->Hide(0);
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "ConnectAndJoin.Disconnect");
    }
}

void ConnectAndJoin::LeaveGameRoom(bool switchingRoom) {
    try {
        platform::realtime::Client* client = Client();
        if (!client) return;
        // Stamped while the client still knows its room. PickRoom then passes over this room for
        // ROOM_FROZEN_SECONDS, so a switch does not lead straight back to the same table.
        if (auto room = client->CurrentRoom()) VisitRoom(room->Name());
        // Leaving on purpose is not losing the room: with both names empty, a later disconnect
        // records nothing and PickRoom has no room to return to.
        m_roomIn.clear();
        m_lostRoom.clear();
        m_LeaveRoomMode = switchingRoom ? LEAVE_ROOM_MODE::SWITCH_ROOM : LEAVE_ROOM_MODE::RETURN_TO_LOBBY;
        // For a switch no event goes to the graph; the flag stays up until the next room list
        // update, where JoinRoom uses it.
        isJoining = switchingRoom && player().System().IsOnline();
        client->LeaveRoom(false);
        // Gives the client kDisconnectSeconds to be in a room again, otherwise CheckRoom
        // disconnects it. OnJoinedRoom stops the count-down.
        StartDisconnectCountdown();
        if (switchingRoom) ShowLoading();
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "ConnectAndJoin.LeaveGameRoom");
    }
}

// The old routine is stopped first, so at most one count-down runs. The pause count-down shares
// checkRoomRoutine and replaces this one, and the other way round.
void ConnectAndJoin::StartDisconnectCountdown() {
    StopCoroutine(checkRoomRoutine);
    checkRoomRoutine = StartCoroutine(CheckRoom(kDisconnectSeconds, false));
}

// Waits in real time, then acts on the state found at that moment. With pause set it disconnects
// only if the app is still paused, and notes whether to come back; without it, only if the client
// is in no room.
platform::Routine ConnectAndJoin::CheckRoom(float seconds, bool pause) {
    co_await platform::WaitForSecondsRealtime{seconds};
    platform::realtime::Client* client = Client();
    if (!client) co_return;
    if (pause) {
        if (!player().Paused()) co_return;
        // Only a table the client still holds (or is on its way into) is worth coming back to.
        m_reconnectOnResume = client->InRoom() || isJoining || m_joinRequested;
        // Must follow the line that sets m_reconnectOnResume: the disconnect ends the room and
        // OnDisconnected clears m_joinRequested, so the flag would come out wrong afterwards.
        Disconnect();
    } else if (!client->InRoom()) {
        Disconnect();
    }
}

void ConnectAndJoin::OnApplicationPause(bool paused) {
    try {
        platform::realtime::Client* client = Client();
        if (paused) {
            if (!client || client->State() == ClientState::Disconnected) return;
            // The pause count-down takes the place of a running lobby count-down; the resume
            // branch starts the lobby one again if it is still due.
            StopCoroutine(checkRoomRoutine);
            checkRoomRoutine = StartCoroutine(CheckRoom(kDisconnectSeconds, true));
            return;
        }
        StopCoroutine(checkRoomRoutine);
        // A pause that only started the count-down leaves the connection as it was; one that left a
        // room behind still owes the lobby count-down.
        if (client && client->IsConnected() && !client->InRoom() && !isJoining && !m_joinRequested)
            StartDisconnectCountdown();
        // The exchange uses the flag up, so one lost table causes one reconnect. Connect goes
        // through the normal path with the same table, and PickRoom then tries m_lostRoom first.
        if (std::exchange(m_reconnectOnResume, false)) Connect(currentGameTable);
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "ConnectAndJoin.OnApplicationPause");
    }
}

// ---- steps of the connection graph ----

void ConnectAndJoin::ConnectNow() {
    try {
        platform::realtime::Client* client = Client();
        // The client stays Disconnected while the token is being fetched, so its state alone would
        // let a second call start another connect; m_connectPending covers that gap.
        if (!client || client->State() != ClientState::Disconnected || m_connectPending) return;
        platform::Table profile;
        // A missing profile does not stop the connect: the failure is logged and the table stays
        // empty.
        try {
            VORN_Player::ClearLocalPlayer();
            profile = VORN_Player::LocalPlayer()->ProfileProperties();
        } catch (const std::exception& e) {
            player().Log().LogWarning(std::string("ConnectAndJoin: no profile: ") + e.what());
        }
        const VORN_User* user = VORN_User::CurrentUser();
        std::string nickName = user ? user->GetPlayerName() : ScriptLocalization::NO_NAME();
        std::string version = std::to_string(Version);

        m_connectPending = true;
        platform::Weak<ConnectAndJoin> self = m_self;
        // Runs later, possibly after this component is gone or the client has connected some other
        // way. Hence the copied values, the weak reference and the second check of the state.
        auto connect = [self, version, nickName, profile](const std::string& token) {
            ConnectAndJoin* c = self.get();
            if (!c) return;
            c->m_connectPending = false;
            platform::realtime::Client* client = c->Client();
            if (client && client->State() == ClientState::Disconnected)
                client->Connect(version, nickName, profile, token);
        };
        platform::cloud::Client* cloud = VORN_CloudConnection::CurrentClient();
        if (!cloud) {
            // Without a sign-in the service refuses the connect, and says so.
            connect({});
            return;
        }
        cloud->auth().GetIdToken(
            [connect](const platform::cloud::Outcome& outcome, const std::string& token) {
                // A failed token request becomes an empty token and the connect still goes ahead,
                // which also clears m_connectPending.
                std::string idToken = outcome.Ok() ? token : std::string();
                // The token callback itself touches neither the component nor the client; both are
                // left to the queued call on the main thread.
                Loom::QueueOnMainThread([connect, idToken] { connect(idToken); });
            });
    } catch (const std::exception& e) {
        // Without this, an exception after the flag was set would block every later ConnectNow.
        m_connectPending = false;
        VORN_FormatHelper::LogException(e, "ConnectAndJoin.ConnectNow");
    }
}

void ConnectAndJoin::JoinLobby() {
    try {
        if (platform::realtime::Client* client = Client()) client->JoinLobby();
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "ConnectAndJoin.JoinLobby");
    }
}

// ---- matchmaking ----

void ConnectAndJoin::UpdateCachedRoomList(const std::vector<platform::realtime::RoomInfo>& rooms) {
    // The update is merged into the cache, not swapped for it: a room that is not mentioned stays
    // as it was, and one that is closed, hidden or removed is erased.
    for (const auto& room : rooms) {
        if (room.IsOpen && room.IsVisible && !room.RemovedFromList)
            cachedRoomList[room.Name] = room;
        else
            cachedRoomList.erase(room.Name);
    }
}

// Room list updates keep coming, but isJoining is used up by the first, so one request starts one
// series of joins. The failed rooms and the counter belong to that series and start afresh here.
void ConnectAndJoin::JoinRoom() {
    if (!isJoining) return;
    isJoining = false;
    if (m_LeaveRoomMode == LEAVE_ROOM_MODE::RETURN_TO_LOBBY) return;
    m_failedRooms.clear();
    m_failedJoins = 0;
    JoinOrCreate();
}

// Read from currentGameTable at each attempt, so Connect must have stored the table first.
platform::realtime::RoomOptions ConnectAndJoin::GetRoomOptions() const {
    platform::realtime::RoomOptions options;
    options.MaxPlayers = GameManager::GetMaxRoomPlayers(currentGameTable);
    options.IsOpen = true;
    options.IsVisible = true;
    options.CustomProperties = VORN_RoomManager::GetRoomProperties(currentGameTable);
    options.LobbyProperties = VORN_RoomManager::GetRoomPropertiesForLobby();
    options.PlayerTtlMs = playerTTL;
    return options;
}

// Returns the lost room if it still qualifies, else the first cached room that passes every test,
// else an empty name, which makes JoinOrCreate draw a new one.
std::string ConnectAndJoin::PickRoom() const {
    // The underscore ends the type name, so that one type cannot match a longer one: "T1_" fits
    // "T1_5" but not "T10_5".
    const std::string prefix = currentGameTable.RoomTypeName() + "_";
    // Used below to count free seats. With 6 seats and 6 seated players, 6 - 6 = 0 rules the room
    // out, even if MaxPlayers is 9 and only 7 people are in it.
    const int32_t seats =
        std::clamp(currentGameTable.MaxGamePlayerCount, 0, VORN_RoomManager::kMaxGamePlayerCount);
    // Back from a lost connection: the room the user was at, while it has a place (his seat may still be
    // held for him; else he watches there).
    if (auto lost = cachedRoomList.find(m_lostRoom); !m_lostRoom.empty() && lost != cachedRoomList.end()) {
        const platform::realtime::RoomInfo& room = lost->second;
        // Free seats and recent visits are deliberately not tested for the lost room; type, join
        // lock, places and earlier failures are.
        if (m_lostRoom.rfind(prefix, 0) == 0 && !VORN_RoomManager::IsRoomDisableJoin(room) &&
            !(room.MaxPlayers > 0 && room.PlayerCount >= room.MaxPlayers) && !m_failedRooms.count(m_lostRoom))
            return m_lostRoom;
    }
    for (const auto& [name, room] : cachedRoomList) {
        if (name.rfind(prefix, 0) != 0) continue;
        if (VORN_RoomManager::IsRoomDisableJoin(room)) continue;
        // A free seat, not a free place: spectators fill the places above the seats.
        if (seats - VORN_RoomManager::GetRoomGamePlayerCount(room) <= 0) continue;
        // MaxPlayers 0 means no limit, so such a room is never full here.
        if (room.MaxPlayers > 0 && room.PlayerCount >= room.MaxPlayers) continue;
        if (m_failedRooms.count(name) || IsVisited(name)) continue;
        return name;
    }
    return {};
}

void ConnectAndJoin::JoinOrCreate() {
    try {
        platform::realtime::Client* client = Client();
        if (!client || client->State() != ClientState::ConnectedToMaster) return;
        std::string name = PickRoom();
        // Runs only when no listed room fits. A drawn name is dropped if it is cached or has
        // already failed in this series; otherwise it ends the loop.
        for (int i = 0; name.empty() && i < kMaxNameDraws; ++i) {
            std::string drawn = currentGameTable.RoomNameWithSpeedRandom();
            if (!cachedRoomList.count(drawn) && !m_failedRooms.count(drawn)) name = std::move(drawn);
        }
        if (name.empty()) return;
        // The failure callback is not told here which room failed, so OnJoinRoomFailed reads the
        // name from m_joinTarget.
        m_joinTarget = name;
        // A true result marks the join as this component's own; OnJoinedRoom and OnJoinRoomFailed
        // ignore results that arrive without that mark.
        m_joinRequested = client->JoinOrCreateRoom(name, GetRoomOptions());
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "ConnectAndJoin.JoinOrCreate");
    }
}

void ConnectAndJoin::VisitRoom(const std::string& roomName) {
    visitRoomList[roomName] = platform::DateTime::Now();
}

// The age must be strictly below ROOM_FROZEN_SECONDS, so a room stamped exactly that long ago can
// be picked again. Old stamps stay in the map until a disconnect clears it.
bool ConnectAndJoin::IsVisited(const std::string& roomName) const {
    auto it = visitRoomList.find(roomName);
    if (it == visitRoomList.end()) return false;
    return (platform::DateTime::Now() - it->second).TotalSeconds() < ROOM_FROZEN_SECONDS;
}

// ---- realtime callbacks ----

void ConnectAndJoin::OnConnectedToMaster() {
    SendFlowEvent(kConnectedToMaster);
}

void ConnectAndJoin::OnDisconnected(platform::realtime::DisconnectCause /*cause*/) {
    cachedRoomList.clear();
    visitRoomList.clear();
    // m_roomIn is set only by a join made here and emptied by LeaveGameRoom, so a name in it means
    // the room was lost. If it is empty, an earlier m_lostRoom is kept, so a failed reconnect does
    // not forget the table.
    if (!m_roomIn.empty()) m_lostRoom = std::exchange(m_roomIn, std::string());
    m_joinRequested = false;
    SendFlowEvent(kDisconnected);
}

void ConnectAndJoin::OnJoinedLobby() {}

void ConnectAndJoin::OnRoomListUpdate(const std::vector<platform::realtime::RoomInfo>& rooms) {
    try {
        // The cache must be current before JoinRoom, since PickRoom chooses from it.
        UpdateCachedRoomList(rooms);
        JoinRoom();
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "ConnectAndJoin.OnRoomListUpdate");
    }
}

void ConnectAndJoin::OnJoinedRoom() {
    try {
        // A room this component did not ask for (joined by other code) is none of its business.
        if (!std::exchange(m_joinRequested, false)) return;
        platform::realtime::Client* client = Client();
        if (auto room = client ? client->CurrentRoom() : nullptr) {
            VisitRoom(room->Name());
            m_roomIn = room->Name();
            m_lostRoom.clear();
            // Back in a room, so the count-down begun by LeaveGameRoom no longer applies.
            StopCoroutine(checkRoomRoutine);
        }
        SendFlowEvent(kJoinedRoom);
        // Comes after the room is recorded, because the hide callback set in ShowLoading takes the
        // shell into it.
        if (LoadingUI* loading = LoadingUI::Instance()) loading->Hide(0);
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "ConnectAndJoin.OnJoinedRoom");
    }
}

void ConnectAndJoin::OnJoinRoomFailed(platform::realtime::JoinError code, const std::string& message) {
    if (!std::exchange(m_joinRequested, false)) return;
    // Straight on to the next room that fits, or a new one; the overlay's limit is the last resort.
    m_failedRooms.insert(m_joinTarget);
    // If kMaxJoinAttempts were 3, the first two failures would each try another room and the third
    // would log and stop. The overlay is not hidden here.
    if (++m_failedJoins >= kMaxJoinAttempts) {
        player().Log().LogWarning("ConnectAndJoin: " + std::to_string(m_failedJoins) +
                                  " joins failed, the last with " + message + " (" +
                                  std::to_string(static_cast<int>(code)) + ")");
        return;
    }
    JoinOrCreate();
}
