#pragma once
// The rounds (tournament) table's helper: matching contestants with bots, the count-down, counting
// rounds, watchers, the end and the prize pool. The table game calls the hooks below at the points
// of its round; the base helper does nothing in them.
//
// The room's master client is the authority: only it builds the contestant list, adds bots and
// publishes the list ("mp") and the matching clock; the other clients follow. A phase graph
// (assets/flows/RoundsFsm.flow.json) sequences the phases and calls the flow steps below.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/realtime/IRealtimeListener.h"
#include "platform/runtime/Component.h"
#include "rooms/VORN_PlayerList.h"

namespace platform {
class GameObject;
class RandomSource;
class Text;
namespace flow {
class FlowGraph;
}
namespace realtime {
class Client;
}
}  // namespace platform

class CountDownTimerUI;
class GameServerBase;
class VORN_RoundsGameResultPopup;
class WaitingPlayer;

class RoundsHelper : public platform::Cloneable<RoundsHelper>, public platform::realtime::IRealtimeListener {
public:
    using PlayerPtr = std::shared_ptr<VORN_Player>;

    static constexpr const char* kFlowName = "RoundsFsm";
    static constexpr const char* NOTIFY_ROOM_PLAYERS_SHOW_RESULT = "NOTIFY_ROOM_PLAYERS_SHOW_RESULT";
    static constexpr const char* STATE_START = "START";
    static constexpr const char* STATE_SYNC_MATCHING = "Sync Matching";
    static constexpr const char* EVENT_START_SYNC = "START_SYNC";
    static constexpr const char* EVENT_START_MATCHING = "START_MATCHING";
    static constexpr const char* CMD_BEGIN_ROUNDS_GAME = "CMD_BEGIN_ROUNDS_GAME";
    static constexpr const char* CMD_PLAY_ROUNDS_GAME = "CMD_PLAY_ROUNDS_GAME";
    static constexpr const char* CMD_END_ROUNDS_GAME = "CMD_END_ROUNDS_GAME";
    static constexpr float NEXT_CHECK_TIME_MIN = 0.5f;
    static constexpr float NEXT_CHECK_TIME_MAX = 5.0f;
    static constexpr float kSyncInterval = 1.0f;
    static constexpr float kWatchWindow = 10.0f;
    static constexpr float kPictureCheckFrom = 3.0f;
    static constexpr float kPrepareDelay = 0.25f;

    RoundsHelper();
    RoundsHelper(const RoundsHelper& other);
    ~RoundsHelper() override;
    std::string TypeName() const override;
    void RemapReferences(const platform::CloneMap& map) override;

    // ---- scene data ----
    // The table game it serves (set by the table screen).
    GameServerBase* GameServer = nullptr;
    platform::GameObject* GameArea = nullptr;
    platform::GameObject* Mask = nullptr;
    platform::GameObject* WaitingPlayers = nullptr;
    platform::Text* RoundNumberText = nullptr;
    platform::Text* MatchingPlayersText = nullptr;
    platform::GameObject* WatchingModeLayer = nullptr;
    CountDownTimerUI* CountDownTimer = nullptr;
    std::vector<WaitingPlayer*> WaitingPlayersUI;  // index = seat number - 1
    // The result popup opened at the end; closing it leaves the room.
    const VORN_RoundsGameResultPopup* ResultPopupTemplate = nullptr;

    // ---- state ----
    bool IsStarted = false;
    bool IsWatching = false;
    bool IsPictureAllReady = false;
    float lastSyncDuration = 0;
    float waitingTime = 0;
    float nextCheckTime = 0;
    float finalCountDownTime = 0;
    float playingCheckTime = 0;

    // ---- hooks of the table game ----
    virtual void OnRelayStateMachineEvent(const std::string& eventName);
    virtual void BeforeEnterGameRoom();
    virtual void OnEnterGameRoom();
    virtual void BeforeLeaving();
    virtual void OnDisplayPlayers(const std::string& debugTitle);
    virtual void OnNewRound();
    virtual void OnShowWinners();
    virtual void FinishOneRound();
    virtual bool AllowNextGame();
    virtual bool AllowWatch();
    virtual void EndRoundsGame();
    virtual void StopGame();
    // Contestants are being matched (the watchdog is off meanwhile).
    virtual bool IsMatching() const;

    // ---- flow steps of the phase graph ----
    void CheckMatching();
    void OnMatchingPlayers();
    void OnBeginRoundsGame();
    void OnPlayingRoundsGame();
    void OnEndRoundsGame();

    // ---- contestants ----
    VORN_PlayerList& ContestPlayers() { return m_ContestPlayers; }
    const VORN_PlayerList& ContestPlayers() const { return m_ContestPlayers; }
    int32_t SeatCount() const;
    float MatchTimeoutSeconds() const;
    int32_t NpcCount() const;
    bool IsContestPlayer(const std::string& userId) const;
    // False when the player is already a contestant or no seat is free for him.
    bool AddContestant(const PlayerPtr& player);
    void RemoveContestant(const PlayerPtr& player);
    void AddRoomPlayer(const platform::realtime::MemberPtr& member);
    void RemoveRoomPlayer(const platform::realtime::MemberPtr& member);
    void PrepareInitialNpc();
    bool AddRandomNpc(float probability);
    void SyncMatching(bool flagOnly);
    void SyncPlayers(const std::string& debugTitle);
    void SyncRoomPlayers(const platform::Value& value);
    void StartRoundGame();
    void RefreshPlayers(bool force);
    void RelayStateMachineEvent(const std::string& eventName, bool masterClientOnly);
    void StartCountDownTimer(float timeoutSeconds, float elapsedSeconds);
    void StopCountDownTimer(const std::string& title, bool doFinishAction);

    // ---- screen ----
    void ShowGameArea();
    void ShowWaitingPlayers(bool isShow, bool isReset);
    void ShowRoundNo(bool isShow);
    void ShowMask(bool isShow);
    void HideSitDownButtons();
    WaitingPlayer* GetWaitingPlayerUI(int32_t seatNo) const;

    // ---- the end ----
    // Books fees and prizes of this tournament once (keyed by its game id); false when it was
    // booked already or there is nothing to book.
    bool CommitGameLog(bool isStopped);
    // Ranks the contestants and opens the result popup.
    void ShowResult();
    // The last ranking shown.
    const VORN_PlayerList& LastRanking() const { return m_lastRanking; }
    void CatchContestPlayerPicture();
    void OnMatchingTimeChanged();
    void DumpContestPlayers() {}

    // ---- the round state's counters ----
    int32_t RoundNo() const;
    void RoundNo(int32_t value);
    int32_t FinishedRound() const;
    void FinishedRound(int32_t value);
    bool IsPlaying() const;
    void IsPlaying(bool value);

    // The phase graph (null before Awake).
    platform::flow::FlowGraph* Fsm() const { return m_fsm.get(); }
    // The source of the draws; the current Player's when none is set. Not owned.
    void SetRandom(platform::RandomSource* random) { m_Random = random; }
    // The game id whose tournament is booked on this client (empty before).
    const std::string& BookedGameId() const { return m_bookedGameId; }

    // ---- the tournament's rules as plain values ----
    // 10 s on a fast table, 20 s on a slow one.
    static float MatchTimeoutSeconds(bool isFastSpeed);
    // Initial bots for a draw in [0, 999]: 0 below 300, 1 below 700, else 2.
    static int32_t InitialNpcCount(int32_t draw);
    // A draw in [0, 9999] adds a bot with probability p.
    static bool NpcDrawHits(int32_t draw, float probability);
    // The probability of the bot check of one matching frame on the master, none for no check.
    // elapsed: the count-down's elapsed seconds; due: the bot-check interval has run out.
    static std::optional<float> MatchingNpcChance(int32_t contestants, int32_t npcs, float elapsed,
                                                  float finalCountDownTime, bool due);
    struct Booking {
        int64_t fee = 0;
        int64_t prize = 0;  // also the win amount
    };
    // The fee and prize of each contestant by its table chips (same order); a stopped tournament
    // pays no prize.
    static std::vector<Booking> SettlePrizes(const std::vector<int64_t>& chips, int64_t entryFee,
                                             int32_t prizeRatio, bool isStopped);

    // ---- room callbacks ----
    void OnLeftRoom() override;
    void OnPlayerEnteredRoom(const platform::realtime::MemberPtr& member) override;
    void OnPlayerLeftRoom(const platform::realtime::MemberPtr& member) override;
    void OnRoomPropertiesUpdate(const platform::Table& changed, int32_t senderActor) override;
    void OnMasterClientSwitched(const platform::realtime::MemberPtr& newMaster) override;

    void Awake() override;
    void Update() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    // One frame with frame time dt (Update passes the Player's frame time).
    void Advance(float dt);

private:
    bool IsMaster() const;
    platform::RandomSource& Random() const;
    float NextCheckTime();
    void UpdateMatching(float dt);
    void UpdatePlaying(float dt);
    void SendGraphEvent(const std::string& eventName);
    bool IsStillMatchingBeforeGame() const;

    VORN_PlayerList m_ContestPlayers;
    std::unique_ptr<platform::flow::FlowGraph> m_fsm;
    platform::realtime::Client* m_client = nullptr;
    platform::RandomSource* m_Random = nullptr;
    std::string m_bookedGameId;
    VORN_PlayerList m_lastRanking;
    std::string m_endedGameId;
    std::string m_endRelayedGameId;
};
