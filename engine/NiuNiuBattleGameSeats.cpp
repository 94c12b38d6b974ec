#include "engine/NiuNiuBattleGame.h"

#include <type_traits>

bool NiuNiuBattleGame::JoinPlayer(const PlayerPtr& p) { return GameServerBase::JoinPlayer(p); }
void NiuNiuBattleGame::DisplayPlayers(const std::string& t) { GameServerBase::DisplayPlayers(t); }
void NiuNiuBattleGame::LocalPlayerLockSeat(int32_t) {}
void NiuNiuBattleGame::JoinLocalPlayer(int32_t, int64_t, bool, bool) {}
void NiuNiuBattleGame::EnterGameRoom() { GameServerBase::EnterGameRoom(); }
void NiuNiuBattleGame::StandUp() { GameServerBase::StandUp(); }
void NiuNiuBattleGame::StopSound() {}
void NiuNiuBattleGame::StopGame() {}
void NiuNiuBattleGame::OnNewGamePlayer(const PlayerPtr&) {}
void NiuNiuBattleGame::OnPlayerSitDown(const platform::realtime::MemberPtr& sender, int32_t seatNo, int64_t bringInChips,
                                       bool refillEachRound, bool refillOnZero) {
    GameServerBase::OnPlayerSitDown(sender, seatNo, bringInChips, refillEachRound, refillOnZero);
}
