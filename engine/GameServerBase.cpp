/*
 * Drives the rounds of one card table. The round's flags, times and seats live in gameDataManager,
 * and the accessors here read and write through it. Init wires the managers, the flow graph and
 * the timer once; after that each Update calls Advance, which moves the clock of every phase that
 * is on, checks its time-outs and publishes the state, and then steps the graph. Publishing and
 * the event that asks a player to act are left to the master client. Placing bets, asking and
 * playing cards have empty bodies here, and OnDestroy takes the subscriptions back.
 */
#include "engine/GameServerBase.h"

#include <cmath>
#include <exception>
#include <type_traits>

#include "cards/NiuNiuScore.h"
#include "engine/CountDownTimerUI.h"
#include "engine/NiuNiuBattleGame.h"
#include "engine/RoundsHelper.h"
#include "foundation/core/DateTimeHelper.h"
#include "foundation/core/GameUtils.h"
#include "foundation/core/VORN_FormatHelper.h"
#include "platform/core/Value.h"
#include "platform/flow/FlowDefinition.h"
#include "platform/flow/FlowGraph.h"
#include "platform/realtime/Client.h"
#include "platform/realtime/Room.h"
#include "platform/runtime/GameObject.h"
#include "platform/runtime/Player.h"
#include "platform/tween/Tweens.h"
#include "rooms/PunEventConverter.h"
#include "rooms/PunEventHandler.h"
#include "rooms/VORN_Player.h"
#include "rooms/VORN_PlayerList.h"
#include "rooms/VORN_PlayerManager.h"
#include "rooms/VORN_RealtimeConnection.h"

namespace {
// The round state a game without one reads (every flag clear).
VORN_GameDataManager& NoRoundState() {
    // Never deleted, so it can still be read while statics are torn down at exit. Games without a
    // manager share this one object; the setters test gameDataManager first, so none of them
    // writes into it.
    static VORN_GameDataManager* none = new VORN_GameDataManager();
    return *none;
}
}  // namespace

GameServerBase::GameServerBase() = default;

// The graph, the subscriptions and isEverInit are not carried over: a clone wires itself in its
// own Init.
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

// CurrentGameTable and playerManager are not remapped, so a clone keeps the values it copied from
// the original.
void GameServerBase::RemapReferences(const platform::CloneMap& map) {
    map.RemapInPlace(gameDataManager);
    map.RemapInPlace(BetRangeText);
    map.RemapInPlace(GameChipManager);
    map.RemapInPlace(GameLogManager);
    map.RemapInPlace(FoldStackHolder);
    map.RemapInPlace(RecycleTimer);
    map.RemapInPlace(RecycleCardLayer);
    map.RemapInPlace(punEventHandler);
    map.RemapInPlace(punEventConverter);
}

// ---- the round state's properties ----

#define VORN_ROUND_STATE (gameDataManager ? *gameDataManager : NoRoundState())

const std::string& GameServerBase::GameId() const {
    return VORN_ROUND_STATE.GameId();
}
void GameServerBase::GameId(const std::string& v) {
    if (gameDataManager) gameDataManager->SetGameId(v);
}
int32_t GameServerBase::GameRound() const {
    return VORN_ROUND_STATE.GameRound();
}
void GameServerBase::GameRound(int32_t v) {
    if (gameDataManager) gameDataManager->SetGameRound(v);
}
std::string GameServerBase::GameRoundId() const {
    return GameId() + "_" + std::to_string(GameRound());
}

bool GameServerBase::isPlayingGame() const {
    return VORN_ROUND_STATE.IsRunningGame();
}
// The flag setters publish right after the change. The setters for times, seats and counters
// further down only store the value, which goes out with a later sync.
void GameServerBase::isPlayingGame(bool v) {
    if (!gameDataManager) return;
    gameDataManager->SetIsRunningGame(v);
    SyncGameData("isPlayingGame", SyncDataRange::FLAGS);
}

namespace {
void SetPhase(GameServerBase& game, VORN_GameDataManager* gd, TablePhase phase, bool v,
              void (VORN_GameDataManager::*set)(bool), const char* title) {
    if (!gd) return;
    (gd->*set)(v);
    // The new stage is derived from the old one, the phase and whether it starts or ends. Flag and
    // stage are both written before the sync below, so it finds them in agreement.
    gd->SetGameTableSnapshotStage(RoundRules::PhaseStage(gd->GameTableSnapshotStage(), phase, v));
    game.SyncGameData(title, SyncDataRange::FLAGS);
}
}  // namespace

bool GameServerBase::isBetting() const {
    return VORN_ROUND_STATE.IsBetting();
}
void GameServerBase::isBetting(bool v) {
    SetPhase(*this, gameDataManager, TablePhase::Betting, v, &VORN_GameDataManager::SetIsBetting,
             "isBetting");
}
bool GameServerBase::isDispatchingCards() const {
    return VORN_ROUND_STATE.IsDispatchingCards();
}
void GameServerBase::isDispatchingCards(bool v) {
    SetPhase(*this, gameDataManager, TablePhase::DispatchingCards, v,
             &VORN_GameDataManager::SetIsDispatchingCards, "isDispatchingCards");
}
bool GameServerBase::isPlayingCard() const {
    return VORN_ROUND_STATE.IsPlayingCard();
}
void GameServerBase::isPlayingCard(bool v) {
    SetPhase(*this, gameDataManager, TablePhase::PlayingCard, v, &VORN_GameDataManager::SetIsPlayingCard,
             "isPlayingCard");
}
bool GameServerBase::isPlayingResult() const {
    return VORN_ROUND_STATE.IsPlayingResult();
}
void GameServerBase::isPlayingResult(bool v) {
    SetPhase(*this, gameDataManager, TablePhase::PlayingResult, v, &VORN_GameDataManager::SetIsPlayingResult,
             "isPlayingResult");
}
bool GameServerBase::isRecyclingCards() const {
    return VORN_ROUND_STATE.IsRecyclingCards();
}
// Unlike the four phase setters this one leaves the snapshot stage alone. Recycling can be on
// together with the result phase, and FinishPlayResult ends both.
void GameServerBase::isRecyclingCards(bool v) {
    if (!gameDataManager) return;
    gameDataManager->SetIsRecyclingCards(v);
    SyncGameData("isRecyclingCards", SyncDataRange::FLAGS);
}

// Defines a getter and a setter of the same name. The getter falls back to the empty round state
// without a manager, and the setter then does nothing; neither calls SyncGameData.
#define VORN_ROUND_FIELD(type, prop, Get, Set)        \
    type GameServerBase::prop() const {               \
        return VORN_ROUND_STATE.Get();                \
    }                                                 \
    void GameServerBase::prop(type v) {               \
        if (gameDataManager) gameDataManager->Set(v); \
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

bool GameServerBase::IsNewGameDone() const {
    return VORN_ROUND_STATE.IsNewGameDone();
}
void GameServerBase::IsNewGameDone(bool v) {
    if (!gameDataManager) return;
    gameDataManager->SetIsNewGameDone(v);
    SyncGameData("IsNewGameDone", SyncDataRange::FLAGS);
}

// Betting and playing share one stored seat, CurrentSeatNo, and a getter reads 0 while its own
// phase is off. Setting either seat therefore replaces the other, and the number shows only once
// the matching phase is on.
int32_t GameServerBase::bettingSeatNo() const {
    return isBetting() ? VORN_ROUND_STATE.CurrentSeatNo() : 0;
}
void GameServerBase::bettingSeatNo(int32_t v) {
    if (gameDataManager) gameDataManager->SetCurrentSeatNo(v);
}
int32_t GameServerBase::playingSeatNo() const {
    return isPlayingCard() ? VORN_ROUND_STATE.CurrentSeatNo() : 0;
}
void GameServerBase::playingSeatNo(int32_t v) {
    if (gameDataManager) gameDataManager->SetCurrentSeatNo(v);
}
int32_t GameServerBase::playingStage() const {
    return isPlayingCard() ? VORN_ROUND_STATE.StateInnerStage() : 0;
}
void GameServerBase::playingStage(int32_t v) {
    if (gameDataManager) gameDataManager->SetStateInnerStage(v);
}

void GameServerBase::IsSyncRound(bool v) {
    m_IsSyncRound = v;
    syncGameFlagsTime = 0;
}

// ---- table values ----

int64_t GameServerBase::GetMinBet() const {
    return CurrentGameTable ? CurrentGameTable->MinBet : 0;
}
int64_t GameServerBase::GetMaxBet() const {
    return CurrentGameTable ? CurrentGameTable->MaxBet : 0;
}
int32_t GameServerBase::GetTimeoutForBet() const {
    return CurrentGameTable ? CurrentGameTable->TimeoutForBet : 0;
}
int32_t GameServerBase::GetTimeoutForPlayCard() const {
    return CurrentGameTable ? CurrentGameTable->TimeoutForPlayCard : 0;
}
int32_t GameServerBase::GetTimeoutForRecycleCards() const {
    return CurrentGameTable ? CurrentGameTable->TimeoutForRecycleCards : 0;
}
int32_t GameServerBase::GetDealCountPerHand() const {
    return 5;
}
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
        // Takes in each type not named above, the side-bet table among them.
        default:
            return 2;
    }
}

// The base game has no seat widgets; the room layer still needs the table's seats.
int32_t GameServerBase::SeatCount() const {
    return GetMaxSeatCount();
}

bool GameServerBase::IsSideBetGame() const {
    return CurrentGameTable && CurrentGameTable->TableType == GAME_TABLE_TYPE::SIDE_BET;
}
bool GameServerBase::IsRoundsGame() const {
    return CurrentGameTable && CurrentGameTable->TableType == GAME_TABLE_TYPE::ROUNDS;
}
int32_t GameServerBase::MinGamePlayerCount() const {
    return CurrentGameTable ? CurrentGameTable->MinGamePlayerCount : 0;
}
int32_t GameServerBase::MaxGamePlayerCount() const {
    return CurrentGameTable ? CurrentGameTable->MaxGamePlayerCount : 0;
}

float GameServerBase::LargestLossRatio() const {
    switch (GetGameletType()) {
        case GameletType::BJ21:
        case GameletType::SP21:
        case GameletType::PT21:
        case GameletType::TEXAS_HOLDEM:
        case GameletType::BACCARAT:
        case GameletType::PAIGOW:
            return 1.0f;
        // Without a table the type is NONE, so that case ends up here too.
        default:
            return NiuNiuScore::GetPayoutRatio(NIU_PATTERN_ULTIMATE_NIUNIU);
    }
}

int64_t GameServerBase::GetPlayerBetLimit(int64_t playerRealAmount, int64_t& minBet, int64_t& maxBet) const {
    // A player short of chips lowers both ends: for a table of 100 to 1000, 500 chips give 100 to
    // 500 and 60 chips give 60 to 60. The returned unit is worked out from the lowered minimum,
    // not from the table's.
    minBet = std::min(GetMinBet(), playerRealAmount);
    maxBet = std::min(GetMaxBet(), playerRealAmount);
    return GameUtils::DecideUnitAmount(minBet);
}

// ---- seats ----

bool GameServerBase::IsValidSeatNo(int32_t seatNo) const {
    return RoundRules::IsValidSeatNo(seatNo, SeatCount());
}
int32_t GameServerBase::NextSeatNo(int32_t seatNo) const {
    return RoundRules::NextSeatNo(seatNo, SeatCount());
}

std::optional<std::string> GameServerBase::SeatOwnerUserId(int32_t seatNo) const {
    try {
        // An invalid seat, a free one, a bot, a player without an id and a failed look-up all give
        // nullopt, so a caller cannot tell them apart.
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

const VORN_PlayerList* GameServerBase::gamePlayers() const {
    return playerManager ? &playerManager->InGamePlayers : nullptr;
}

GameServerBase::PlayerPtr GameServerBase::GetPlayer(int32_t seatNo) const {
    if (!playerManager || seatNo <= 0) return nullptr;
    return playerManager->InGamePlayers.FindBySeatNo(seatNo);
}

bool GameServerBase::IsLocalPlayer(int32_t seatNo) const {
    PlayerPtr p = GetPlayer(seatNo);
    return p && p->IsLocal();
}

bool GameServerBase::IsInGame(const VORN_Player& player) const {
    // A seat count of zero or less sets no upper limit, and any positive seat then counts.
    return player.SeatNo > 0 && (SeatCount() <= 0 || player.SeatNo <= SeatCount());
}

// An entry is left out when it is the same object or has the same Id, so a second object for the
// same user does not count as an opponent. The result is 0 when nobody else is there.
int64_t GameServerBase::GetOtherPlayerMaxChips(const VORN_Player& player) const {
    int64_t most = 0;
    if (!playerManager) return 0;
    for (const PlayerPtr& p : playerManager->InGamePlayers)
        if (p && p.get() != &player && p->Id != player.Id) most = std::max(most, p->ChipAmount);
    return most;
}

GameServerBase::PlayerPtr GameServerBase::FirstPlayer() const {
    return NextPlayer(DealerSeatNo());
}

// Starts at the seat after seatNo and takes at most SeatCount steps, so the search ends even when
// nobody is playing. Seats that are free or not playing are passed over, and a table without seats
// gives null.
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
        // There is no master check here, unlike in SyncPlayers: a client may send its own player.
        // Of the remote players only bots are sent.
        if (player->IsLocal() || player->IsNpc)
            playerManager->SyncSendTargetPlayer("SyncTargetPlayer", player);
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "SyncTargetPlayer");
    }
}

void GameServerBase::SyncGameData(const std::string& debugTitle, SyncDataRange range) {
    // Clients other than the master stop here, which lets the flag setters call this on every
    // client.
    if (!gameDataManager || !gameDataManager->IsMasterClient()) return;
    // For a card sync the deck's values and its dealt count go out as an event of their own before
    // the regular sync.
    if (range == SyncDataRange::CARD && punEventHandler) {
        const auto& deck = gameDataManager->CardDeck();
        punEventHandler->SendGameCommand_UpdateDeckCards(deck->CardValues(), deck->DealtCardCount());
    }
    gameDataManager->SyncGameData(debugTitle, range);
}

// This overload makes no master check of its own before it hands over to the manager.
void GameServerBase::SyncGameData() {
    if (gameDataManager) gameDataManager->SyncRoomProperties(true);
}

// ---- ids and records ----

std::string GameServerBase::GetGameId() const {
    return GameId();
}
int32_t GameServerBase::GetGameRound() const {
    return GameRound();
}
bool GameServerBase::IsGameRunning() const {
    return isPlayingGame();
}

std::optional<platform::Value> GameServerBase::Serialize(const VORN_Player&) {
    return std::nullopt;
}
bool GameServerBase::Deserialize(const platform::Value&, VORN_Player&) {
    return true;
}

// A client set on this game takes precedence over the connection's current one.
platform::realtime::Client* GameServerBase::RealtimeClient() const {
    return m_client ? m_client : VORN_RealtimeConnection::CurrentClient();
}

bool GameServerBase::IsMasterClient() const {
    const platform::realtime::Client* c = RealtimeClient();
    // Without a client, or outside a room, the answer is false, and the steps that ask here for
    // the master are skipped.
    return c && c->InRoom() && c->IsMasterClient();
}

GameServerBase::~GameServerBase() = default;
void GameServerBase::PlaceBet(int32_t, int64_t, int64_t, int32_t) {}
void GameServerBase::PlayCards(int32_t, const CardList&, const CardList&, const CardList&) {}

void GameServerBase::SyncMatching() {
    SyncGameData("SyncMatching", SyncDataRange::FLAGS);
}

// Holds one action at most: all listeners of the event are removed first, including those added
// elsewhere, and an empty action just clears them.
void GameServerBase::SetMatchingTimeAction(std::function<void()> action) {
    if (!gameDataManager) return;
    gameDataManager->OnMatchingTimeChanged.RemoveAllListeners();
    if (action) gameDataManager->OnMatchingTimeChanged.AddListener(std::move(action));
}

const std::string& GameServerBase::LastSendStateMachineEvent() const {
    // The function returns a reference, so the empty answer needs a string that outlives the call.
    static const std::string none;
    return punEventHandler ? punEventHandler->LastSendStateMachineEvent : none;
}

// ---- phases and asking ----

void GameServerBase::StartBetting() {
    // The time is cleared first because turning the phase on publishes at once; the other way
    // round, the sync would run while the previous phase's time still stood.
    bettingTime(0);
    isBetting(true);
}

void GameServerBase::StartPlaying() {
    playingCardTime(0);
    isPlayingCard(true);
}

void GameServerBase::SendAskActionCommand(int32_t seatNo, int32_t action) {
    if (action == ASK_ACTION_PLACE_BET) {
        // Seat and time are stored before the phase goes on, for the same reason as in
        // StartBetting: the phase setter publishes.
        bettingSeatNo(seatNo);
        bettingTime(0);
        isBetting(true);
    } else if (action == ASK_ACTION_PLAY) {
        playingSeatNo(seatNo);
        StartPlaying();
    }
    // Raised before the event is built, so the event carries the new number: a token of 7 becomes
    // 8, and 8 is sent.
    currentActionToken(currentActionToken() + 1);
    // Every client asks through the master's event; the others only keep their token in step.
    if (punEventHandler && IsMasterClient())
        punEventHandler->SendGameCommand_AskAction(seatNo, action, currentActionToken());
}

// The player check and the redraws come before the question, so the table and the seat are up to
// date when AskBet or AskPlay starts. The whole table is redrawn only while IsSyncRound is on; the
// asked seat is redrawn each time.
void GameServerBase::OnAskAction(int32_t seatNo, int32_t action, int32_t matchActionToken) {
    askingSeatNo = seatNo;
    CheckPlayerForSync(seatNo);
    if (IsSyncRound()) {
        RedrawTableStatus(false);
        ShowTableCurrentStatus(2);
    }
    RedrawInGamePlayer(seatNo);
    if (action == ASK_ACTION_PLACE_BET) {
        AskBet(seatNo, matchActionToken);
    } else if (action == ASK_ACTION_PLAY) {
        CheckPlayerForSync(seatNo);
        AskPlay(seatNo, matchActionToken);
    }
}

bool GameServerBase::CheckPlayerForSync(int32_t) {
    return false;
}

void GameServerBase::RedrawTableStatus(bool forceRedraw) {
    if (IsSyncRound() || forceRedraw) {
        DisplayPlayers("RedrawTableStatus");
        RedrawPlayerBets(0);
    }
    // Refreshed on each call, even when the players and their bets are not redrawn.
    if (FoldStackHolder) FoldStackHolder->SetActive(RecycleCardCount() > 0);
}

void GameServerBase::RedrawPlayerBets(int32_t) {}
void GameServerBase::RedrawInGamePlayer(int32_t) {}
void GameServerBase::AskBet(int32_t, int32_t) {}
void GameServerBase::AskPlay(int32_t, int32_t) {}

// ---- result phase and closing cards ----

void GameServerBase::StartRecycleTimer(float elapsedSeconds) {
    // The stored time and the ring start from the same value, so a phase picked up part-way begins
    // at the same point in both. The time is set before the flag, whose setter publishes.
    recyclingCardsTime(elapsedSeconds);
    isRecyclingCards(true);
    if (!IsSideBetGame() && IsLocalPlayInGame(true, true)) ShowRecycleCardLayer(true);
    if (RecycleTimer) RecycleTimer->StartCountDownWith(elapsedSeconds, false, false);
}

// With doFinishAction the result phase ends as well: the ring runs its finish action, which Init
// sets to FinishPlayResult, and without a ring that method is called directly. Without
// doFinishAction only recycling stops and the result phase stays on.
void GameServerBase::StopRecycleTimer(const std::string& title, bool doFinishAction) {
    recyclingCardsTime(0);
    isRecyclingCards(false);
    ShowRecycleCardLayer(false);
    if (RecycleTimer) {
        RecycleTimer->StopCountDown(title, doFinishAction);
    } else if (doFinishAction) {
        FinishPlayResult();  // no timer to run its finish action
    }
}

// The ring can also run out by itself and come here without StopRecycleTimer, so the recycling
// state is cleared here too. After StopRecycleTimer this just sets the same values again.
void GameServerBase::FinishPlayResult() {
    playingResultTime(0);
    isPlayingResult(false);
    recyclingCardsTime(0);
    isRecyclingCards(false);
    ShowRecycleCardLayer(false);
}

void GameServerBase::ShowRecycleCardLayer(bool isShow) {
    if (RecycleCardLayer) RecycleCardLayer->SetActive(isShow && !IsSideBetGame());
}

void GameServerBase::SetLastCloseCardsTime() {
    // Advance waits for CLOSE_CARDS_BUFFER_TIME beyond this mark before it forces the end. Outside
    // the recycling phase the mark is 0, so the wait then counts from the start of the phase.
    lastCloseCardsTime = isRecyclingCards() ? recyclingCardsTime() : 0;
}

// Seats that are not playing do not count, and with no players or no manager the answer is true,
// so an empty table does not hold up the end of the phase.
bool GameServerBase::IsAllPlayersCloseCards() const {
    if (!playerManager) return true;
    for (const PlayerPtr& p : playerManager->InGamePlayers)
        if (p && p->IsPlaying && !p->IsCloseCards) return false;
    return true;
}

void GameServerBase::DoRecycleCards() {
    PlayerRecycleCards(GetLocalPlayer());
}
void GameServerBase::PlayerRecycleCards(const PlayerPtr&) {}
void GameServerBase::ForceCloseCards() {
    StopRecycleTimer("ForceCloseCards", true);
}

// ---- the round ----

void GameServerBase::InitUI(const std::string&, bool) {
    ShowRecycleCardLayer(false);
}

void GameServerBase::NewGame() {
    isBetting(false);
    isPlayingCard(false);
    isPlayingGame(true);
    isWinnerCredited(false);
    isWinnerDecided(false);
    // Has to follow the phase setters above, because they rewrite the stage when they switch a
    // phase off.
    SnapshotStage(static_cast<int32_t>(GAMETABLE_SNAPSHOT_STAGE::TSS_NEW_GAME));
    if (playerManager) playerManager->ClearSyncPlayers();
    // Stops the timed steps still pending from the previous round, so none of them calls into the
    // new one.
    ClearSequences(true);
    if (RoundsHelper* rounds = GetRoundsHelper()) rounds->OnNewRound();
    // The counter is taken back to 0 only here, between rounds, so it does not jump back while a
    // round is asking its players. It may therefore pass the limit before the round ends.
    if (currentActionToken() > 1000000) currentActionToken(0);
}

namespace {
using PlayerPtr = GameServerBase::PlayerPtr;

// The players a client runs the time-outs of: its own, and on the master every one of them.
void TimeoutPlayers(const VORN_PlayerManager* pm, bool isMaster, int32_t skipSeatNo,
                    std::vector<PlayerPtr>& out) {
    out.clear();
    if (!pm) return;
    for (const PlayerPtr& p : pm->InGamePlayers) {
        if (!p || !p->IsPlaying) continue;
        // CheckBetting passes the dealer's seat to leave it out. CheckPlaying passes 0, which
        // skips nobody.
        if (skipSeatNo > 0 && p->SeatNo == skipSeatNo) continue;
        if (isMaster || p->IsLocal()) out.push_back(p);
    }
}
}  // namespace

// Takes the spare list's buffer over for the length of the walk. A second walk started inside the
// first finds the spare without it and simply allocates its own, so the two do not disturb each
// other.
GameServerBase::PlayerWalk::PlayerWalk(std::vector<PlayerPtr>& spare)
    : m_spare(spare), list(std::move(spare)) {
    list.clear();
}
GameServerBase::PlayerWalk::~PlayerWalk() {
    list.clear();  // the walk holds no player past the frame
    // An inner walk may have handed its buffer back already, and the larger one is kept: with room
    // for 8 here and 4 in the spare, the 8 replace the 4.
    if (list.capacity() > m_spare.capacity()) m_spare = std::move(list);
}

void GameServerBase::CheckBetting() {
    // A bet may take the list apart (a seat stands up), so walk a copy (kept between frames, so the
    // copy costs no allocation once the table has its players).
    PlayerWalk walk(m_walkSpare);
    TimeoutPlayers(playerManager, IsMasterClient(), DealerSeatNo(), walk.list);
    // Each player gets the full time of the phase, with the current frame already added by
    // Advance.
    for (const PlayerPtr& p : walk.list) p->CheckBet(bettingTime());
}

void GameServerBase::CheckPlaying() {
    try {
        PlayerWalk walk(m_walkSpare);
        TimeoutPlayers(playerManager, IsMasterClient(), 0, walk.list);
        for (const PlayerPtr& p : walk.list) p->CheckPlay(playingCardTime());
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "CheckPlaying");
    }
}

void GameServerBase::CheckPlayersForNextGame() {}
void GameServerBase::PlayerBet() {}
void GameServerBase::ShuffleCards() {}
void GameServerBase::OnPlayersMatched() {}

void GameServerBase::OnShowWinners() {
    LastBuiltGameRoundId = GameRoundId();
    if (RoundsHelper* rounds = GetRoundsHelper()) rounds->OnShowWinners();
}

WIN_LOSE_LEVEL GameServerBase::GetWinLoseLevel(int32_t) {
    return {};
}
int32_t GameServerBase::GetShowCardHandCount() {
    return 0;
}

// ---- sequences ----

platform::Sequence GameServerBase::CreateSequence() {
    platform::Sequence seq = platform::Tweens::NewSequence();
    // The game's sequences call back into the game: leaving the table kills them unrun.
    seq.SetTarget(this);
    // Listed so that ClearSequences can stop it at the next new game. AddSequence lists a sequence
    // made elsewhere but does not set its target.
    m_sequences.Add(seq);
    return seq;
}
void GameServerBase::AddSequence(const platform::Sequence& sequence) {
    m_sequences.Add(sequence);
}
void GameServerBase::KillSequence(const platform::Sequence& sequence) {
    m_sequences.Kill(sequence);
}
void GameServerBase::ClearSequences(bool killSeq) {
    m_sequences.ClearSequences(killSeq);
}

std::string GameServerBase::BuildGameId(const std::string&) const {
    // The id comes from the current time; the argument plays no part in it.
    const std::string stamp = DateTimeHelper::GetSimpleStampString(platform::DateTime::Now());
    return IsRoundsGame() ? "R" + stamp : stamp;
}

// ---- start-up and the frame ----

namespace {
// Moves the player manager's callbacks to the manager now bound to the game.
void FollowPlayerManager(GameServerBase& game, VORN_PlayerManager* bound, VORN_PlayerManager*& subscribed,
                         std::function<void()>& unsubscribe) {
    // This runs every frame, so an unchanged manager returns at once. On a change the old
    // callbacks are removed before the new ones are added, and the game does not listen to two
    // managers. A null manager only unsubscribes, which is how OnDestroy uses it.
    if (bound == subscribed) return;
    if (unsubscribe) unsubscribe();
    unsubscribe = nullptr;
    subscribed = bound;
    if (!bound) return;
    // The manager may be gone first (a scene torn down root by root).
    platform::Weak<VORN_PlayerManager> pm(bound);
    // The callbacks hold the game by reference and so must be removed before it is destroyed.
    auto changed = pm->OnGamePlayersChanged.AddListener([&game] { game.OnGamePlayersChanged(); });
    auto added = pm->OnNewGamePlayer.AddListener([&game](const PlayerPtr& pl) { game.OnNewGamePlayer(pl); });
    unsubscribe = [pm, changed, added] {
        if (!pm) return;
        pm->OnGamePlayersChanged.RemoveListener(changed);
        pm->OnNewGamePlayer.RemoveListener(added);
    };
}
}  // namespace

// Connects the game in a fixed order: components first, then the graph, then the converter that
// receives the graph, and last the listeners. The flag is set before any of this, so a repeated
// call does not subscribe twice.
void GameServerBase::Init() {
    if (isEverInit) return;
    isEverInit = true;
    // Components are looked up only where no reference is set, so one assigned beforehand is kept.
    if (!gameDataManager) gameDataManager = gameObject()->GetComponent<VORN_GameDataManager>();
    if (!punEventHandler) punEventHandler = gameObject()->GetComponent<PunEventHandler>();
    if (!punEventConverter) punEventConverter = gameObject()->GetComponent<PunEventConverter>();
    if (punEventHandler && punEventConverter) {
        punEventHandler->EventHandlerListener = punEventConverter;
        punEventHandler->SeatOwners = punEventConverter;
    }

    // A graph that fails to load does not end Init: the converter, the listeners and the timer are
    // still connected, and Update tests fsm before stepping it.
    try {
        platform::Player& p = player();
        auto definition = platform::flow::FlowDefinition::FromAssets(p.AssetsFolder(), kTableFlowName);
        platform::flow::FlowSteps steps;
        AddFlowSteps(steps);
        // A step the game does not offer yet does nothing, so the graph still loads and moves on
        // its events.
        for (const platform::flow::FlowStateDef& state : definition->States())
            for (const std::string& step : state.Steps)
                if (!steps.contains(step)) steps.emplace(step, [] {});
        // The definition is moved into the graph last, since the loop above still reads its
        // states. The clock keeps a reference to the player, who has to outlive the graph.
        m_fsm = std::make_unique<platform::flow::FlowGraph>(std::move(definition), std::move(steps),
                                                            [&p] { return p.TimeExact(); });
        // A plain pointer to the graph that m_fsm owns; it is valid only as long as m_fsm keeps
        // that graph.
        fsm = m_fsm.get();
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "Init");
    }
    if (punEventConverter) {
        punEventConverter->fsm = fsm;
        // On a table of another kind GameServer is left as it was.
        if (auto* niuniu = dynamic_cast<NiuNiuBattleGame*>(this)) punEventConverter->GameServer = niuniu;
    }

    if (gameDataManager) {
        // The other components may be gone first (a scene torn down root by root).
        platform::Weak<VORN_GameDataManager> gd(gameDataManager);
        auto flags = gd->OnGameFlagsChanged.AddListener([this] { OnGameFlagsChanged(); });
        auto side = gd->OnSideBetGameFlagsChanged.AddListener([this] { OnSideBetGameFlagsChanged(); });
        // Each entry undoes one set of subscriptions, and OnDestroy runs them all.
        m_unsubscribe.push_back([gd, flags, side] {
            if (!gd) return;
            gd->OnGameFlagsChanged.RemoveListener(flags);
            gd->OnSideBetGameFlagsChanged.RemoveListener(side);
        });
    }
    FollowPlayerManager(*this, playerManager, m_subscribedPlayers, m_unsubscribePlayers);
    if (RecycleTimer) {
        platform::Weak<CountDownTimerUI> timer(RecycleTimer);
        // Both ways out of the result phase meet here: the ring running out and StopRecycleTimer
        // with doFinishAction. An action set on the timer earlier is replaced. The undo clears it,
        // because the timer may outlive the game that the action points to.
        timer->onFinishAction = [this] { FinishPlayResult(); };
        m_unsubscribe.push_back([timer] {
            if (timer) timer->onFinishAction = nullptr;
        });
    }
}

void GameServerBase::Awake() {}
void GameServerBase::Start() {
    Init();
}

void GameServerBase::Update() {
    // The player manager can be bound or exchanged after Init, so it is checked each frame. Before
    // Init nothing is subscribed.
    if (isEverInit) FollowPlayerManager(*this, playerManager, m_subscribedPlayers, m_unsubscribePlayers);
    // The phase clocks move first, so the graph's steps see this frame's times.
    Advance(player().DeltaTime());
    if (fsm) {
        try {
            fsm->Update();
        } catch (const std::exception& e) {
            VORN_FormatHelper::LogException(e, "GameServerBase-Update");
        }
    }
}

void GameServerBase::OnEnable() {
    // The client is remembered because the current one may be another by the time of OnDisable,
    // and the listener has to be removed from the client it was added to.
    m_listeningClient = VORN_RealtimeConnection::CurrentClient();
    if (m_listeningClient) m_listeningClient->AddListener(this);
}

void GameServerBase::OnDisable() {
    if (m_listeningClient) m_listeningClient->RemoveListener(this);
    m_listeningClient = nullptr;
}

void GameServerBase::OnDestroy() {
    for (auto& undo : m_unsubscribe) undo();
    m_unsubscribe.clear();
    // Following no manager removes the player callbacks, which are kept apart from the
    // m_unsubscribe list.
    FollowPlayerManager(*this, nullptr, m_subscribedPlayers, m_unsubscribePlayers);
    if (m_fsm) m_fsm->Stop();
}

namespace {
// One step of the frame: a failure ends that step only, never the frame.
template <class Fn>
void FrameStep(const char* title, Fn&& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, title);
    } catch (...) {
        VORN_FormatHelper::LogException(title);
    }
}
}  // namespace

// Each step reads its flag afresh, so a phase that one step ends is already skipped by the later
// steps of the same frame. The order matters: publishing comes after the clocks, so it covers what
// this frame changed.
void GameServerBase::Advance(float dt) {
    m_frameTime = dt;
    FrameStep("CheckBetting", [&] {
        if (!isBetting()) return;
        // The frame is added before the check, so a time-out reached in this frame takes effect in
        // this frame.
        bettingTime(bettingTime() + dt);
        CheckBetting();
    });
    FrameStep("GameServerBase-Update", [&] {
        if (isDispatchingCards()) dispatchingCardsTime(dispatchingCardsTime() + dt);
    });
    FrameStep("CheckPlaying", [&] {
        if (!isPlayingCard()) return;
        playingCardTime(playingCardTime() + dt);
        CheckPlaying();
    });
    FrameStep("CloseCardsWalk", [&] {
        if (!isPlayingResult()) return;
        // Without a timer (a headless table) the phase keeps its own time.
        playingResultTime(RecycleTimer ? RecycleTimer->ElapsedSeconds : playingResultTime() + dt);
        // Past this point the master acts for others: it closes the cards of leaving players and
        // of bots. The other clients only keep the phase's time.
        if (!IsMasterClient() || IsSideBetGame() || !playerManager) return;
        const float timeout =
            RecycleTimer ? RecycleTimer->TimeoutSeconds : static_cast<float>(GetTimeoutForRecycleCards());
        PlayerWalk walk(m_walkSpare);
        // A copy is walked, so PlayerRecycleCards is free to change the player list.
        walk.list.assign(playerManager->InGamePlayers.begin(), playerManager->InGamePlayers.end());
        for (const PlayerPtr& p : walk.list) {
            if (!p || !p->IsPlaying || p->IsCloseCards) continue;
            // Leaving players are closed at once and do not use up the frame's turn, so several
            // can go in one frame.
            if (p->IsLeaving) {
                PlayerRecycleCards(p);
                continue;
            }
            // A bot closes after its thinking time, but no later than half the time-out: with 8 s
            // of thinking and a time-out of 10 s it becomes due at 5 s.
            if (p->IsNpc && playingResultTime() >= std::min(p->PlayThinkingTime(), timeout / 2)) {
                PlayerRecycleCards(p);
                break;  // one bot per frame
            }
        }
    });
    FrameStep("ForceCloseCards", [&] {
        if (!isRecyclingCards()) return;
        recyclingCardsTime(recyclingCardsTime() + dt);
        // Having all cards closed is not enough; the buffer after the last close must have passed
        // too. With the mark at 6 s and a buffer of b seconds the phase ends once its time exceeds
        // 6 + b. The master is not asked here, so every client ends the phase by its own clock.
        if (IsAllPlayersCloseCards() && recyclingCardsTime() > lastCloseCardsTime + CLOSE_CARDS_BUFFER_TIME)
            ForceCloseCards();
    });
    FrameStep("GameServerBase-Update", [&] {
        // Brings the moving times out while a phase is on. A phase that ended earlier in this
        // frame was already published by its own setter.
        if (isBetting() || isDispatchingCards() || isPlayingCard() || isPlayingResult() || isRecyclingCards())
            SyncGameData("Update", SyncDataRange::FLAGS);
    });
    FrameStep("MonitorFsm", [&] { MonitorFsm(); });
}
