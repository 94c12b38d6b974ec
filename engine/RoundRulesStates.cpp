#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "engine/RoundRules.h"

namespace RoundRules {

namespace {

struct StateRank {
    std::string_view name;
    int32_t order;
};

constexpr std::array<StateRank, 14> kStateOrder{{
    {STATE_NEW_GAME, 100},
    {STATE_SHUFFLE_CARDS, 200},
    {STATE_DECIDE_DEALER, 300},
    {STATE_MOVE_DEALER_ICON, 400},
    {STATE_PLAYERS_BET, 500},
    {STATE_DISPATCH_CARDS, 600},
    {STATE_PLAYERS_SHOW_CARDS, 700},
    {STATE_WAITING_FOR_PLAYER_SHOW_CARDS, 800},
    {STATE_SHOW_ALL_PLAYER_CARDS, 900},
    {STATE_DECIDE_WINNERS, 1000},
    {STATE_SHOW_WINNERS, 1100},
    {STATE_RECYCLE_CARDS, 1200},
    {STATE_CHECK_PLAYERS_FOR_NEXT_GAME, 1300},
    {STATE_END_GAME, 1400},
}};

// Each stage redraws on top of the ones before it; an "end" stage stands for its "begin" too, except
// the last, whose results animation needs the deal drawn again.
constexpr std::array<int32_t, 1> kReplay0{0};
constexpr std::array<int32_t, 2> kReplay1{0, 1};
constexpr std::array<int32_t, 3> kReplay10{0, 1, 10};
constexpr std::array<int32_t, 3> kReplay11{0, 1, 11};
constexpr std::array<int32_t, 4> kReplay20{0, 1, 11, 20};
constexpr std::array<int32_t, 4> kReplay21{0, 1, 11, 21};
constexpr std::array<int32_t, 5> kReplay30{0, 1, 11, 21, 30};
constexpr std::array<int32_t, 5> kReplay31{0, 1, 11, 21, 31};
constexpr std::array<int32_t, 6> kReplay40{0, 1, 11, 21, 31, 40};
constexpr std::array<int32_t, 8> kReplay41{0, 1, 11, 20, 21, 31, 40, 41};

}  // namespace

std::span<const int32_t> SnapshotReplay(int32_t stage) {
    switch (static_cast<GAMETABLE_SNAPSHOT_STAGE>(stage)) {
        case GAMETABLE_SNAPSHOT_STAGE::TSS_NEW_GAME:
            return kReplay0;
        case GAMETABLE_SNAPSHOT_STAGE::TSS_DEALER_ICON:
            return kReplay1;
        case GAMETABLE_SNAPSHOT_STAGE::TSS_PLAYER_BET_BEGIN:
            return kReplay10;
        case GAMETABLE_SNAPSHOT_STAGE::TSS_PLAYER_BET_END:
            return kReplay11;
        case GAMETABLE_SNAPSHOT_STAGE::TSS_DISPATCH_CARDS_BEGIN:
            return kReplay20;
        case GAMETABLE_SNAPSHOT_STAGE::TSS_DISPATCH_CARDS_END:
            return kReplay21;
        case GAMETABLE_SNAPSHOT_STAGE::TSS_PLAY_CARDS_BEGIN:
            return kReplay30;
        case GAMETABLE_SNAPSHOT_STAGE::TSS_PLAY_CARDS_END:
            return kReplay31;
        case GAMETABLE_SNAPSHOT_STAGE::TSS_SHOW_WINLOSE_BEGIN:
            return kReplay40;
        case GAMETABLE_SNAPSHOT_STAGE::TSS_SHOW_WINLOSE_END:
            return kReplay41;
    }
    return {};
}

int32_t StateOrder(std::string_view stateName) {
    for (const StateRank& s : kStateOrder)
        if (s.name == stateName) return s.order;
    return 0;
}

GotoPlan PlanGoto(std::string_view fromState, std::string_view toState, bool isRecovery) {
    GotoPlan plan;
    // Only a new master standing in a round that has not been counted yet keeps its round number.
    plan.recoveryMode = isRecovery && toState == STATE_NEW_GAME;

    // A new master resumes the state its own graph is in: its copy of the round went that far, and
    // the saved name may lag behind it. A graph that already checks for the next round stays there.
    std::string_view target = toState;
    if (isRecovery)
        target = fromState;
    else if (fromState == STATE_CHECK_PLAYERS_FOR_NEXT_GAME)
        target = STATE_CHECK_PLAYERS_FOR_NEXT_GAME;

    if (fromState == target) {
        plan.kind = GotoPlan::Kind::Resume;
        plan.target = std::string(target);
        return plan;
    }
    if (fromState == STATE_SHUFFLE_CARDS && target == STATE_CHECK_PLAYERS_FOR_NEXT_GAME) {
        plan.kind = GotoPlan::Kind::CheckPlayersForNext;
        plan.target = std::string(target);
        return plan;
    }
    if (isRecovery || StateOrder(target) < StateOrder(fromState)) return plan;

    plan.kind = GotoPlan::Kind::Enter;
    if (target == STATE_MOVE_DEALER_ICON) target = STATE_DECIDE_DEALER;
    plan.target = std::string(target);
    // The waiting states are where a graph idles, never a round to join; nor is a missing name.
    plan.enterState =
        !(target.empty() || target == STATE_WAITING_FOR_PLAYERS || target == STATE_WAITING_FOR_STATE_SYNC);
    return plan;
}

}  // namespace RoundRules
