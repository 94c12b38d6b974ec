#include "engine/NiuNiuBattleGame.h"

#include <type_traits>

void NiuNiuBattleGame::PlayerRecycleCards(const PlayerPtr&) {}
void NiuNiuBattleGame::ForceCloseCards() {}
void NiuNiuBattleGame::EndGame() {}
void NiuNiuBattleGame::CheckPlayersForNextGame() {}
WIN_LOSE_LEVEL NiuNiuBattleGame::GetWinLoseLevel(int32_t) { return {}; }
void NiuNiuBattleGame::DecideWinners() {}
void NiuNiuBattleGame::ShowWinners() {}
void NiuNiuBattleGame::RecycleCards() {}
void NiuNiuBattleGame::FinishShowWinners() {}
bool NiuNiuBattleGame::BuildDataForDecideWinners() { return {}; }
void NiuNiuBattleGame::BuildDataForShowWinners(bool, float) {}
void NiuNiuBattleGame::OnCloseCards(int32_t) {}
float NiuNiuBattleGame::RecylePlayerHandCards(const PlayerPtr&, std::vector<PokerCard*>&) { return {}; }
