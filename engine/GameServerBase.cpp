#include "engine/GameServerBase.h"

#include <cmath>
#include <exception>
#include <type_traits>

#include "cards/NiuNiuScore.h"
#include "foundation/core/VORN_FormatHelper.h"
#include "foundation/core/GameUtils.h"
#include "platform/core/Value.h"
#include "platform/flow/FlowGraph.h"
#include "platform/realtime/Client.h"
#include "platform/realtime/Room.h"
#include "rooms/PunEventConverter.h"
#include "rooms/PunEventHandler.h"
#include "rooms/VORN_Player.h"
#include "rooms/VORN_PlayerList.h"
#include "rooms/VORN_PlayerManager.h"
#include "rooms/VORN_RealtimeConnection.h"

namespace {
// The round state a game without one reads (every flag clear).
VORN_GameDataManager& NoRoundState() {
    static VORN_GameDataManager* none = new VORN_GameDataManager();
    return *none;
}
}  // namespace

GameServerBase::GameServerBase() = default;

GameServerBase::GameServerBase(const GameServerBase& o)
    : platform::Cloneable<GameServerBase>(o),
      CurrentGameTable(o.CurrentGameTable),
      playerManager(o.playerManager),
      gameDataManager(o.gameDataManager),
      BetRangeText(o.BetRangeText),
      GameChipManager(o.GameChipManager),
      GameLogManager(o.GameLogManager),
      BatchDeal(o.BatchDeal),
      FoldStackHolder(o.FoldStackHolder),
      RecycleTimer(o.RecycleTimer),
      RecycleCardLayer(o.RecycleCardLayer),
      punEventHandler(o.punEventHandler),
      punEventConverter(o.punEventConverter) {}

std::string GameServerBase::TypeName() const {
    return "GameServerBase";
}

void GameServerBase::RemapReferences(const platform::CloneMap& map) {
    map.Remap(gameDataManager);
    map.Remap(BetRangeText);
    map.Remap(GameChipManager);
    map.Remap(GameLogManager);
    map.Remap(FoldStackHolder);
    map.Remap(RecycleTimer);
    map.Remap(RecycleCardLayer);
    map.Remap(punEventHandler);
    map.Remap(punEventConverter);
}

// ---- the round state's properties ----

#define VORN_ROUND_STATE (gameDataManager ? *gameDataManager : NoRoundState())

const std::string& GameServerBase::GameId() const { return VORN_ROUND_STATE.GameId(); }
void GameServerBase::GameId(const std::string& v) { if (gameDataManager) gameDataManager->SetGameId(v); }
int32_t GameServerBase::GameRound() const { return VORN_ROUND_STATE.GameRound(); }
void GameServerBase::GameRound(int32_t v) { if (gameDataManager) gameDataManager->SetGameRound(v); }
std::string GameServerBase::GameRoundId() const { return GameId() + "_" + std::to_string(GameRound()); }

bool GameServerBase::isPlayingGame() const { return VORN_ROUND_STATE.IsRunningGame(); }
void GameServerBase::isPlayingGame(bool v) {
    if (!gameDataManager) return;
    gameDataManager->SetIsRunningGame(v);
    SyncGameData("isPlayingGame", SyncDataRange::FLAGS);
}

namespace {
void SetPhase(GameServerBase& game, VORN_GameDataManager* gd, TablePhase phase, bool v, void (VORN_GameDataManager::*set)(bool),
              const char* title) {
    if (!gd) return;
    (gd->*set)(v);
    gd->SetGameTableSnapshotStage(RoundRules::PhaseStage(gd->GameTableSnapshotStage(), phase, v));
    game.SyncGameData(title, SyncDataRange::FLAGS);
}
}  // namespace

bool GameServerBase::isBetting() const { return VORN_ROUND_STATE.IsBetting(); }
void GameServerBase::isBetting(bool v) {
    SetPhase(*this, gameDataManager, TablePhase::Betting, v, &VORN_GameDataManager::SetIsBetting, "isBetting");
}
bool GameServerBase::isDispatchingCards() const { return VORN_ROUND_STATE.IsDispatchingCards(); }
void GameServerBase::isDispatchingCards(bool v) {
    SetPhase(*this, gameDataManager, TablePhase::DispatchingCards, v, &VORN_GameDataManager::SetIsDispatchingCards,
             "isDispatchingCards");
}
bool GameServerBase::isPlayingCard() const { return VORN_ROUND_STATE.IsPlayingCard(); }
void GameServerBase::isPlayingCard(bool v) {
    SetPhase(*this, gameDataManager, TablePhase::PlayingCard, v, &VORN_GameDataManager::SetIsPlayingCard, "isPlayingCard");
}
bool GameServerBase::isPlayingResult() const { return VORN_ROUND_STATE.IsPlayingResult(); }
void GameServerBase::isPlayingResult(bool v) {
    SetPhase(*this, gameDataManager, TablePhase::PlayingResult, v, &VORN_GameDataManager::SetIsPlayingResult,
             "isPlayingResult");
}
bool GameServerBase::isRecyclingCards() const { return VORN_ROUND_STATE.IsRecyclingCards(); }
void GameServerBase::isRecyclingCards(bool v) {
    if (!gameDataManager) return;
    gameDataManager->SetIsRecyclingCards(v);
    SyncGameData("isRecyclingCards", SyncDataRange::FLAGS);
}

#define VORN_ROUND_FIELD(type, prop, Get, Set)                              \
    type GameServerBase::prop() const { return VORN_ROUND_STATE.Get(); }    \
    void GameServerBase::prop(type v) {                                     \
        if (gameDataManager) gameDataManager->Set(v);                       \
    }

VORN_ROUND_FIELD(float, bettingTime, BettingTime, SetBettingTime)
VORN_ROUND_FIELD(float, dispatchingCardsTime, DispatchingCardsTime, SetDispatchingCardsTime)
VORN_ROUND_FIELD(float, playingCardTime, PlayingCardTime, SetPlayingCardTime)
VORN_ROUND_FIELD(float, playingResultTime, PlayingResultTime, SetPlayingResultTime)
VORN_ROUND_FIELD(float, recyclingCardsTime, RecyclingCardsTime, SetRecyclingCardsTime)
VORN_ROUND_FIELD(int32_t, DealerSeatNo, DealerSeatNo, SetDealerSeatNo)
VORN_ROUND_FIELD(int32_t, PrevDealerSeatNo, PrevDealerSeatNo, SetPrevDealerSeatNo)
VORN_ROUND_FIELD(bool, isWinnerDecided, IsWinnerDecided, SetIsWinnerDecided)
VORN_ROUND_FIELD(bool, isWinnerCredited, IsWinnerCredited, SetIsWinnerCredited)
VORN_ROUND_FIELD(int32_t, currentActionToken, CurrentActionToken, SetCurrentActionToken)
VORN_ROUND_FIELD(int32_t, SnapshotStage, GameTableSnapshotStage, SetGameTableSnapshotStage)
VORN_ROUND_FIELD(int32_t, RecycleCardCount, RecycleCardCount, SetRecycleCardCount)
VORN_ROUND_FIELD(int32_t, SideBetRound, SideBetRound, SetSideBetRound)
VORN_ROUND_FIELD(bool, IsMatching, IsMatching, SetIsMatching)
VORN_ROUND_FIELD(float, MatchingTime, MatchingTime, SetMatchingTime)
VORN_ROUND_FIELD(int32_t, RoundNo, RoundNo, SetRoundNo)
VORN_ROUND_FIELD(bool, IsRoundPlaying, IsRoundPlaying, SetIsRoundPlaying)
VORN_ROUND_FIELD(int32_t, FinishedRound, FinishedRound, SetFinishedRound)
#undef VORN_ROUND_FIELD

bool GameServerBase::IsNewGameDone() const { return VORN_ROUND_STATE.IsNewGameDone(); }
void GameServerBase::IsNewGameDone(bool v) {
    if (!gameDataManager) return;
    gameDataManager->SetIsNewGameDone(v);
    SyncGameData("IsNewGameDone", SyncDataRange::FLAGS);
}

int32_t GameServerBase::bettingSeatNo() const { return isBetting() ? VORN_ROUND_STATE.CurrentSeatNo() : 0; }
void GameServerBase::bettingSeatNo(int32_t v) { if (gameDataManager) gameDataManager->SetCurrentSeatNo(v); }
int32_t GameServerBase::playingSeatNo() const { return isPlayingCard() ? VORN_ROUND_STATE.CurrentSeatNo() : 0; }
void GameServerBase::playingSeatNo(int32_t v) { if (gameDataManager) gameDataManager->SetCurrentSeatNo(v); }
int32_t GameServerBase::playingStage() const { return isPlayingCard() ? VORN_ROUND_STATE.StateInnerStage() : 0; }
void GameServerBase::playingStage(int32_t v) { if (gameDataManager) gameDataManager->SetStateInnerStage(v); }

void GameServerBase::IsSyncRound(bool v) {
    m_IsSyncRound = v;
    syncGameFlagsTime = 0;
}

// ---- table values ----

int64_t GameServerBase::GetMinBet() const { return CurrentGameTable ? CurrentGameTable->MinBet : 0; }
int64_t GameServerBase::GetMaxBet() const { return CurrentGameTable ? CurrentGameTable->MaxBet : 0; }
int32_t GameServerBase::GetTimeoutForBet() const { return CurrentGameTable ? CurrentGameTable->TimeoutForBet : 0; }
int32_t GameServerBase::GetTimeoutForPlayCard() const {
    return CurrentGameTable ? CurrentGameTable->TimeoutForPlayCard : 0;
}
int32_t GameServerBase::GetTimeoutForRecycleCards() const {
    return CurrentGameTable ? CurrentGameTable->TimeoutForRecycleCards : 0;
}
int32_t GameServerBase::GetDealCountPerHand() const { return 5; }
GameletType GameServerBase::GetGameletType() const {
    return CurrentGameTable ? CurrentGameTable->GameletType : GameletType::NONE;
}

int32_t GameServerBase::GetMaxSeatCount() const {
    if (!CurrentGameTable) return 0;
    switch (CurrentGameTable->TableType) {
        case GAME_TABLE_TYPE::MULTIPLAYERS:
        case GAME_TABLE_TYPE::ROUNDS:
            return 4;
        case GAME_TABLE_TYPE::NONE:
            return 0;
        default:
            return 2;
    }
}

// The base game has no seat widgets; the room layer still needs the table's seats.
int32_t GameServerBase::SeatCount() const { return GetMaxSeatCount(); }

bool GameServerBase::IsSideBetGame() const {
    return CurrentGameTable && CurrentGameTable->TableType == GAME_TABLE_TYPE::SIDE_BET;
}
bool GameServerBase::IsRoundsGame() const {
    return CurrentGameTable && CurrentGameTable->TableType == GAME_TABLE_TYPE::ROUNDS;
}
int32_t GameServerBase::MinGamePlayerCount() const { return CurrentGameTable ? CurrentGameTable->MinGamePlayerCount : 0; }
int32_t GameServerBase::MaxGamePlayerCount() const { return CurrentGameTable ? CurrentGameTable->MaxGamePlayerCount : 0; }

float GameServerBase::LargestLossRatio() const {
    switch (GetGameletType()) {
        case GameletType::BJ21:
        case GameletType::SP21:
        case GameletType::PT21:
        case GameletType::TEXAS_HOLDEM:
        case GameletType::BACCARAT:
        case GameletType::PAIGOW:
            return 1.0f;
        default:
            return NiuNiuScore::GetPayoutRatio(NIU_PATTERN_ULTIMATE_NIUNIU);
    }
}

int64_t GameServerBase::GetPlayerBetLimit(int64_t playerRealAmount, int64_t& minBet, int64_t& maxBet) const {
    minBet = std::min(GetMinBet(), playerRealAmount);
    maxBet = std::min(GetMaxBet(), playerRealAmount);
    return GameUtils::DecideUnitAmount(minBet);
}

// ---- seats ----

bool GameServerBase::IsValidSeatNo(int32_t seatNo) const { return RoundRules::IsValidSeatNo(seatNo, SeatCount()); }
int32_t GameServerBase::NextSeatNo(int32_t seatNo) const { return RoundRules::NextSeatNo(seatNo, SeatCount()); }

std::optional<std::string> GameServerBase::SeatOwnerUserId(int32_t seatNo) const {
    try {
        if (!IsValidSeatNo(seatNo)) return std::nullopt;
        PlayerPtr p = GetPlayer(seatNo);
        if (!p || p->IsNpc || p->Id.empty()) return std::nullopt;
        return p->Id;
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "SeatOwnerUserId");
        return std::nullopt;
    }
}

// ---- players ----

const VORN_PlayerList* GameServerBase::gamePlayers() const { return playerManager ? &playerManager->InGamePlayers : nullptr; }

GameServerBase::PlayerPtr GameServerBase::GetPlayer(int32_t seatNo) const {
    if (!playerManager || seatNo <= 0) return nullptr;
    return playerManager->InGamePlayers.FindBySeatNo(seatNo);
}

bool GameServerBase::IsLocalPlayer(int32_t seatNo) const {
    PlayerPtr p = GetPlayer(seatNo);
    return p && p->IsLocal();
}

bool GameServerBase::IsInGame(const VORN_Player& player) const {
    return player.SeatNo > 0 && (SeatCount() <= 0 || player.SeatNo <= SeatCount());
}

int64_t GameServerBase::GetOtherPlayerMaxChips(const VORN_Player& player) const {
    int64_t most = 0;
    if (!playerManager) return 0;
    for (const PlayerPtr& p : playerManager->InGamePlayers)
        if (p && p.get() != &player && p->Id != player.Id) most = std::max(most, p->ChipAmount);
    return most;
}

GameServerBase::PlayerPtr GameServerBase::FirstPlayer() const { return NextPlayer(DealerSeatNo()); }

GameServerBase::PlayerPtr GameServerBase::NextPlayer(int32_t seatNo) const {
    const int32_t n = SeatCount();
    int32_t s = seatNo;
    for (int32_t i = 0; i < n; ++i) {
        s = NextSeatNo(s);
        PlayerPtr p = GetPlayer(s);
        if (p && p->IsPlaying) return p;
    }
    return nullptr;
}

GameServerBase::PlayerPtr GameServerBase::GetLocalPlayer() const {
    try {
        return playerManager ? playerManager->GetLocalPlayer() : nullptr;
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "GetLocalPlayer");
        return nullptr;
    }
}

bool GameServerBase::IsLocalPlayInGame(bool checkPlaying, bool checkLeaving) const {
    try {
        return playerManager && playerManager->IsLocalPlayInGame(checkPlaying, checkLeaving);
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "IsLocalPlayInGame");
        return false;
    }
}

// ---- publishing ----

void GameServerBase::SyncPlayers() {
    if (playerManager && IsMasterClient()) playerManager->SyncGamePlayers("Game_SyncPlayers");
}

void GameServerBase::SyncRoomPlayers() {
    if (playerManager && IsMasterClient()) playerManager->SyncRoomPlayers("Game_SyncRoomPlayers");
}

void GameServerBase::SyncTargetPlayer(const PlayerPtr& player) {
    try {
        if (!playerManager || !player) return;
        if (player->IsLocal() || player->IsNpc) playerManager->SyncSendTargetPlayer("SyncTargetPlayer", player);
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "SyncTargetPlayer");
    }
}

void GameServerBase::SyncGameData(const std::string& debugTitle, SyncDataRange range) {
    if (!gameDataManager || !gameDataManager->IsMasterClient()) return;
    if (range == SyncDataRange::CARD && punEventHandler) {
        const auto& deck = gameDataManager->CardDeck();
        punEventHandler->SendGameCommand_UpdateDeckCards(deck->CardValues(), deck->DealtCardCount());
    }
    gameDataManager->SyncGameData(debugTitle, range);
}

void GameServerBase::SyncGameData() {
    if (gameDataManager) gameDataManager->SyncRoomProperties(true);
}

// ---- ids and records ----

std::string GameServerBase::GetGameId() const { return GameId(); }
int32_t GameServerBase::GetGameRound() const { return GameRound(); }
bool GameServerBase::IsGameRunning() const { return isPlayingGame(); }

std::optional<platform::Value> GameServerBase::Serialize(const VORN_Player&) { return std::nullopt; }
bool GameServerBase::Deserialize(const platform::Value&, VORN_Player&) { return true; }

platform::realtime::Client* GameServerBase::RealtimeClient() const {
    return m_client ? m_client : VORN_RealtimeConnection::CurrentClient();
}

bool GameServerBase::IsMasterClient() const {
    const platform::realtime::Client* c = RealtimeClient();
    return c && c->InRoom() && c->IsMasterClient();
}

#include "platform/flow/FlowGraph.h"

GameServerBase::~GameServerBase() = default;
void GameServerBase::PlaceBet(int32_t, int64_t, int64_t, int32_t) {}
void GameServerBase::PlayCards(int32_t, const CardList&, const CardList&, const CardList&) {}

void GameServerBase::SyncMatching() {}
void GameServerBase::SetMatchingTimeAction(std::function<void()>) {}
const std::string& GameServerBase::LastSendStateMachineEvent() const { static std::remove_cvref_t<const std::string&> v{}; return v; }
void GameServerBase::StartBetting() {}
void GameServerBase::StartPlaying() {}
void GameServerBase::SendAskActionCommand(int32_t, int32_t) {}
void GameServerBase::OnAskAction(int32_t, int32_t, int32_t) {}
bool GameServerBase::CheckPlayerForSync(int32_t) { return {}; }
void GameServerBase::RedrawTableStatus(bool) {}
void GameServerBase::RedrawPlayerBets(int32_t) {}
void GameServerBase::RedrawInGamePlayer(int32_t) {}
void GameServerBase::AskBet(int32_t, int32_t) {}
void GameServerBase::AskPlay(int32_t, int32_t) {}
void GameServerBase::StartRecycleTimer(float) {}
void GameServerBase::StopRecycleTimer(const std::string&, bool) {}
void GameServerBase::FinishPlayResult() {}
void GameServerBase::ShowRecycleCardLayer(bool) {}
void GameServerBase::SetLastCloseCardsTime() {}
bool GameServerBase::IsAllPlayersCloseCards() const { return {}; }
void GameServerBase::DoRecycleCards() {}
void GameServerBase::PlayerRecycleCards(const PlayerPtr&) {}
void GameServerBase::ForceCloseCards() {}
void GameServerBase::InitUI(const std::string&, bool) {}
void GameServerBase::NewGame() {}
void GameServerBase::CheckBetting() {}
void GameServerBase::CheckPlaying() {}
void GameServerBase::CheckPlayersForNextGame() {}
void GameServerBase::PlayerBet() {}
void GameServerBase::ShuffleCards() {}
void GameServerBase::OnPlayersMatched() {}
void GameServerBase::OnShowWinners() {}
WIN_LOSE_LEVEL GameServerBase::GetWinLoseLevel(int32_t) { return {}; }
int32_t GameServerBase::GetShowCardHandCount() { return {}; }
platform::Sequence GameServerBase::CreateSequence() { return {}; }
void GameServerBase::AddSequence(const platform::Sequence&) {}
void GameServerBase::KillSequence(const platform::Sequence&) {}
void GameServerBase::ClearSequences(bool) {}
std::string GameServerBase::BuildGameId(const std::string&) const { return {}; }
void GameServerBase::Init() {
    if (isEverInit) return;
    isEverInit = true;
    if (!gameDataManager) gameDataManager = gameObject()->GetComponent<VORN_GameDataManager>();
    if (!punEventHandler) punEventHandler = gameObject()->GetComponent<PunEventHandler>();
    if (!punEventConverter) punEventConverter = gameObject()->GetComponent<PunEventConverter>();
    if (punEventHandler && punEventConverter) {
        punEventHandler->EventHandlerListener = punEventConverter;
        punEventHandler->SeatOwners = punEventConverter;
    }
}
void GameServerBase::Awake() {}
void GameServerBase::Start() {}
void GameServerBase::Update() {}
void GameServerBase::OnEnable() {}
void GameServerBase::OnDisable() {}
void GameServerBase::OnDestroy() {}
void GameServerBase::Advance(float) {}
