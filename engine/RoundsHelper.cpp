#include "engine/RoundsHelper.h"

std::string RoundsHelper::TypeName() const {
    return "RoundsHelper";
}

void RoundsHelper::OnRelayStateMachineEvent(const std::string&) {}
void RoundsHelper::BeforeEnterGameRoom() {}
void RoundsHelper::OnEnterGameRoom() {}
void RoundsHelper::BeforeLeaving() {}
void RoundsHelper::OnDisplayPlayers(const std::string&) {}
void RoundsHelper::OnNewRound() {}
void RoundsHelper::OnShowWinners() {}
void RoundsHelper::FinishOneRound() {}
bool RoundsHelper::AllowNextGame() {
    return true;
}
bool RoundsHelper::AllowWatch() {
    return true;
}
void RoundsHelper::EndRoundsGame() {}
void RoundsHelper::StopGame() {}
bool RoundsHelper::IsMatching() const {
    return false;
}
