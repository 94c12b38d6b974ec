#include "rooms/ConnectAndJoin.h"

#include "platform/flow/FlowGraph.h"
#include "platform/realtime/Client.h"
#include "platform/runtime/Player.h"
#include "rooms/VORN_RealtimeConnection.h"

ConnectAndJoin* ConnectAndJoin::Instance() {
    return platform::CurrentInstance<ConnectAndJoin>();
}

void ConnectAndJoin::Connect(const GameTableConfig& gameTable) {
    currentGameTable = gameTable;
}
void ConnectAndJoin::Disconnect() {}
void ConnectAndJoin::LeaveGameRoom(bool) {}
void ConnectAndJoin::ShowLoading() {}
void ConnectAndJoin::ConnectNow() {}
void ConnectAndJoin::JoinLobby() {}
void ConnectAndJoin::JoinRoom() {}
std::string ConnectAndJoin::PickRoom() const {
    return {};
}
platform::realtime::RoomOptions ConnectAndJoin::GetRoomOptions() const {
    return {};
}
void ConnectAndJoin::VisitRoom(const std::string&) {}
bool ConnectAndJoin::IsVisited(const std::string&) const {
    return false;
}
void ConnectAndJoin::OnConnectedToMaster() {}
void ConnectAndJoin::OnDisconnected(platform::realtime::DisconnectCause) {}
void ConnectAndJoin::OnJoinedLobby() {}
void ConnectAndJoin::OnRoomListUpdate(const std::vector<platform::realtime::RoomInfo>&) {}
void ConnectAndJoin::OnJoinedRoom() {}
void ConnectAndJoin::OnJoinRoomFailed(platform::realtime::JoinError, const std::string&) {}
void ConnectAndJoin::Awake() {
    player().Registry().SetInstance<ConnectAndJoin>(this);
}
void ConnectAndJoin::OnEnable() {}
void ConnectAndJoin::OnDisable() {}
void ConnectAndJoin::OnDestroy() {}
void ConnectAndJoin::Update() {}
void ConnectAndJoin::OnApplicationPause(bool) {}
void ConnectAndJoin::JoinOrCreate() {}
void ConnectAndJoin::UpdateCachedRoomList(const std::vector<platform::realtime::RoomInfo>&) {}
void ConnectAndJoin::StartDisconnectCountdown() {}
platform::Routine ConnectAndJoin::CheckRoom(float, bool) {
    co_return;
}
platform::realtime::Client* ConnectAndJoin::Client() const {
    return m_client;
}
void ConnectAndJoin::SendFlowEvent(const char*) {}
