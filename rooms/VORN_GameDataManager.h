#pragma once
// The state of the round being played at one table: phase flags and times, the seats that act, the
// game id and round, the shoe, the flow-graph state, the rounds-table counters and, on the side-bet
// table, its counters and books. Only the room's master client changes it for the room: it publishes
// it in ranges, each one room property holding a key-value table; every other client applies a range
// when the service reports the change, catches running timers up by the time the change spent on
// the way, and notifies the table game. A range is applied only when the room's current master client
// wrote it; a client that enters a running room reads every range from the room's properties.
//
// Values are read by their exact type and every array is checked for its length before it is
// indexed; a malformed range stops the reader where it fails (what came before stays) and goes to
// the failure hook. The server clock is the realtime service's wrapping 32-bit millisecond clock.
//
// Listens to the current Player's realtime client (VORN_RealtimeConnection) while its object is
// active. Main thread.

#include <array>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include "cards/Card.h"
#include "cards/CardDeck.h"
#include "cards/PlayerSideBets.h"
#include "cards/SideBetStat.h"
#include "platform/realtime/IRealtimeListener.h"
#include "platform/runtime/Component.h"
#include "platform/runtime/Widgets.h"
#include "rooms/NiuNiuGameType.h"

namespace platform {
class Table;
class Value;
}  // namespace platform
namespace platform::realtime {
class Client;
}  // namespace platform::realtime

enum class SyncDataRange : int32_t {
    FLAGS = 0,
    CARD = 1,
    FSM_STATE = 3,
    SIDEBET = 4,
    SIDEBET_FLAGS = 5,
};

class VORN_GameDataManager : public platform::Cloneable<VORN_GameDataManager>,
                             public platform::realtime::IRealtimeListener {
public:
    static constexpr const char* PUN_GAME_DATA = "gd";
    static constexpr const char* PUN_GAME_DATA_FLAGS = "gda";
    static constexpr const char* PUN_GAME_DATA_CARD = "gdc";
    static constexpr const char* PUN_GAME_DATA_STATE = "gds";
    static constexpr const char* PUN_GAME_DATA_SIDEBET = "gsb";
    static constexpr const char* PUN_GAME_DATA_SIDEBET_FLAGS = "gsbf";
    static constexpr const char* PUN_GAME_DATA_RANGE = "gr";

    // Raised after a flags or card range was applied.
    platform::Event<> OnGameFlagsChanged;
    // Raised after the side-bet flags range was applied.
    platform::Event<> OnSideBetGameFlagsChanged;
    // Raised when MatchingTime changes.
    platform::Event<> OnMatchingTimeChanged;

    std::string TypeName() const override;

    // Master client only: publishes one range as a room property of the current room.
    void SyncGameData(const std::string& debugTitle, SyncDataRange range);
    // Applies one range value (nothing on the master client). The range comes from the key, or for
    // any other key from the value's "gr".
    void SyncGameData(const platform::Value& value, const std::string& key);
    // Applies the round-state keys among the changed ones, in order, on clients that are not the
    // master client, each only when the sender is the room's current master client.
    void OnRoomPropertiesUpdate(const platform::Table& changed, int32_t senderActor) override;
    // Feeds every current room property as a change by the client that wrote it; with checkMaster,
    // nothing happens on the master client.
    void SyncRoomProperties(bool checkMaster);

    // Entering a room: clears the round (see the source for what stays).
    void Init();
    // Each new game: clears the phase flags and times, insurance and settlement progress.
    void ResetFlags();
    // TimerId = timerId, stamped with the service's clock now.
    void SetServerTimer(int32_t timerId);
    // Seconds since SetServerTimer(timerId), across the clock's wrap; 0 for another timer id.
    float GetServerTimerElapsedTime(int32_t timerId) const;
    // The service's clock now; 0 without a client.
    int32_t ServerTime() const;
    bool IsMasterClient() const;

    // The room key of a range ("gd" for a value without one of its own).
    static const char* RangeKey(SyncDataRange range);

    NiuNiuGameType GameType() const { return m_GameType; }
    void SetGameType(NiuNiuGameType value) { m_GameType = value; }
    const std::string& GameId() const { return m_GameId; }
    void SetGameId(std::string value) { m_GameId = std::move(value); }
    int32_t GameRound() const { return m_GameRound; }
    void SetGameRound(int32_t value) { m_GameRound = value; }
    bool IsRunningGame() const { return m_IsRunningGame; }
    void SetIsRunningGame(bool value) { m_IsRunningGame = value; }
    bool IsBetting() const { return m_IsBetting; }
    void SetIsBetting(bool value) { m_IsBetting = value; }
    bool IsDispatchingCards() const { return m_IsDispatchingCards; }
    void SetIsDispatchingCards(bool value) { m_IsDispatchingCards = value; }
    bool IsPlayingCard() const { return m_IsPlayingCard; }
    void SetIsPlayingCard(bool value) { m_IsPlayingCard = value; }
    bool IsPlayingResult() const { return m_IsPlayingResult; }
    void SetIsPlayingResult(bool value) { m_IsPlayingResult = value; }
    bool IsRecyclingCards() const { return m_IsRecyclingCards; }
    void SetIsRecyclingCards(bool value) { m_IsRecyclingCards = value; }
    float BettingTime() const { return m_BettingTime; }
    void SetBettingTime(float value) { m_BettingTime = value; }
    float DispatchingCardsTime() const { return m_DispatchingCardsTime; }
    void SetDispatchingCardsTime(float value) { m_DispatchingCardsTime = value; }
    float PlayingCardTime() const { return m_PlayingCardTime; }
    void SetPlayingCardTime(float value) { m_PlayingCardTime = value; }
    float PlayingResultTime() const { return m_PlayingResultTime; }
    void SetPlayingResultTime(float value) { m_PlayingResultTime = value; }
    float RecyclingCardsTime() const { return m_RecyclingCardsTime; }
    void SetRecyclingCardsTime(float value) { m_RecyclingCardsTime = value; }
    int32_t CurrentSeatNo() const { return m_CurrentSeatNo; }
    void SetCurrentSeatNo(int32_t value) { m_CurrentSeatNo = value; }
    int32_t StateInnerStage() const { return m_StateInnerStage; }
    void SetStateInnerStage(int32_t value) { m_StateInnerStage = value; }
    int32_t DealerSeatNo() const { return m_DealerSeatNo; }
    void SetDealerSeatNo(int32_t value) { m_DealerSeatNo = value; }
    int32_t PrevDealerSeatNo() const { return m_PrevDealerSeatNo; }
    void SetPrevDealerSeatNo(int32_t value) { m_PrevDealerSeatNo = value; }
    bool IsWinnerDecided() const { return m_IsWinnerDecided; }
    void SetIsWinnerDecided(bool value) { m_IsWinnerDecided = value; }
    bool IsWinnerCredited() const { return m_IsWinnerCredited; }
    void SetIsWinnerCredited(bool value) { m_IsWinnerCredited = value; }
    bool IsNewGameDone() const { return m_IsNewGameDone; }
    void SetIsNewGameDone(bool value) { m_IsNewGameDone = value; }
    const std::shared_ptr<::CardDeck>& CardDeck() const { return m_CardDeck; }
    void SetCardDeck(std::shared_ptr<::CardDeck> value) { m_CardDeck = std::move(value); }
    int32_t RecycleCardCount() const { return m_RecycleCardCount; }
    void SetRecycleCardCount(int32_t value) { m_RecycleCardCount = value; }
    const std::string& FsmState() const { return m_FsmState; }
    void SetFsmState(std::string value) { m_FsmState = std::move(value); }
    int32_t GameTableSnapshotStage() const { return m_GameTableSnapshotStage; }
    void SetGameTableSnapshotStage(int32_t value) { m_GameTableSnapshotStage = value; }
    bool IsInsuring() const { return m_IsInsuring; }
    void SetIsInsuring(bool value) { m_IsInsuring = value; }
    float InsuringTime() const { return m_InsuringTime; }
    void SetInsuringTime(float value) { m_InsuringTime = value; }
    bool IsMatching() const { return m_IsMatching; }
    void SetIsMatching(bool value) { m_IsMatching = value; }
    float MatchingTime() const { return m_MatchingTime; }
    // Raises OnMatchingTimeChanged when the value changes.
    void SetMatchingTime(float value);
    int32_t RoundNo() const { return m_RoundNo; }
    void SetRoundNo(int32_t value) { m_RoundNo = value; }
    bool IsRoundPlaying() const { return m_IsRoundPlaying; }
    void SetIsRoundPlaying(bool value) { m_IsRoundPlaying = value; }
    int32_t FinishedRound() const { return m_FinishedRound; }
    void SetFinishedRound(int32_t value) { m_FinishedRound = value; }
    int32_t CurrentActionToken() const { return m_CurrentActionToken; }
    void SetCurrentActionToken(int32_t value) { m_CurrentActionToken = value; }
    int32_t TimerId() const { return m_TimerId; }
    void SetTimerId(int32_t value) { m_TimerId = value; }
    int32_t TimerWithServerTimestamp() const { return m_TimerWithServerTimestamp; }
    void SetTimerWithServerTimestamp(int32_t value) { m_TimerWithServerTimestamp = value; }
    int32_t SideBetGameCount() const { return m_SideBetGameCount; }
    void SetSideBetGameCount(int32_t value) { m_SideBetGameCount = value; }
    int32_t SideBetLastWinner() const { return m_SideBetLastWinner; }
    void SetSideBetLastWinner(int32_t value) { m_SideBetLastWinner = value; }
    const std::array<int32_t, 2>& SideBetWinCount() const { return m_SideBetWinCount; }
    void SetSideBetWinCount(std::array<int32_t, 2> value) { m_SideBetWinCount = std::move(value); }
    const std::array<int32_t, 2>& SideBetWinsInRow() const { return m_SideBetWinsInRow; }
    void SetSideBetWinsInRow(std::array<int32_t, 2> value) { m_SideBetWinsInRow = std::move(value); }
    const std::shared_ptr<::PlayerSideBets>& PlayerSideBets() const { return m_PlayerSideBets; }
    void SetPlayerSideBets(std::shared_ptr<::PlayerSideBets> value) { m_PlayerSideBets = std::move(value); }
    const std::shared_ptr<::SideBetStat>& SideBetStat() const { return m_SideBetStat; }
    void SetSideBetStat(std::shared_ptr<::SideBetStat> value) { m_SideBetStat = std::move(value); }
    bool ShowRunningAmount() const { return m_ShowRunningAmount; }
    void SetShowRunningAmount(bool value) { m_ShowRunningAmount = value; }
    float ElapsedRunningAmountTime() const { return m_ElapsedRunningAmountTime; }
    void SetElapsedRunningAmountTime(float value) { m_ElapsedRunningAmountTime = value; }
    int64_t RunningStAmount() const { return m_RunningStAmount; }
    void SetRunningStAmount(int64_t value) { m_RunningStAmount = value; }
    int64_t RunningEdAmount() const { return m_RunningEdAmount; }
    void SetRunningEdAmount(int64_t value) { m_RunningEdAmount = value; }
    int32_t SideBetRound() const { return m_SideBetRound; }
    void SetSideBetRound(int32_t value) { m_SideBetRound = value; }
    const CardList& CommonCards1() const { return m_CommonCards1; }
    void SetCommonCards1(CardList value) { m_CommonCards1 = std::move(value); }
    const CardList& CommonCards2() const { return m_CommonCards2; }
    void SetCommonCards2(CardList value) { m_CommonCards2 = std::move(value); }

    void OnEnable() override;
    void OnDisable() override;

private:
    // One changed room property; writerActor is who wrote it.
    void ApplyProperty(const std::string& key, const platform::Value& value, int32_t writerActor);
    platform::Table BuildRange(SyncDataRange range) const;
    void ReadFlags(const platform::Table& t);
    void ReadCards(const platform::Table& t);
    void ReadSideBet(const platform::Table& t);
    void ReadSideBetFlags(const platform::Table& t);
    // Logs the text as a warning the first time only for each (key, actor).
    void Warn(const std::string& key, int32_t actor, const std::string& text);

    NiuNiuGameType m_GameType = NiuNiuGameType::BATTLE;
    std::string m_GameId;
    int32_t m_GameRound = 0;
    bool m_IsRunningGame = false;
    bool m_IsBetting = false;
    bool m_IsDispatchingCards = false;
    bool m_IsPlayingCard = false;
    bool m_IsPlayingResult = false;
    bool m_IsRecyclingCards = false;
    float m_BettingTime = 0;
    float m_DispatchingCardsTime = 0;
    float m_PlayingCardTime = 0;
    float m_PlayingResultTime = 0;
    float m_RecyclingCardsTime = 0;
    int32_t m_CurrentSeatNo = 0;
    int32_t m_StateInnerStage = 0;
    int32_t m_DealerSeatNo = 0;
    int32_t m_PrevDealerSeatNo = 0;
    bool m_IsWinnerDecided = false;
    bool m_IsWinnerCredited = false;
    bool m_IsNewGameDone = false;
    std::shared_ptr<::CardDeck> m_CardDeck = std::make_shared<::CardDeck>();
    int32_t m_RecycleCardCount = 0;
    std::string m_FsmState;
    int32_t m_GameTableSnapshotStage = 0;
    bool m_IsInsuring = false;
    float m_InsuringTime = 0;
    bool m_IsMatching = false;
    float m_MatchingTime = 0;
    int32_t m_RoundNo = 0;
    bool m_IsRoundPlaying = false;
    int32_t m_FinishedRound = 0;
    int32_t m_CurrentActionToken = 0;
    int32_t m_TimerId = 0;
    int32_t m_TimerWithServerTimestamp = 0;
    int32_t m_SideBetGameCount = 0;
    int32_t m_SideBetLastWinner = -1;
    std::array<int32_t, 2> m_SideBetWinCount{};
    std::array<int32_t, 2> m_SideBetWinsInRow{};
    std::shared_ptr<::PlayerSideBets> m_PlayerSideBets = std::make_shared<::PlayerSideBets>();
    std::shared_ptr<::SideBetStat> m_SideBetStat = std::make_shared<::SideBetStat>();
    bool m_ShowRunningAmount = false;
    float m_ElapsedRunningAmountTime = 0;
    int64_t m_RunningStAmount = 0;
    int64_t m_RunningEdAmount = 0;
    int32_t m_SideBetRound = -1;
    CardList m_CommonCards1;
    CardList m_CommonCards2;

    platform::realtime::Client* m_client = nullptr;
    std::set<std::pair<std::string, int32_t>> m_warned;
};
