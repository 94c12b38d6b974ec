#include "engine/NiuNiuBattleGame.h"

#include <exception>

#include "foundation/core/VORN_FormatHelper.h"
#include "foundation/shell/GameManager.h"
#include "rooms/PunEventHandler.h"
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

void NiuNiuBattleGame::LocalPlayerSitDown(int32_t seatNo) {
    try {
        VORN_PlayerManager* pm = playerManager;
        GameManager* shell = GameManager::Instance();
        if (!pm || !shell || !pm->RequestLockSeat(seatNo)) return;
        platform::Weak<NiuNiuBattleGame> self(this);
        shell->BringInChips([self, seatNo](int64_t amount, bool refillEachRound, bool refillOnZero) {
            NiuNiuBattleGame* game = self.get();
            VORN_PlayerManager* manager = game ? game->playerManager : nullptr;
            if (!manager) return;
            if (amount <= 0)
                manager->RequestLockSeat(0);
            else
                manager->RequestSitDown(seatNo, amount, refillEachRound, refillOnZero);
        });
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "LocalPlayerSitDown");
    }
}

void NiuNiuBattleGame::LocalPlayerStandUp() {
    try {
        if (!playerManager || !EventHandler()) return;
        if (VORN_PlayerManager::PlayerPtr me = playerManager->GetLocalPlayer())
            EventHandler()->SendRoomCommand_StandUp(me->SeatNo, me->BringOutAmount());
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "LocalPlayerStandUp");
    }
}

void NiuNiuBattleGame::OnLeaveTable() {
    GameManager* shell = GameManager::Instance();
    if (!shell) return;
    const bool seated = playerManager && playerManager->GetLocalPlayer();
    platform::Weak<NiuNiuBattleGame> self(this);
    shell->GetStandUpOption(seated, [self](STAND_UP_OPTION option) {
        NiuNiuBattleGame* game = self.get();
        GameManager* gm = GameManager::Instance();
        if (!game || !gm || option == STAND_UP_OPTION::NONE) return;
        game->LocalPlayerStandUp();
        if (option == STAND_UP_OPTION::SWITCH_ROOM || option == STAND_UP_OPTION::BACK_TO_LOBBY)
            gm->LeaveGameRoom(option == STAND_UP_OPTION::SWITCH_ROOM);
    });
}
