#pragma once
// The abstract table game. Every client of a table room runs the same component; the room's master
// client is the authority (it shuffles, runs the time-outs of bots and absent players, settles and
// publishes), the others apply the same steps to their own copy of the round state and follow the
// room. The round's phase flags and timers live in the replicated round state (VORN_GameDataManager)
// and are reached through the properties below; the round's rules are the plain values of
// engine/RoundRules.h.
//
// Every operation that can fail catches at its own boundary and passes the failure to the failure
// hook with its name as title; the operation then ends. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "cards/Card.h"
#include "engine/IGameServer.h"
#include "engine/RoundRules.h"
#include "engine/VORN_SequenceList.h"
#include "engine/WIN_LOSE_LEVEL.h"
#include "foundation/shell/GameletType.h"
#include "platform/realtime/IRealtimeListener.h"
#include "platform/realtime/RoomMember.h"
#include "platform/runtime/Component.h"
#include "platform/runtime/Widgets.h"
#include "platform/tween/Tween.h"
#include "rooms/GameTableConfig.h"
#include "rooms/VORN_GameDataManager.h"

namespace platform {
class GameObject;
class Table;
class Text;
class Value;
}  // namespace platform
namespace platform::flow {
class FlowGraph;
}  // namespace platform::flow
namespace platform::realtime {
class Client;
}  // namespace platform::realtime

class CountDownTimerUI;
class PunEventConverter;
class PunEventHandler;
class RoundsHelper;
class SitDownButton;
class VORN_GameChipManager;
class VORN_GameLogManager;
class VORN_Player;
class VORN_PlayerList;
class VORN_PlayerManager;

class GameServerBase : public platform::Cloneable<GameServerBase>,
                       public IGameServer,
                       public platform::realtime::IRealtimeListener {
public:
    using PlayerPtr = std::shared_ptr<VORN_Player>;

    static constexpr int32_t ASK_ACTION_PLACE_BET = 1;
    static constexpr int32_t ASK_ACTION_PLAY = 2;
    static constexpr float CLOSE_CARDS_BUFFER_TIME = RoundRules::CLOSE_CARDS_BUFFER_TIME;
    static constexpr float MONITOR_BUFFER_TIME = RoundRules::MONITOR_BUFFER_TIME;
    static constexpr float CHECK_CONNECTION_PERIOD = RoundRules::CHECK_CONNECTION_PERIOD;
    // The table round graph every table screen runs (assets/flows/).
    static constexpr const char* kTableFlowName = "NiuNiuTable";

    GameServerBase();
    GameServerBase(const GameServerBase& other);  // the screen's settings and references, no round
    ~GameServerBase() override;
    std::string TypeName() const override;
    void RemapReferences(const platform::CloneMap& map) override;

    // ---- fields (scene-set ones are given by the table screen) ----
    std::optional<GameTableConfig> CurrentGameTable;
    VORN_PlayerManager* playerManager = nullptr;
    VORN_GameDataManager* gameDataManager = nullptr;
    platform::Text* BetRangeText = nullptr;
    bool IsFirstGame = true;
    int32_t CurrentDealCardSeatNo = 0;
    std::string LastBuiltGameRoundId;
    // The round's results were applied on this client (by the state's own entry or by a catch-up;
    // the application marks the round): a second application would credit every seat twice.
    bool ResultsApplied() const {
        return !LastBuiltGameRoundId.empty() && LastBuiltGameRoundId == GameRoundId();
    }
    float syncGameFlagsTime = 1;
    float syncPlayersTime = 1;
    platform::Sequence DispatchCardsSequence;
    platform::Sequence RecycleCardsSequence;
    VORN_GameChipManager* GameChipManager = nullptr;
    VORN_GameLogManager* GameLogManager = nullptr;
    bool BatchDeal = false;
    int32_t askingSeatNo = 0;
    platform::GameObject* FoldStackHolder = nullptr;
    CountDownTimerUI* RecycleTimer = nullptr;
    platform::GameObject* RecycleCardLayer = nullptr;
    PunEventHandler* punEventHandler = nullptr;
    PunEventConverter* punEventConverter = nullptr;
    platform::flow::FlowGraph* fsm = nullptr;  // owned by the component (m_fsm)
    bool IsRecoveryMode = false;
    bool isEverInit = false;
    float lastCloseCardsTime = 0;
    std::string localFsmState;
    // The round this client held when its graph entered localFsmState.
    std::string localFsmStateRound;
    float stateDuration = 0;
    float connectDuration = 0;
    // How long this (non-master) client's graph has stood in another state than the room's.
    float behindDuration = 0;
    bool isMonitorAlert = false;
    bool IsSkipMonitor = false;
    bool isMonitorWarning = false;
    float DispatchCardDuration = 0;

    // ---- the round state's properties ----
    const std::string& GameId() const;
    void GameId(const std::string& value);
    int32_t GameRound() const;
    void GameRound(int32_t value);
    // "{GameId}_{GameRound}"
    std::string GameRoundId() const;
    bool isPlayingGame() const;
    void isPlayingGame(bool value);  // publishes
    bool isBetting() const;
    virtual void isBetting(bool value);  // snapshot stage; publishes
    bool isDispatchingCards() const;
    virtual void isDispatchingCards(bool value);
    bool isPlayingCard() const;
    virtual void isPlayingCard(bool value);
    bool isPlayingResult() const;
    virtual void isPlayingResult(bool value);
    bool isRecyclingCards() const;
    virtual void isRecyclingCards(bool value);
    float bettingTime() const;
    void bettingTime(float value);
    float dispatchingCardsTime() const;
    void dispatchingCardsTime(float value);
    float playingCardTime() const;
    void playingCardTime(float value);
    float playingResultTime() const;
    void playingResultTime(float value);
    float recyclingCardsTime() const;
    void recyclingCardsTime(float value);
    int32_t DealerSeatNo() const;
    void DealerSeatNo(int32_t value);
    int32_t PrevDealerSeatNo() const;
    void PrevDealerSeatNo(int32_t value);
    bool isWinnerDecided() const;
    void isWinnerDecided(bool value);
    bool isWinnerCredited() const;
    void isWinnerCredited(bool value);
    bool IsNewGameDone() const;
    void IsNewGameDone(bool value);  // publishes
    // The seat while betting (playing), else 0.
    virtual int32_t bettingSeatNo() const;
    virtual void bettingSeatNo(int32_t value);
    virtual int32_t playingSeatNo() const;
    virtual void playingSeatNo(int32_t value);
    virtual int32_t playingStage() const;
    virtual void playingStage(int32_t value);
    virtual int32_t currentActionToken() const;
    virtual void currentActionToken(int32_t value);
    int32_t SnapshotStage() const;
    void SnapshotStage(int32_t value);
    int32_t RecycleCardCount() const;
    void RecycleCardCount(int32_t value);
    int32_t SideBetRound() const;
    void SideBetRound(int32_t value);
    virtual bool IsMatching() const;
    virtual void IsMatching(bool value);
    virtual float MatchingTime() const;
    virtual void MatchingTime(float value);
    virtual int32_t RoundNo() const;
    virtual void RoundNo(int32_t value);
    virtual bool IsRoundPlaying() const;
    virtual void IsRoundPlaying(bool value);
    virtual int32_t FinishedRound() const;
    virtual void FinishedRound(int32_t value);
    bool IsSyncRound() const { return m_IsSyncRound; }
    void IsSyncRound(bool value);  // also zeroes syncGameFlagsTime

    // ---- IGameServer ----
    int64_t GetMinBet() const override;
    int64_t GetMaxBet() const override;
    int32_t GetTimeoutForBet() const override;
    int32_t GetTimeoutForPlayCard() const override;
    // The base game sends nothing; a game sends its bet and play events.
    void PlaceBet(int32_t seatNo, int64_t betAmount, int64_t unitAmount, int32_t betTarget) override;
    void PlayCards(int32_t seatNo, const CardList& cards, const CardList& selectedCards,
                   const CardList& nonSelectedCards) override;
    PlayerPtr GetLocalPlayer() const override;
    int64_t GetPlayerBetLimit(int64_t playerRealAmount, int64_t& minBet, int64_t& maxBet) const override;
    bool IsLocalPlayInGame(bool checkPlaying, bool checkLeaving) const override;
    bool IsTableFull() const override;
    bool IsSeatUsed(int32_t seatNo) const override;
    bool JoinPlayer(const PlayerPtr& player) override;
    void DisplayPlayers(const std::string& debugTitle) override;
    void DisplayPlayers(const std::string& debugTitle,
                        const std::vector<platform::Table>* gamePlayers) override;
    bool LocalPlayerSitDown(int32_t seatNo) override;
    // 4 on multiplayer and rounds tables, 2 on the others, 0 without a table.
    int32_t GetMaxSeatCount() const override;

    // ---- table values ----
    virtual int32_t GetDealCountPerHand() const;
    virtual int32_t GetTimeoutForRecycleCards() const;
    virtual int32_t SeatCount() const;
    bool IsSideBetGame() const;
    bool IsRoundsGame() const;
    int32_t MinGamePlayerCount() const;
    int32_t MaxGamePlayerCount() const;
    // The game kind of the table (NONE when unknown).
    virtual GameletType GetGameletType() const;
    // The most a stake may be for this game's worst loss ratio (the dealer's best hand).
    virtual float LargestLossRatio() const;

    // ---- seats ----
    bool IsValidSeatNo(int32_t seatNo) const;
    static int32_t GetSeatIndex(int32_t seatNo) { return seatNo - 1; }
    static int32_t GetSeatNo(int32_t seatIndex) { return seatIndex + 1; }
    int32_t NextSeatNo(int32_t seatNo) const;
    // The user id of the human player on a seat; none for an empty seat, a bot or a bad seat number.
    // The room layer applies a move about a seat only from this user or the master client.
    virtual std::optional<std::string> SeatOwnerUserId(int32_t seatNo) const;

    // ---- players ----
    const VORN_PlayerList* gamePlayers() const;
    PlayerPtr GetPlayer(int32_t seatNo) const;
    bool IsLocalPlayer(int32_t seatNo) const;
    virtual bool IsInGame(const VORN_Player& player) const;
    // The most chips any other seated player holds (0 when none).
    virtual int64_t GetOtherPlayerMaxChips(const VORN_Player& player) const;
    PlayerPtr FirstPlayer() const;
    PlayerPtr NextPlayer(int32_t seatNo) const;

    // ---- publishing (master only unless said) ----
    void SyncPlayers();
    void SyncRoomPlayers();
    // The local player's or a bot's own record.
    void SyncTargetPlayer(const PlayerPtr& player);
    virtual void SyncGameData(const std::string& debugTitle, SyncDataRange range);
    // Re-reads the room's round state (not on the master).
    void SyncGameData();
    void SyncMatching();
    void SetMatchingTimeAction(std::function<void()> action);
    PunEventHandler* EventHandler() const { return punEventHandler; }
    const std::string& LastSendStateMachineEvent() const;

    // ---- phases and asking ----
    void StartBetting();
    virtual void StartPlaying();
    void ResetMonitorDuration() { stateDuration = 0; }
    void SendAskActionCommand(int32_t seatNo, int32_t action);
    virtual void OnAskAction(int32_t seatNo, int32_t action, int32_t matchActionToken);
    virtual bool CheckPlayerForSync(int32_t seatNo);
    virtual void RedrawTableStatus(bool forceRedraw);
    virtual void RedrawPlayerBets(int32_t forSeatNo);
    virtual void RedrawInGamePlayer(int32_t seatNo);
    virtual void AskBet(int32_t seatNo, int32_t matchActionToken);
    virtual void AskPlay(int32_t seatNo, int32_t matchActionToken);

    // ---- result phase and closing cards ----
    void StartRecycleTimer(float elapsedSeconds);
    void StopRecycleTimer(const std::string& title, bool doFinishAction);
    void FinishPlayResult();
    void ShowRecycleCardLayer(bool isShow);
    void SetLastCloseCardsTime();
    bool IsAllPlayersCloseCards() const;
    // The local player's close-cards button.
    void DoRecycleCards();
    virtual void PlayerRecycleCards(const PlayerPtr& player);
    virtual void ForceCloseCards();

    // ---- the round ----
    virtual void InitUI(const std::string& debugTitle, bool resetPlayer);
    virtual bool AllowNextGame();
    virtual bool AllowWatch();
    virtual void EndGame();
    virtual void NewGame();
    virtual void CheckBetting();
    virtual void CheckPlaying();
    virtual void CheckPlayersForNextGame();
    virtual void PlayerBet();
    virtual void ShuffleCards();
    virtual void OnPlayersMatched();
    virtual void OnShowWinners();
    virtual WIN_LOSE_LEVEL GetWinLoseLevel(int32_t seatNo);
    virtual int32_t GetShowCardHandCount();

    // ---- sequences ----
    platform::Sequence CreateSequence();
    void AddSequence(const platform::Sequence& sequence);
    void KillSequence(const platform::Sequence& sequence);
    void ClearSequences(bool killSeq);

    // ---- ids ----
    // The local date-time stamp ("R" + stamp on a rounds table); masterClientId is not part of it.
    std::string BuildGameId(const std::string& masterClientId) const;
    virtual std::string GetGameId() const;
    virtual int32_t GetGameRound() const;
    virtual bool IsGameRunning() const;
    void MakeLog(const std::string&) {}
    void NewFilename(bool) {}
    void StartLog() {}

    // ---- the game's part of a player record ("ge") ----
    virtual std::optional<platform::Value> Serialize(const VORN_Player& player);
    // False when the value is not one of this game's records.
    virtual bool Deserialize(const platform::Value& data, VORN_Player& player);

    // ---- rounds tables ----
    virtual RoundsHelper* GetRoundsHelper();
    virtual std::vector<SitDownButton*>* GetSitDownButtons();
    void StartRoundsGame(const std::vector<PlayerPtr>& players);
    void FinishOneRound();

    // ---- the round graph ----
    // The master publishes the graph's active state.
    void SaveFsmState();
    virtual int32_t GetStateOrder(const std::string& stateName);
    virtual void GotoState(const std::string& fromState, const std::string& toState, bool isRecovery);
    virtual bool CheckPlayerStatus();
    virtual void SyncMasterClient();
    virtual void SyncState(bool stopShowArc, bool decideWinner);
    // A client whose graph stands overdue in a round the master has left catches up with the round
    // that runs now, as a joiner does.
    void CatchUpStaleRound();
    bool LeftBehind() const;
    // Re-reads the room and brings the graph to the master's saved state (from its own state, or
    // from the joiner's waiting state when it was left behind).
    void CatchUp(const std::string& title, bool leftBehind);
    virtual void ShowTableCurrentStatus(int32_t state);
    // The graph's active state (empty without a graph).
    std::string ActiveStateName() const;
    // Sends an event to this client's graph alone.
    void SendLocalEvent(const std::string& eventName);
    // Relays a graph event to every client's graph (event 151).
    void RelayEvent(const std::string& eventName, bool masterClientOnly);
    // The round state's change callbacks.
    virtual void OnGameFlagsChanged();
    virtual void OnGamePlayersChanged();
    virtual void OnNewGamePlayer(const PlayerPtr& player);
    virtual void OnSideBetGameFlagsChanged();
    void OnMasterClientSwitched(const platform::realtime::MemberPtr& newMaster) override;

    // ---- the watchdog ----
    virtual void MonitorFsm();
    bool CheckConnectionOK();
    void ShowMonitorAlert();
    void ShowMonitorWarning();
    bool GiveControlToOtherRoomPlayer();
    virtual void DumpMonitorData() {}
    virtual void TestCardPattern(void*) {}

    // ---- entering, seats, leaving ----
    virtual void LocalPlayerLockSeat(int32_t seatNo);
    virtual void JoinLocalPlayer(int32_t seatNo, int64_t bringInChips, bool refillEachRound,
                                 bool refillOnZero);
    virtual platform::Sprite GetPlayerSprite(int32_t seatNo);
    virtual void PrepareInitialNpc();
    virtual void ResetTempFlags();
    // The shell hands the table over before it connects.
    virtual void SetCurrentGameTable(const GameTableConfig& gameTable);
    virtual void BeforeEnterGameRoom();
    virtual void EnterGameRoom();
    virtual void AfterEnterGameRoom();
    // More than one member of the current room is this account.
    bool IsDuplicatePlayerInRoom() const;
    virtual void StandUp();
    virtual void SwitchRoom();
    // The leave button: the stand-up dialog and its answer.
    virtual void LeaveGameRoom();
    void BeforeLeaving();
    virtual void StopSound();
    virtual void StopGame();
    virtual void OnPlayerLockSeat(const platform::realtime::MemberPtr& sender, int32_t seatNo);
    virtual void OnPlayerSitDown(const platform::realtime::MemberPtr& sender, int32_t seatNo,
                                 int64_t bringInChips, bool refillEachRound, bool refillOnZero);
    virtual void OnPlayerStandUp(const platform::realtime::MemberPtr& sender, int32_t seatNo,
                                 int64_t bringOutChips);

    // ---- start-up and the frame ----
    // Once: the round state, the event handler and converter of this object, the graph, the callbacks.
    virtual void Init();
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    // The per-frame advance with the frame time dt (Update passes the Player's frame time).
    void Advance(float dt);

    VORN_GameDataManager* GameDataManager() const { return gameDataManager; }
    PunEventConverter* EventConverter() const { return punEventConverter; }
    const VORN_SequenceList& Sequences() const { return m_sequences; }

protected:
    // The graph's steps this game offers (state step names to operations); a game adds its own.
    virtual void AddFlowSteps(std::unordered_map<std::string, std::function<void()>>& steps);
    // Sets the step `name` to op, run so that a failure is logged under the name and ends the step
    // alone: a step runs inside the graph's own loop, which must go on.
    static void AddGuardedStep(std::unordered_map<std::string, std::function<void()>>& steps,
                               const char* name, std::function<void()> op);
    // The frame time of this frame (for steps that add it, like the flags-redraw throttle).
    float FrameTime() const { return m_frameTime; }
    platform::realtime::Client* RealtimeClient() const;
    bool IsMasterClient() const;

private:
    // A copy of a player list walked in a frame (a step may change the list); the walk lends the
    // spare buffer and gives it back, so a nested walk takes its own and nothing allocates per frame.
    struct PlayerWalk {
        explicit PlayerWalk(std::vector<PlayerPtr>& spare);
        ~PlayerWalk();
        PlayerWalk(const PlayerWalk&) = delete;
        PlayerWalk& operator=(const PlayerWalk&) = delete;
        std::vector<PlayerPtr>& m_spare;
        std::vector<PlayerPtr> list;
    };
    std::vector<PlayerPtr> m_walkSpare;

    bool m_IsSyncRound = false;
    float m_frameTime = 0;
    VORN_SequenceList m_sequences;
    std::unique_ptr<platform::flow::FlowGraph> m_fsm;
    platform::realtime::Client* m_client = nullptr;
    // Undo the callbacks Init subscribed (run in OnDestroy).
    std::vector<std::function<void()>> m_unsubscribe;
    platform::realtime::Client* m_listeningClient = nullptr;
    // The player manager's callbacks follow the manager bound to this game (the lobby rebinds it).
    VORN_PlayerManager* m_subscribedPlayers = nullptr;
    std::function<void()> m_unsubscribePlayers;
    // The watchdog's last hand-over (clock seconds) and how long no other may follow it.
    double m_lastHandOverAt = -1;
    float m_handOverHold = 0;
    // How long this client has stood behind the master in its current state; kept apart from the
    // watchdog's state clock, which every hand-over starts again.
    float m_behindFor = 0;
};
