#include "engine/NiuNiuBattleGame.h"

std::string NiuNiuBattleGame::TypeName() const {
    return "NiuNiuBattleGame";
}

void NiuNiuBattleGame::OnPlaceBet(int32_t, int64_t, int64_t, int32_t, const std::string&) {}
void NiuNiuBattleGame::OnPlayCards(int32_t, const CardList&, const CardList&, const CardList*) {}
void NiuNiuBattleGame::OnPlaceSideBet(const std::string*, SideBetTarget, float, int64_t, int64_t) {}
void NiuNiuBattleGame::OnAskAction(int32_t, int32_t, int32_t) {}
void NiuNiuBattleGame::OnRespondAction(int32_t, int32_t, int32_t, int32_t, const platform::Table*) {}
void NiuNiuBattleGame::OnCloseCards(int32_t) {}
void NiuNiuBattleGame::OnUpdateDeckCards(const std::vector<int32_t>&, int32_t) {}
void NiuNiuBattleGame::OnPlayerLockSeat(const platform::realtime::MemberPtr&, int32_t) {}
void NiuNiuBattleGame::OnPlayerSitDown(const platform::realtime::MemberPtr&, int32_t, int64_t, bool, bool) {}
void NiuNiuBattleGame::OnPlayerStandUp(const platform::realtime::MemberPtr&, int32_t, int64_t) {}
