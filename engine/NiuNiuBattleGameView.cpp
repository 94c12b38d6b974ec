#include "engine/NiuNiuBattleGame.h"

#include <type_traits>

void NiuNiuBattleGame::RedrawPlayerBets(int32_t) {}
void NiuNiuBattleGame::RedrawInGamePlayer(int32_t) {}
void NiuNiuBattleGame::InitUI(const std::string&, bool) {}
void NiuNiuBattleGame::ShowTableCurrentStatus(int32_t) {}
void NiuNiuBattleGame::ResetProfileTimer() {}
void NiuNiuBattleGame::ShowPlayerTimer(float, float, int32_t) {}
void NiuNiuBattleGame::ShowPlayerCards(int32_t) {}
void NiuNiuBattleGame::ShowSnapshot_NewGame() {}
void NiuNiuBattleGame::ShowSnapshot_DealerIcon() {}
void NiuNiuBattleGame::ShowSnapshot_PlayerBetBegin() {}
void NiuNiuBattleGame::ShowSnapshot_PlayerBetEnd() {}
void NiuNiuBattleGame::ShowSnapshot_DispatchCardsBegin() {}
void NiuNiuBattleGame::ShowSnapshot_DispatchCardsEnd() {}
void NiuNiuBattleGame::ShowSnapshot_PlayCardsBegin() {}
void NiuNiuBattleGame::ShowSnapshot_PlayCardsEnd() {}
void NiuNiuBattleGame::ShowSnapshot_ShowWinLoseBegin() {}
void NiuNiuBattleGame::ShowSnapshot_ShowWinLoseEnd() {}
void NiuNiuBattleGame::ShowSnapshotByStage(int32_t) {}
void NiuNiuBattleGame::ShowSnapshotByStages(std::span<const int32_t>) {}
void NiuNiuBattleGame::RefreshGameFlags() {}
std::vector<PlayerHand*> NiuNiuBattleGame::GetPlayerHands() { return {}; }
platform::Sequence NiuNiuBattleGame::PlayDealCardAnimation(bool, float) { return {}; }
platform::Sequence NiuNiuBattleGame::PlayDealCardAnimation(const std::vector<PokerCard*>&, bool, float) { return {}; }
void NiuNiuBattleGame::OnDealCardStart(const platform::Sequence&) {}
void NiuNiuBattleGame::OnDealCardMiddle(const platform::Sequence&) {}
void NiuNiuBattleGame::OnDealCardEnd() {}
void NiuNiuBattleGame::OnDealCardComplete(const platform::Sequence&) {}
void NiuNiuBattleGame::RecycleCardEnd(const std::vector<PokerCard*>&) {}
void NiuNiuBattleGame::PlayRecycleCardAnimation(const std::vector<PokerCard*>&, std::function<void()>) {}
void NiuNiuBattleGame::ResetProfiles() {}
float NiuNiuBattleGame::FlipPlayerCards(std::function<platform::Sequence()>, std::function<void()>) { return {}; }
void NiuNiuBattleGame::PlaySplitCardAnimation(int32_t, CardList, CardList, std::function<void()>, float) {}
