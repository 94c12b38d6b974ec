#include "engine/NiuNiuBattleGame.h"

#include <type_traits>

int32_t NiuNiuBattleGame::GetStateOrder(const std::string&) { return {}; }
void NiuNiuBattleGame::GotoState(const std::string&, const std::string&, bool) {}
bool NiuNiuBattleGame::CheckPlayerStatus() { return {}; }
void NiuNiuBattleGame::OnGameFlagsChanged() {}
void NiuNiuBattleGame::OnGamePlayersChanged() {}
void NiuNiuBattleGame::ShowSnapshot() {}
void NiuNiuBattleGame::ResumeShuffleCards() {}
void NiuNiuBattleGame::ResumeDispatchCards() {}
void NiuNiuBattleGame::ResumeShowCards() {}
void NiuNiuBattleGame::ResumeCheckPlayersForNextGame() {}
bool NiuNiuBattleGame::ResumeState(const std::string&) { return {}; }
void NiuNiuBattleGame::RedrawSyncData() {}
void NiuNiuBattleGame::AddFlowSteps(std::unordered_map<std::string, std::function<void()>>&) {}
