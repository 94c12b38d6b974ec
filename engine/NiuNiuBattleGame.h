#pragma once
// The NiuNiu table game, the base of every banked game: every seated player gets five cards and shows
// them split into three and two; each player other than the dealer wins or loses his bet against the
// dealer's hand. The round runs as the table round graph's steps on every client; the steps restrict
// what only the master may do. Seat widgets are indexed by seat number - 1 and every seat number that
// comes from the room is range-checked before it indexes them.
//
// The operations are grouped as the round uses them: the round flow (NiuNiuBattleGame.cpp),
// settlement and the next round (NiuNiuBattleGameResults.cpp), drawing and snapshot replay
// (NiuNiuBattleGameView.cpp), the graph's catch-up and recovery (NiuNiuBattleGameSync.cpp) and seats
// (NiuNiuBattleGameSeats.cpp).

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cards/Card.h"
#include "cards/SideBetTarget.h"
#include "engine/GameServerBase.h"
#include "platform/realtime/RoomMember.h"
#include "platform/runtime/Math.h"

class BetChipsUI;
class CardDeck;
class LocalBetUI;
class LocalPlayerUI;
class PlayerHand;
class PlayerProfile;
class PokerCard;
class SitDownButton;

class NiuNiuBattleGame : public platform::Cloneable<NiuNiuBattleGame, GameServerBase> {
public:
    NiuNiuBattleGame();
    NiuNiuBattleGame(const NiuNiuBattleGame& other);
    std::string TypeName() const override;
    void RemapReferences(const platform::CloneMap& map) override;

    // ---- scene data (one entry per seat, index seat number - 1) ----
    std::vector<PlayerProfile*> profiles;
    std::vector<platform::GameObject*> DealerIconHolders;  // 0: home; n: at seat n
    platform::GameObject* DealerIcon = nullptr;
    LocalBetUI* localBetUI = nullptr;
    LocalPlayerUI* localPlayerUI = nullptr;
    CardList localCards;
    platform::Sequence showWinnersSequence;
    std::vector<PlayerHand*> PlayerHands;
    std::vector<PokerCard*> anchorCards;
    PokerCard* DealCardHolder = nullptr;
    PokerCard* FoldCardHolder = nullptr;
    std::vector<PokerCard*> MovingCards;
    std::map<const void*, PokerCard*> seqCardDict;  // keyed by the card sequence's node
    platform::Vector3 DealCardScale{0.42f, 0.42f, 1};
    platform::Vector3 DealCardTargetScale{0, 0, 0};
    platform::Vector3 DealCardOfBoxDistance{0, 0, 0};
    platform::GameObject* DealCardFromParent = nullptr;
    platform::GameObject* DealCardToParent = nullptr;
    float FoldCardBoxScale = 1;
    std::vector<BetChipsUI*> BetChips;
    std::vector<SitDownButton*> SitDownButtons;

    // The shoe (the round state's deck).
    CardDeck& cardDeck() const;

    // ---- seat widgets (null for a seat outside the table) ----
    PlayerProfile* GetProfileUI(int32_t seatNo) const;
    PlayerProfile* GetProfileUI(const VORN_Player& player) const;
    virtual PlayerHand* GetPlayerHandUI(int32_t seatNo, int32_t handIndex) const;
    BetChipsUI* GetBetChipsUI(int32_t seatNo) const;
    int32_t SeatCount() const override;
    platform::Sprite GetPlayerSprite(int32_t seatNo) override;

    // ---- IGameServer / base overrides ----
    void PlaceBet(int32_t seatNo, int64_t betAmount, int64_t unitAmount, int32_t betTarget) override;
    void PlayCards(int32_t seatNo, const CardList& cards, const CardList& selectedCards,
                   const CardList& nonSelectedCards) override;
    bool JoinPlayer(const PlayerPtr& player) override;
    void DisplayPlayers(const std::string& debugTitle) override;
    using GameServerBase::DisplayPlayers;
    void LocalPlayerLockSeat(int32_t seatNo) override;
    void JoinLocalPlayer(int32_t seatNo, int64_t bringInChips, bool refillEachRound,
                         bool refillOnZero) override;
    void OnPlayersMatched() override;
    void EnterGameRoom() override;
    void StandUp() override;
    void StopSound() override;
    void StopGame() override;
    void RedrawPlayerBets(int32_t forSeatNo) override;
    void RedrawInGamePlayer(int32_t seatNo) override;
    void AskBet(int32_t seatNo, int32_t matchActionToken) override;
    void PlayerRecycleCards(const PlayerPtr& player) override;
    void InitUI(const std::string& debugTitle, bool resetPlayer) override;
    void ForceCloseCards() override;
    void EndGame() override;
    void NewGame() override;
    void CheckPlayersForNextGame() override;
    void PlayerBet() override;
    void ShuffleCards() override;
    int32_t GetStateOrder(const std::string& stateName) override;
    void GotoState(const std::string& fromState, const std::string& toState, bool isRecovery) override;
    bool CheckPlayerStatus() override;
    void ShowTableCurrentStatus(int32_t state) override;
    void OnGameFlagsChanged() override;
    void OnGamePlayersChanged() override;
    void OnNewGamePlayer(const PlayerPtr& player) override;
    int32_t GetShowCardHandCount() override;
    WIN_LOSE_LEVEL GetWinLoseLevel(int32_t seatNo) override;

    // ---- 1: the round's start and the arcs ----
    virtual void StartGame();
    virtual void ResetProfileTimer();
    void HidePlayerTimer() { ResetProfileTimer(); }
    // timerType 1 = betting, 2 = playing.
    virtual void ShowPlayerTimer(float elapsedSeconds, float timeoutSeconds, int32_t timerType);
    virtual void ShowPlayerCards(int32_t stage);

    // ---- 2: snapshot stages ----
    virtual void ShowSnapshot_NewGame();
    virtual void ShowSnapshot_DealerIcon();
    virtual void ShowSnapshot_PlayerBetBegin();
    virtual void ShowSnapshot_PlayerBetEnd();
    virtual void ShowSnapshot_DispatchCardsBegin();
    virtual void ShowSnapshot_DispatchCardsEnd();
    virtual void ShowSnapshot_PlayCardsBegin();
    virtual void ShowSnapshot_PlayCardsEnd();
    virtual void ShowSnapshot_ShowWinLoseBegin();
    virtual void ShowSnapshot_ShowWinLoseEnd();
    virtual void ShowSnapshot_RecycleCardsBegin() {}
    virtual void ShowSnapshot_RecycleCardsEnd() {}
    virtual void ShowSnapshotByStage(int32_t stage);
    virtual void ShowSnapshotByStages(std::span<const int32_t> stages);
    virtual void ShowSnapshot();
    virtual void RefreshGameFlags();

    // ---- 3: resuming a round ----
    virtual void ResumenNewGame() {}
    virtual void ResumeShuffleCards();
    virtual void ResumePlayerBet() {}
    virtual void ResumeDispatchCards();
    virtual void ResumeShowCards();
    virtual void ResumeCheckPlayersForNextGame();
    // A new master in the result states: marks the results it applied as credited.
    void ResumeResults();
    // A new master standing before the results of a round it already settled counts the new round.
    void CountLostNewRound(const std::string& state);
    virtual void GotoState_BuildDataForDecideWinners() {}
    virtual bool ResumeState(const std::string& stateName);
    virtual void RedrawSyncData();

    // ---- 4: dealing and playing ----
    int32_t DecideDealer();
    // The dealer's seat index (seat number - 1).
    int32_t GetDealerSeatNo() const { return DealerSeatNo() - 1; }
    void DispatchCards();
    virtual void DispatchInitialCards();
    virtual void ResetInitialCards();
    virtual platform::Sequence DispatchCardsWithAnimation(bool noAnimation, float elapsedSeconds);
    virtual void ShowCards();
    bool IsAllPlayersBet() const;
    // Each seat's part in the bets as this client sees it, for the log.
    std::string BetsText() const;
    // The graph stands in `from` or a later state of the round, before `phase` opens.
    bool GraphStandsBefore(std::string_view from, std::string_view phase) const;
    // The seat's chips cover the table's smallest stake at the banker's best hand.
    bool CanCoverMinStake(const VORN_Player& p) const;

    // ---- 5: results ----
    void DecideWinners();
    void ShowWinners();
    void RecycleCards();
    void FinishShowWinners();
    // False (and nobody credited) when the round cannot be settled.
    virtual bool BuildDataForDecideWinners();
    // Every seat in the round holds this round's results in its record.
    bool StacksHoldResults() const;
    virtual void BuildPlayerDataForShowWinners(bool /*playAnimation*/, const PlayerPtr& /*player*/) {}
    virtual void BuildDataForShowWinners(bool playAnimation, float elapsedSeconds);
    virtual std::vector<PlayerHand*> GetPlayerHands();

    // ---- 6: the deal animation ----
    virtual platform::Sequence PlayDealCardAnimation(bool noAnimation, float elapsedSeconds);
    platform::Sequence PlayDealCardAnimation(const std::vector<PokerCard*>& anchors, bool noAnimation,
                                             float elapsedSeconds);
    virtual void OnDealCardStart(const platform::Sequence& cardSequence);
    virtual void OnDealCardMiddle(const platform::Sequence& cardSequence);
    virtual void OnDealCardEnd();
    virtual void OnDealCardComplete(const platform::Sequence& cardSequence);
    virtual void RecycleCardEnd(const std::vector<PokerCard*>& recycleCards);
    void PlayRecycleCardAnimation(const std::vector<PokerCard*>& recycleCards,
                                  std::function<void()> finishAction);
    void ResetProfiles();

    // ---- 7: room events (every client, the sender included) ----
    virtual void OnPlaceBet(int32_t seatNo, int64_t betAmount, int64_t unitAmount, int32_t betTarget,
                            const std::string& debugTitle);
    virtual void OnPlaceSideBet(const std::string* /*uid*/, SideBetTarget /*target*/, float /*payout*/,
                                int64_t /*betAmount*/, int64_t /*unitAmount*/) {}
    virtual void OnRespondAction(int32_t /*seatNo*/, int32_t /*action*/, int32_t /*handIndex*/,
                                 int32_t /*matchActionToken*/, const platform::Table* /*extraData*/) {}
    virtual void OnCloseCards(int32_t seatNo);
    virtual void OnUpdateDeckCards(const std::vector<int32_t>& cardValues, int32_t dealtCardValue);
    virtual void OnPlayerFinishPlay(int32_t seatNo);
    virtual void OnPlayCards(int32_t seatNo, const CardList& cards, const CardList& selectedCards,
                             const CardList* nonSelectedCards);
    virtual bool IsAllPlayersPlay();

    // ---- 8: showing and gathering ----
    virtual float FlipPlayerCards(std::function<platform::Sequence()> createSequence,
                                  std::function<void()> onCompletion);
    virtual void ShowAllPlayerCards();
    virtual void PlaySplitCardAnimation(int32_t seatNo, CardList selectedCards, CardList nonSelectedCards,
                                        std::function<void()> onCompletion, float duration);
    virtual bool IsAnchorCardsForRecycle() const { return false; }
    virtual float RecylePlayerHandCards(const PlayerPtr& player, std::vector<PokerCard*>& recycledCards);
    void OnPlayerSitDown(const platform::realtime::MemberPtr& sender, int32_t seatNo, int64_t bringInChips,
                         bool refillEachRound, bool refillOnZero) override;

    void Awake() override;

protected:
    void AddFlowSteps(std::unordered_map<std::string, std::function<void()>>& steps) override;

    // The shoe of this round has reached this client (the deck event of the deal); a client that is
    // not the master deals only from it, from the position it was published at.
    bool m_shoeForRound = false;
    std::string m_shoeRoundId;
    int32_t m_shoeStart = 0;
    // A deal this client entered before this round's shoe arrived; run when it comes.
    bool m_pendingDeal = false;
    // The round whose close-cards event this master already sent, per seat.
    std::vector<std::string> m_closeSentRound;
    // This client decided a round's results and has not credited them yet.
    bool m_resultsPending = false;
    // This client started a round ("New Game") after it last applied a round's results.
    bool m_newGameSinceResults = false;
    // The round whose bet (play) event this client applied, per seat (index seat number - 1): the
    // first event of a round counts, a repeat is ignored.
    std::vector<std::string> m_betRound;
    // Bets that came in before this client opened the round's bets (its graph runs a little behind
    // the bettor's): applied when it opens them, as every other client applies them.
    struct EarlyBet {
        int32_t seatNo;
        int64_t betAmount;
        int64_t unitAmount;
        int32_t betTarget;
        std::string round;
    };
    std::vector<EarlyBet> m_earlyBets;
    // Plays that came in before this client opened the round's play phase (it was still dealing).
    struct EarlyPlay {
        int32_t seatNo;
        CardList cards;
        CardList selectedCards;
        CardList nonSelectedCards;
        bool hasNonSelected;
        std::string round;
    };
    std::vector<EarlyPlay> m_earlyPlays;
    // Holds a seat's first early event of a round (a later one would be refused as a second bet or
    // play anyway), so one seat repeating itself cannot crowd out the others' events.
    template <class Early>
    static void HoldFirstOfSeat(std::vector<Early>& held, Early event) {
        for (Early& e : held)
            if (e.seatNo == event.seatNo) {
                if (e.round != event.round) e = std::move(event);
                return;
            }
        held.push_back(std::move(event));
    }
    std::vector<std::string> m_playRound;
    // The round whose hands this client already turned over.
    std::string m_shownRound;
    // The round this client shuffled the shoe for as the master.
    std::string m_shuffledRound;
};
