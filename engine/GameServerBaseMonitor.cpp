#include <exception>
#include <string>

#include <fmt/format.h>

#include "engine/GameServerBase.h"
#include "engine/RoundRules.h"
#include "engine/RoundsHelper.h"
#include "foundation/core/ScriptLocalization.h"
#include "foundation/core/VORN_FormatHelper.h"
#include "foundation/shell/GameManager.h"
#include "platform/flow/FlowGraph.h"
#include "platform/realtime/Client.h"
#include "platform/runtime/Log.h"
#include "platform/runtime/Player.h"
#include "platform/runtime/SystemInfo.h"
#include "rooms/ConnectAndJoin.h"
#include "rooms/VORN_Player.h"
#include "rooms/VORN_PlayerList.h"
#include "rooms/VORN_PlayerManager.h"

namespace {
constexpr float kMessageMoveTime = 0.35f;
constexpr float kAlertShowTime = 10.0f;
constexpr float kWarningShowTime = 5.0f;
constexpr float kWaitingForPlayersCheck = 1.0f;
// A client this long behind a master that has left its state catches up, overdue or not: on a table
// whose master changes often the state clock may never run out.
constexpr float kLeftBehindGrace = 5.0f;

// The member the master role goes to: the first other one still connected.
platform::realtime::MemberPtr HandOverTarget(const platform::realtime::Client* client) {
    if (!client || !client->InRoom() || !client->IsConnected() || !client->IsMasterClient()) return nullptr;
    for (const platform::realtime::MemberPtr& m : client->OtherPlayers())
        if (m && !m->IsInactive() && !m->HasLeft() && !m->IsLocal()) return m;
    return nullptr;
}

// The shuffle and the deal resume through the round's catch-up (their steps must not run twice over
// the same shoe and hands). Hands that were never all played are settled as they stand (an unplayed
// hand with its best split, a round without hands rolled back). Every other state runs its step again.
void ResumeStuckState(GameServerBase& game, const std::string& state) {
    if (state == RoundRules::STATE_SHUFFLE_CARDS || state == RoundRules::STATE_DISPATCH_CARDS) {
        const VORN_GameDataManager* gd = game.GameDataManager();
        game.GotoState(state, gd ? gd->FsmState() : state, true);
    } else if (state == RoundRules::STATE_SHOW_ALL_PLAYER_CARDS && game.fsm) {
        game.fsm->SetState(RoundRules::STATE_DECIDE_WINNERS);
    } else if (game.fsm) {
        game.fsm->SetState(state);
    }
}
}  // namespace

void GameServerBase::MonitorFsm() {
    if (IsSkipMonitor) return;
    if (RoundsHelper* rounds = GetRoundsHelper(); rounds && rounds->IsMatching()) return;
    // Read in place: the frame copies the name only when the state changes.
    static const std::string kNoState;
    const std::string& active = fsm ? fsm->ActiveStateName() : kNoState;
    const bool isMaster = IsMasterClient();
    const bool waitingForPlayers = active == RoundRules::STATE_WAITING_FOR_PLAYERS;

    if (active != localFsmState) {
        localFsmState = active;
        localFsmStateRound = GameRoundId();
        stateDuration = 0;
        connectDuration = 0;
        m_behindFor = 0;
    } else {
        stateDuration += m_frameTime;
        connectDuration += m_frameTime;
        if (connectDuration >= CHECK_CONNECTION_PERIOD) {
            connectDuration -= CHECK_CONNECTION_PERIOD;
            if (!CheckConnectionOK()) return;
        }

        const double now = player().TimeExact();
        const bool holding = m_lastHandOverAt >= 0 && now - m_lastHandOverAt < m_handOverHold;
        RoundRules::MonitorInput in;
        in.state = localFsmState;
        in.stateDuration = stateDuration;
        in.isMaster = isMaster;
        in.gameletType = GetGameletType();
        in.timeoutForBet = static_cast<float>(GetTimeoutForBet());
        in.timeoutForPlayCard = static_cast<float>(GetTimeoutForPlayCard());
        in.maxTimeout = CurrentGameTable ? static_cast<float>(CurrentGameTable->MaxTimeout()) : 0;
        in.dispatchCardDuration = DispatchCardDuration;
        in.timeoutForRecycleCards = static_cast<float>(GetTimeoutForRecycleCards());
        // Handing over again soon after a hand-over would pass the role back and forth. Whether
        // anyone could take over counts only for a master whose state is overdue, so the members
        // are walked only then.
        in.alone = holding || (isMaster &&
                               in.stateDuration > RoundRules::MonitorStateTimeout(in) + MONITOR_BUFFER_TIME &&
                               !HandOverTarget(RealtimeClient()));

        // A client left behind in a round the master has moved on from (the round it entered the
        // state in is no longer the table's, or the master stands earlier in a round) would wait
        // there for ever. Without its connection it holds the room as it was when the stream
        // stopped: it catches up once it is back.
        const platform::realtime::Client* client = RealtimeClient();
        const bool behind = !isMaster && client && client->InRoom() &&
                            RoundRules::StateOrder(localFsmState) > 0 && LeftBehind();
        m_behindFor = behind ? m_behindFor + m_frameTime : 0;
        if (behind && (stateDuration > RoundRules::MonitorStateTimeout(in) + MONITOR_BUFFER_TIME ||
                       m_behindFor > kLeftBehindGrace)) {
            stateDuration = 0;
            m_behindFor = 0;
            CatchUpStaleRound();
            return;
        }
        const RoundRules::MonitorVerdict verdict = RoundRules::MonitorRule(in);
        using V = RoundRules::MonitorVerdict;
        if (verdict == V::CheckConnection) {
            CheckConnectionOK();
        } else if (verdict != V::None) {
            // The steps below may move the graph on: keep the overdue state's name.
            const std::string state = localFsmState;
            in.state = state;
            if (!CheckConnectionOK()) return;
            stateDuration = 0;
            ShowMonitorWarning();
            if (verdict == V::ResumeAndHandOver || verdict == V::RecoverAlone) ResumeStuckState(*this, state);
            if (verdict != V::RecoverAlone && GiveControlToOtherRoomPlayer()) {
                m_lastHandOverAt = now;
                m_handOverHold = 2 * (RoundRules::MonitorStateTimeout(in) + MONITOR_BUFFER_TIME);
            }
        }
    }

    if (isMaster && waitingForPlayers && stateDuration > kWaitingForPlayersCheck && CheckConnectionOK()) {
        stateDuration = 0;
        if (!playerManager) return;
        playerManager->CheckGamePlayerLeaving();
        int32_t staying = 0;
        for (const PlayerPtr& p : playerManager->InGamePlayers)
            if (p && !p->IsLeaving) ++staying;
        if (staying >= MinGamePlayerCount()) OnPlayersMatched();
    }
}

bool GameServerBase::LeftBehind() const {
    // Asked every frame on a client that is not the master: the round id is built once.
    const std::string round = GameRoundId();
    if (round != localFsmStateRound) return true;
    // Within a round a client may run ahead of the master's saved state (the master's word is late);
    // past the results while the master stands before them, it is a round behind.
    const int32_t results = RoundRules::StateOrder(RoundRules::STATE_DECIDE_WINNERS);
    const int32_t masterOrder = gameDataManager ? RoundRules::StateOrder(gameDataManager->FsmState()) : 0;
    const int32_t order = RoundRules::StateOrder(localFsmState);
    // Overdue behind the master's own state, it missed what moved the master on.
    if (masterOrder > order) return true;
    // Past the results of the round the master stands in, it is ahead: the master has them to come.
    return order >= results && masterOrder > 0 && masterOrder < results && LastBuiltGameRoundId != round;
}

bool GameServerBase::CheckConnectionOK() {
    const platform::realtime::Client* client = RealtimeClient();
    const bool connected = client && client->IsConnected();
    if (connected) return true;
    if (!isMonitorAlert) {
        const ConnectAndJoin* cj = ConnectAndJoin::Instance();
        player().Log().Log(
            fmt::format("MonitorFsm: connection lost, stateDuration={:.2f} state={} reachability={} "
                        "connected={} master={} "
                        "playerTTL={}",
                        stateDuration, localFsmState, static_cast<int>(player().System().Reachability()),
                        connected, client && client->IsMasterClient(), cj ? cj->playerTTL : -1));
        ShowMonitorAlert();
    }
    return false;
}

void GameServerBase::ShowMonitorAlert() {
    if (isMonitorAlert) return;
    isMonitorAlert = true;
    GameManager::ShowErrorMessage(ScriptLocalization::ERROR_CONNECTION_LOST(), kMessageMoveTime,
                                  kAlertShowTime, ScriptLocalization::To_Lobby(),
                                  VORN_SnackBar::MessageAction([this] {
                                      isMonitorAlert = false;
                                      try {
                                          if (GameManager* gm = GameManager::Instance())
                                              gm->LeaveGameRoom(false);
                                          BeforeLeaving();
                                      } catch (const std::exception& e) {
                                          VORN_FormatHelper::LogException(e, "ShowMonitorAlert");
                                      }
                                  }),
                                  false, true);
}

void GameServerBase::ShowMonitorWarning() {
    if (isMonitorWarning) return;
    isMonitorWarning = true;
    GameManager::ShowErrorMessage(
        ScriptLocalization::ERROR_CONNECTION_LOST(), kMessageMoveTime, kWarningShowTime, "OK",
        VORN_SnackBar::MessageAction([this] { isMonitorWarning = false; }), false, true);
}

bool GameServerBase::GiveControlToOtherRoomPlayer() {
    platform::realtime::Client* client = RealtimeClient();
    const platform::realtime::MemberPtr target = HandOverTarget(client);
    return target && client->SetMasterClient(target->ActorNumber());
}
