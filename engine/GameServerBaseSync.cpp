#include "engine/GameServerBase.h"

#include <type_traits>

void GameServerBase::SaveFsmState() {}
int32_t GameServerBase::GetStateOrder(const std::string&) { return {}; }
void GameServerBase::GotoState(const std::string&, const std::string&, bool) {}
bool GameServerBase::CheckPlayerStatus() { return {}; }
void GameServerBase::SyncMasterClient() {}
void GameServerBase::SyncState(bool, bool) {}
void GameServerBase::ShowTableCurrentStatus(int32_t) {}
std::string GameServerBase::ActiveStateName() const { return {}; }
void GameServerBase::SendLocalEvent(const std::string&) {}
void GameServerBase::RelayEvent(const std::string&, bool) {}
void GameServerBase::OnGameFlagsChanged() {}
void GameServerBase::OnGamePlayersChanged() {}
void GameServerBase::OnNewGamePlayer(const PlayerPtr&) {}
void GameServerBase::OnSideBetGameFlagsChanged() {}
void GameServerBase::OnMasterClientSwitched(const platform::realtime::MemberPtr&) {}
void GameServerBase::AddFlowSteps(std::unordered_map<std::string, std::function<void()>>&) {}
