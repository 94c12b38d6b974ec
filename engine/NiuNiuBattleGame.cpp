#include "engine/NiuNiuBattleGame.h"

#include <type_traits>

NiuNiuBattleGame::NiuNiuBattleGame() {}
NiuNiuBattleGame::NiuNiuBattleGame(const NiuNiuBattleGame& o) : platform::Cloneable<NiuNiuBattleGame, GameServerBase>(o) {}
std::string NiuNiuBattleGame::TypeName() const { return "NiuNiuBattleGame"; }
void NiuNiuBattleGame::RemapReferences(const platform::CloneMap& map) { GameServerBase::RemapReferences(map); }
CardDeck& NiuNiuBattleGame::cardDeck() const { static std::remove_cvref_t<CardDeck&> v{}; return v; }
PlayerProfile* NiuNiuBattleGame::GetProfileUI(int32_t) const { return {}; }
PlayerProfile* NiuNiuBattleGame::GetProfileUI(const VORN_Player&) const { return {}; }
PlayerHand* NiuNiuBattleGame::GetPlayerHandUI(int32_t, int32_t) const { return {}; }
BetChipsUI* NiuNiuBattleGame::GetBetChipsUI(int32_t) const { return {}; }
// One seat per avatar widget; a table screen without them still has the table's seats.
int32_t NiuNiuBattleGame::SeatCount() const {
    return profiles.empty() ? GameServerBase::SeatCount() : static_cast<int32_t>(profiles.size());
}
platform::Sprite NiuNiuBattleGame::GetPlayerSprite(int32_t) { return {}; }
void NiuNiuBattleGame::PlaceBet(int32_t, int64_t, int64_t, int32_t) {}
void NiuNiuBattleGame::PlayCards(int32_t, const CardList&, const CardList&, const CardList&) {}
void NiuNiuBattleGame::OnPlayersMatched() {}
void NiuNiuBattleGame::AskBet(int32_t, int32_t) {}
void NiuNiuBattleGame::NewGame() {}
void NiuNiuBattleGame::PlayerBet() {}
void NiuNiuBattleGame::ShuffleCards() {}
int32_t NiuNiuBattleGame::GetShowCardHandCount() { return {}; }
void NiuNiuBattleGame::StartGame() {}
int32_t NiuNiuBattleGame::DecideDealer() { return {}; }
void NiuNiuBattleGame::DispatchCards() {}
void NiuNiuBattleGame::DispatchInitialCards() {}
void NiuNiuBattleGame::ResetInitialCards() {}
platform::Sequence NiuNiuBattleGame::DispatchCardsWithAnimation(bool, float) { return {}; }
void NiuNiuBattleGame::ShowCards() {}
bool NiuNiuBattleGame::IsAllPlayersBet() const { return {}; }
void NiuNiuBattleGame::OnPlaceBet(int32_t, int64_t, int64_t, int32_t, const std::string&) {}
void NiuNiuBattleGame::OnUpdateDeckCards(const std::vector<int32_t>&, int32_t) {}
void NiuNiuBattleGame::OnPlayerFinishPlay(int32_t) {}
void NiuNiuBattleGame::OnPlayCards(int32_t, const CardList&, const CardList&, const CardList*) {}
bool NiuNiuBattleGame::IsAllPlayersPlay() { return {}; }
void NiuNiuBattleGame::ShowAllPlayerCards() {}
void NiuNiuBattleGame::Awake() {}
