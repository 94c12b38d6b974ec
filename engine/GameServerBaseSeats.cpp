#include "engine/GameServerBase.h"

#include <exception>
#include <type_traits>

#include "foundation/core/VORN_FormatHelper.h"
#include "foundation/shell/GameManager.h"
#include "platform/realtime/Client.h"
#include "platform/realtime/Room.h"
#include "rooms/PunEventHandler.h"
#include "rooms/VORN_Player.h"
#include "rooms/VORN_PlayerManager.h"
#include "rooms/VORN_RealtimeConnection.h"

bool GameServerBase::IsTableFull() const { return {}; }
bool GameServerBase::IsSeatUsed(int32_t) const { return {}; }
bool GameServerBase::JoinPlayer(const PlayerPtr&) { return false; }
void GameServerBase::DisplayPlayers(const std::string&) {}
void GameServerBase::DisplayPlayers(const std::string&, const std::vector<platform::Table>*) {}
bool GameServerBase::LocalPlayerSitDown(int32_t seatNo) {
    try {
        VORN_PlayerManager* pm = playerManager;
        GameManager* shell = GameManager::Instance();
        if (!pm || !shell || !pm->RequestLockSeat(seatNo)) return false;
        platform::Weak<GameServerBase> self(this);
        shell->BringInChips([self, seatNo](int64_t amount, bool refillEachRound, bool refillOnZero) {
            GameServerBase* game = self.get();
            VORN_PlayerManager* manager = game ? game->playerManager : nullptr;
            if (!manager) return;
            if (amount <= 0)
                manager->RequestLockSeat(0);
            else
                manager->RequestSitDown(seatNo, amount, refillEachRound, refillOnZero);
        });
        return true;
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "LocalPlayerSitDown");
        return false;
    }
}
bool GameServerBase::AllowNextGame() { return true; }
bool GameServerBase::AllowWatch() { return true; }
void GameServerBase::EndGame() {}
RoundsHelper* GameServerBase::GetRoundsHelper() { return {}; }
std::vector<SitDownButton*>* GameServerBase::GetSitDownButtons() { return {}; }
void GameServerBase::StartRoundsGame(const std::vector<PlayerPtr>&) {}
void GameServerBase::FinishOneRound() {}
void GameServerBase::LocalPlayerLockSeat(int32_t) {}
void GameServerBase::JoinLocalPlayer(int32_t, int64_t, bool, bool) {}
platform::Sprite GameServerBase::GetPlayerSprite(int32_t) { return {}; }
void GameServerBase::PrepareInitialNpc() {}
void GameServerBase::ResetTempFlags() {}
void GameServerBase::SetCurrentGameTable(const GameTableConfig& gameTable) { CurrentGameTable = gameTable; }
void GameServerBase::BeforeEnterGameRoom() {}
void GameServerBase::EnterGameRoom() {
    Init();
    if (!playerManager) return;
    // The lists start from the room: the master counts itself in, any other client reads what the
    // master published.
    playerManager->Reset();
    if (playerManager->IsMasterClient())
        playerManager->EnterLocalPlayer();
    else
        playerManager->SyncRoomProperties(false, false);
}
void GameServerBase::AfterEnterGameRoom() {}
bool GameServerBase::IsDuplicatePlayerInRoom() const {
    const platform::realtime::Client* client = VORN_RealtimeConnection::CurrentClient();
    if (!client || !client->InRoom() || client->UserId().empty()) return false;
    const auto room = client->CurrentRoom();
    if (!room) return false;
    int same = 0;
    for (const auto& m : room->Members())
        if (m && m->UserId() == client->UserId()) ++same;
    return same > 1;
}
void GameServerBase::StandUp() {
    try {
        if (!playerManager || !EventHandler()) return;
        if (VORN_PlayerManager::PlayerPtr me = playerManager->GetLocalPlayer())
            EventHandler()->SendRoomCommand_StandUp(me->SeatNo, me->BringOutAmount());
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "StandUp");
    }
}
void GameServerBase::SwitchRoom() {}
void GameServerBase::LeaveGameRoom() {
    GameManager* shell = GameManager::Instance();
    if (!shell) return;
    const bool seated = playerManager && playerManager->GetLocalPlayer();
    platform::Weak<GameServerBase> self(this);
    shell->GetStandUpOption(seated, [self](STAND_UP_OPTION option) {
        GameServerBase* game = self.get();
        GameManager* gm = GameManager::Instance();
        if (!game || !gm || option == STAND_UP_OPTION::NONE) return;
        game->StandUp();
        if (option == STAND_UP_OPTION::SWITCH_ROOM || option == STAND_UP_OPTION::BACK_TO_LOBBY)
            gm->LeaveGameRoom(option == STAND_UP_OPTION::SWITCH_ROOM);
    });
}
void GameServerBase::BeforeLeaving() {}
void GameServerBase::StopSound() {}
void GameServerBase::StopGame() {}
void GameServerBase::OnPlayerLockSeat(const platform::realtime::MemberPtr& sender, int32_t seatNo) {
    try {
        if (playerManager) playerManager->OnPlayerLockSeat(sender, seatNo);
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "OnPlayerLockSeat");
    }
}
void GameServerBase::OnPlayerSitDown(const platform::realtime::MemberPtr& sender, int32_t seatNo, int64_t bringInChips,
                                     bool refillEachRound, bool refillOnZero) {
    try {
        if (!playerManager) return;
        if (IsSideBetGame())
            playerManager->OnSideBetPlayerSitDown(sender, seatNo, bringInChips, refillEachRound, refillOnZero);
        else
            playerManager->OnPlayerSitDown(sender, seatNo, bringInChips, refillEachRound, refillOnZero);
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "OnPlayerSitDown");
    }
}
void GameServerBase::OnPlayerStandUp(const platform::realtime::MemberPtr& sender, int32_t seatNo, int64_t) {
    try {
        if (playerManager) playerManager->OnPlayerStandUp(sender, seatNo, "GameServer.OnPlayerStandUp");
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "OnPlayerStandUp");
    }
}
