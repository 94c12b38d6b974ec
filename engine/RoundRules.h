#pragma once
// The rules of a table round as plain values: the snapshot stages a late joiner replays, the order of
// the round's states and the catch-up decision, the seat ring (dealer, deal order), the checks a bet
// and a play must pass, settlement, the watchdog's verdicts and the shoe as explicit chance values.
// The table game (GameServerBase, NiuNiuBattleGame) and the widgets drive and show these; nothing
// here touches a scene, a room or a clock, so seeded playouts can run them by the million.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cards/Card.h"
#include "cards/NiuNiuScore.h"
#include "engine/WIN_LOSE_LEVEL.h"
#include "foundation/shell/GameletType.h"

// How far a round's presentation has gone; what a late joiner replays.
enum class GAMETABLE_SNAPSHOT_STAGE : int32_t {
    TSS_NEW_GAME = 0,
    TSS_DEALER_ICON = 1,
    TSS_PLAYER_BET_BEGIN = 10,
    TSS_PLAYER_BET_END = 11,
    TSS_DISPATCH_CARDS_BEGIN = 20,
    TSS_DISPATCH_CARDS_END = 21,
    TSS_PLAY_CARDS_BEGIN = 30,
    TSS_PLAY_CARDS_END = 31,
    TSS_SHOW_WINLOSE_BEGIN = 40,
    TSS_SHOW_WINLOSE_END = 41,
};

// The inner stage of the play phase of the games that play in turns.
enum class PLAYING_STAGE : int32_t {
    NONE = 0,
    PLAYING_STAGE_SHUFFLE_CARDS = 10,
    PLAYING_STAGE_SHOW_CARDS = 200,
    PLAYING_STAGE_SHOW_CARDS_INSURANCE_BEGIN = 210,
    PLAYING_STAGE_SHOW_CARDS_INSURANCE_END = 219,
    PLAYING_STAGE_SHOW_CARDS_BEGIN = 300,
    PLAYING_STAGE_SHOW_CARDS_DEALER_BJ = 310,
    PLAYING_STAGE_SHOW_CARDS_DEALER_NOT_BJ = 320,
    PLAYING_STAGE_SHOW_CARDS_PLAYING = 330,
    PLAYING_STAGE_SHOW_CARDS_END = 399,
};

// The four phases whose flags keep the snapshot stage.
enum class TablePhase : int32_t { Betting, DispatchingCards, PlayingCard, PlayingResult };

namespace RoundRules {

// ---- state names of the table round graph ----
inline constexpr const char* STATE_WAITING_FOR_PLAYERS = "Waiting for Players";
inline constexpr const char* STATE_WAITING_FOR_STATE_SYNC = "Waiting for State Sync";
inline constexpr const char* STATE_START_GAME = "Start Game";
inline constexpr const char* STATE_NEW_GAME = "New Game";
inline constexpr const char* STATE_SHUFFLE_CARDS = "Shuffle Cards";
inline constexpr const char* STATE_DECIDE_DEALER = "Decide Dealer";
inline constexpr const char* STATE_MOVE_DEALER_ICON = "Move Dealer Icon";
inline constexpr const char* STATE_PLAYERS_BET = "Players Bet";
inline constexpr const char* STATE_DISPATCH_CARDS = "Dispatch Cards";
inline constexpr const char* STATE_PLAYERS_SHOW_CARDS = "Players Show Cards";
inline constexpr const char* STATE_WAITING_FOR_PLAYER_SHOW_CARDS = "Waiting for Player Show Cards";
inline constexpr const char* STATE_SHOW_ALL_PLAYER_CARDS = "Show All Player Cards";
inline constexpr const char* STATE_DECIDE_WINNERS = "Decide Winners";
inline constexpr const char* STATE_SHOW_WINNERS = "Show Winners";
inline constexpr const char* STATE_RECYCLE_CARDS = "Recycle Cards";
inline constexpr const char* STATE_CHECK_PLAYERS_FOR_NEXT_GAME = "Check Players for Next Game";
inline constexpr const char* STATE_END_GAME = "End Game";

// ---- events of the table round graph ----
inline constexpr const char* EV_MATCHED_TWO_PLAYERS = "MATCHED_TWO_PLAYERS";
inline constexpr const char* EV_CMD_NEW_GAME = "CMD_NEW_GAME";
inline constexpr const char* EV_CMD_NEW_GAME_OK = "CMD_NEW_GAME_OK";
inline constexpr const char* EV_CMD_SHUFFLE_CARDS_OK = "CMD_SHUFFLE_CARDS_OK";
inline constexpr const char* EV_CMD_DECIDE_DEALER_OK = "CMD_DECIDE_DEALER_OK";
inline constexpr const char* EV_CMD_PLAYER_BET_OK = "CMD_PLAYER_BET_OK";
inline constexpr const char* EV_DISPATCH_CARDS_OK = "DISPATCH_CARDS_OK";
inline constexpr const char* EV_PLAYER_SPLIT_CARDS_OK = "PLAYER_SPLIT_CARDS_OK";
inline constexpr const char* EV_PLAYER_PLAY_CARDS_OK = "PLAYER_PLAY_CARDS_OK";
inline constexpr const char* EV_SHOW_CARDS_OK = "SHOW_CARDS_OK";
inline constexpr const char* EV_CMD_DECIDE_WINNERS_OK = "CMD_DECIDE_WINNERS_OK";
inline constexpr const char* EV_CMD_SHOW_WINNERS_OK = "CMD_SHOW_WINNERS_OK";
inline constexpr const char* EV_SHOW_WINNERS_OK = "SHOW_WINNERS_OK";
inline constexpr const char* EV_CMD_RECYCLE_CARDS_OK = "CMD_RECYCLE_CARDS_OK";
inline constexpr const char* EV_RECYCLE_CARDS_OK = "RECYCLE_CARDS_OK";
inline constexpr const char* EV_NO_PLAYER = "NO_PLAYER";
inline constexpr const char* EV_ONE_PLAYER = "ONE_PLAYER";
// Below the table's minimum but more than one player: the round waits for players.
inline constexpr const char* EV_FEW_PLAYERS = "FEW_PLAYERS";

// ---- snapshot stages ----
// The stage after a phase flag is set (on) or cleared: on gives the phase's begin value; off gives its
// end value only while the stage is still the begin value.
int32_t PhaseStage(int32_t currentStage, TablePhase phase, bool on);
// The stages a client replays, in order, to draw a round standing at `stage`; empty for an unknown
// stage.
std::span<const int32_t> SnapshotReplay(int32_t stage);

// ---- states ----
// The order of a state of the round (0 for an unknown name).
int32_t StateOrder(std::string_view stateName);

// What a client does to reach the round's state (the catch-up of a joiner, or a new master's
// recovery).
struct GotoPlan {
    enum class Kind : int32_t {
        None,                 // nothing more
        Resume,               // run the resume step of `target` (the graph already stands there)
        CheckPlayersForNext,  // go to "Check Players for Next Game"
        Enter,                // replay the snapshot and enter `target` (unless !enterState)
    };
    Kind kind = Kind::None;
    std::string target;
    // Enter only: false when the target is one a graph never enters directly (the waiting states),
    // so only the snapshot is replayed.
    bool enterState = true;
    // Set a new master's recovery mark (the round in "New Game" is not counted again).
    bool recoveryMode = false;
};
// fromState: the graph's active state; toState: the round's saved state; isRecovery: a new master.
GotoPlan PlanGoto(std::string_view fromState, std::string_view toState, bool isRecovery);

// ---- seats (numbered 1 to seatCount; 0 is none) ----
int32_t NextSeatNo(int32_t seatNo, int32_t seatCount);
bool IsValidSeatNo(int32_t seatNo, int32_t seatCount);
// The dealer of the next round: the first seat after prevDealer (wrapping) whose entry in `playing`
// (index seatNo - 1) is set; prevDealer when none is.
int32_t DecideDealer(int32_t prevDealer, std::span<const bool> playing);
// Seats in deal order: starting after the dealer and ending with him, playing seats only.
std::vector<int32_t> DealOrder(int32_t dealerSeatNo, std::span<const bool> playing);

// ---- bets ----
struct BetLimits {
    int64_t minBet = 0;
    int64_t maxBet = 0;
};
// The stake of a bet of betAmount x unitAmount, or none when it may not be placed: a non-positive
// amount or unit, a product that overflows, or a stake outside the table's limits (a stake below the
// minimum is allowed only when it is all the chips the player has, which the caller passes).
std::optional<int64_t> BetStake(int64_t betAmount, int64_t unitAmount, BetLimits limits, int64_t chips);
// The cap on a stake a seat may place when the banker's worst loss ratio must be covered by the
// seat's chips (the NiuNiu table loses at most 5 times the stake).
int64_t CoveredStakeCap(int64_t chips, float worstLossRatio);

// ---- plays ----
// True when selected (2 cards) and others (3 cards) split exactly the five cards of `hand`.
bool IsValidSplit(const CardList& hand, const CardList& selected, const CardList& others);
// The best split of a five-card hand: two-card group, three-card group.
struct BestSplit {
    CardList twoCards;
    CardList threeCards;
};
BestSplit NiuNiuBestSplit(const CardList& hand);

// ---- settlement ----
// The amount a ratio pays on a stake: the single-precision product rounded to the nearest integer,
// halves to even (the stake is converted to float first).
int64_t PayoutAmount(float ratio, int64_t stake);

struct SeatHand {
    int32_t seatNo = 0;
    int64_t stake = 0;  // 0 for the dealer
    CardList threeCards;
    CardList twoCards;
};
struct SeatResult {
    int32_t seatNo = 0;
    int64_t netWinAmount = 0;
    int64_t realBetAmount = 0;
    float ratio = 0;
    int32_t playerSign = 0;  // +1 won, -1 lost, 0 tie or dealer
};
struct Settlement {
    bool ok = false;                // false: nobody is credited (no dealer hand, an overflow)
    std::vector<SeatResult> seats;  // in the order given, the dealer included
    int64_t dealerNet = 0;
};
// Every seat other than the dealer against the dealer's hand. The dealer's net is the negative sum of
// the others' results. Stacks are not looked at here (CapLosses keeps them at zero or above).
Settlement SettleNiuNiu(int32_t dealerSeatNo, std::span<const SeatHand> hands);
// Keeps every stack at zero or above: a loser pays at most his stake plus his remaining chips, and
// when the dealer cannot cover what he owes, the winners are paid in proportion to what he holds (his
// chips plus what he wins). chipsAfterBets is indexed like settlement.seats.
void CapLosses(Settlement& settlement, int32_t dealerSeatNo, std::span<const int64_t> chipsAfterBets);

WIN_LOSE_LEVEL WinLoseLevel(NiuNiuPattern pattern);

// ---- the watchdog ----
struct MonitorInput {
    std::string_view state;
    float stateDuration = 0;
    bool isMaster = false;
    GameletType gameletType = GameletType::NONE;
    float timeoutForBet = 0;
    float timeoutForPlayCard = 0;
    float maxTimeout = 0;
    float dispatchCardDuration = 0;
    float timeoutForRecycleCards = 0;
    // The table has no other client to hand the master role to.
    bool alone = false;
};
enum class MonitorVerdict : int32_t {
    None,
    WarnAndHandOver,    // warn, give the master role to another client
    ResumeAndHandOver,  // warn, resume the current state, then hand over
    RecoverAlone,       // a lone master: resume/redo the state itself (no one to hand over to)
    CheckConnection,    // only check the connection (alerts when lost)
};
MonitorVerdict MonitorRule(const MonitorInput& in);
// How long the state may last before the watchdog's grace starts (0 for an unwatched state).
float MonitorStateTimeout(const MonitorInput& in);
inline constexpr float MONITOR_BUFFER_TIME = 2.0f;
inline constexpr float CHECK_CONNECTION_PERIOD = 5.0f;
inline constexpr float CLOSE_CARDS_BUFFER_TIME = 1.0f;

// ---- the shoe ----
// A shuffled 52-card deck (no joker) from explicit chance values: draw i picks among the cards not
// yet placed with `draws[i] mod remaining`; missing draws count as 0.
CardList ShuffledDeck(std::span<const uint32_t> draws);

}  // namespace RoundRules
