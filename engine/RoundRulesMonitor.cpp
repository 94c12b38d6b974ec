#include <string_view>

#include "engine/RoundRules.h"

namespace RoundRules {

namespace {
bool IsOneOf(std::string_view state, std::initializer_list<std::string_view> names) {
    for (std::string_view n : names)
        if (state == n) return true;
    return false;
}

// The game kinds whose stuck bets (bets) or stuck plays (!bets) move the master role.
bool WatchesKind(GameletType kind, bool bets) {
    const int32_t k = static_cast<int32_t>(kind);
    return k >= 1 && k <= (bets ? 5 : 3);
}

// States a master stuck in can recover by running their step again.
bool IsRerunState(std::string_view state) {
    return IsOneOf(
        state, {STATE_START_GAME, STATE_SHUFFLE_CARDS, STATE_DISPATCH_CARDS, STATE_DECIDE_DEALER,
                STATE_SHOW_ALL_PLAYER_CARDS, STATE_DECIDE_WINNERS, STATE_SHOW_WINNERS, STATE_RECYCLE_CARDS});
}
}  // namespace

float MonitorStateTimeout(const MonitorInput& in) {
    const std::string_view s = in.state;
    if (s == STATE_PLAYERS_BET) return in.timeoutForBet;
    if (s == STATE_WAITING_FOR_PLAYER_SHOW_CARDS) return in.timeoutForPlayCard;
    if (IsOneOf(s, {STATE_CHECK_PLAYERS_FOR_NEXT_GAME, STATE_NEW_GAME, STATE_SHUFFLE_CARDS})) return 0;
    if (s == STATE_DISPATCH_CARDS) return in.dispatchCardDuration;
    if (IsOneOf(s, {STATE_SHOW_WINNERS, STATE_RECYCLE_CARDS})) return in.timeoutForRecycleCards;
    return in.maxTimeout;
}

MonitorVerdict MonitorRule(const MonitorInput& in) {
    const std::string_view s = in.state;
    if (s.empty()) return MonitorVerdict::None;
    const bool over = in.stateDuration > MonitorStateTimeout(in) + MONITOR_BUFFER_TIME;
    if (!over) return MonitorVerdict::None;
    // A master with no one to take over runs the state again itself.
    const auto handOver = [&](MonitorVerdict v) {
        return in.isMaster && in.alone ? MonitorVerdict::RecoverAlone : v;
    };

    if (s == STATE_PLAYERS_BET)  // every client warns; only the master can hand over
        return WatchesKind(in.gameletType, true) ? handOver(MonitorVerdict::WarnAndHandOver)
                                                 : MonitorVerdict::None;
    if (!in.isMaster) return MonitorVerdict::None;
    if (s == STATE_WAITING_FOR_PLAYER_SHOW_CARDS)
        return WatchesKind(in.gameletType, false) ? handOver(MonitorVerdict::WarnAndHandOver)
                                                  : MonitorVerdict::None;
    if (IsOneOf(s, {STATE_CHECK_PLAYERS_FOR_NEXT_GAME, STATE_NEW_GAME}))
        return handOver(MonitorVerdict::WarnAndHandOver);
    if (IsRerunState(s)) return handOver(MonitorVerdict::ResumeAndHandOver);
    return MonitorVerdict::CheckConnection;
}

}  // namespace RoundRules
