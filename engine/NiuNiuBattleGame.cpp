#include "engine/NiuNiuBattleGame.h"

#include <exception>

#include "foundation/core/VORN_FormatHelper.h"
#include "rooms/VORN_PlayerManager.h"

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

// The seat events go to the player manager with their sender, which it checks.
void NiuNiuBattleGame::OnPlayerLockSeat(const platform::realtime::MemberPtr& sender, int32_t seatNo) {
    try {
        if (playerManager) playerManager->OnPlayerLockSeat(sender, seatNo);
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "GameServer.OnPlayerLockSeat");
    }
}

void NiuNiuBattleGame::OnPlayerSitDown(const platform::realtime::MemberPtr& sender, int32_t seatNo,
                                       int64_t bringInChips, bool refillEachRound, bool refillOnZero) {
    try {
        if (!playerManager) return;
        if (IsSideBetGame())
            playerManager->OnSideBetPlayerSitDown(sender, seatNo, bringInChips, refillEachRound,
                                                  refillOnZero);
        else
            playerManager->OnPlayerSitDown(sender, seatNo, bringInChips, refillEachRound, refillOnZero);
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "GameServer.OnPlayerSitDown");
    }
}

void NiuNiuBattleGame::OnPlayerStandUp(const platform::realtime::MemberPtr& sender, int32_t seatNo, int64_t) {
    try {
        if (playerManager) playerManager->OnPlayerStandUp(sender, seatNo, "GameServer.OnPlayerStandUp");
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "GameServer.OnPlayerStandUp");
    }
}
