#include "engine/GameServerBase.h"

#include <type_traits>

void GameServerBase::MonitorFsm() {}
bool GameServerBase::CheckConnectionOK() { return {}; }
void GameServerBase::ShowMonitorAlert() {}
void GameServerBase::ShowMonitorWarning() {}
bool GameServerBase::GiveControlToOtherRoomPlayer() { return {}; }
