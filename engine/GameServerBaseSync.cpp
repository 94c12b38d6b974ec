#include "engine/GameServerBase.h"

#include <exception>
#include <string>
#include <utility>

#include "engine/RoundRules.h"
#include "foundation/core/VORN_FormatHelper.h"
#include "platform/flow/FlowGraph.h"
#include "platform/runtime/Log.h"
#include "platform/runtime/Player.h"
#include "rooms/PunEventHandler.h"
#include "rooms/VORN_GameDataManager.h"
#include "rooms/VORN_PlayerManager.h"

void GameServerBase::SaveFsmState() {
    try {
        if (!gameDataManager || !fsm || !IsMasterClient()) return;
        gameDataManager->SetFsmState(fsm->ActiveStateName());
        SyncGameData("SaveFsmState", SyncDataRange::FSM_STATE);
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "SaveFsmState");
    }
}

int32_t GameServerBase::GetStateOrder(const std::string&) {
    return 0;
}
void GameServerBase::GotoState(const std::string&, const std::string&, bool) {}
bool GameServerBase::CheckPlayerStatus() {
    return true;
}

void GameServerBase::SyncMasterClient() {
    try {
        // A joiner catches up once per table visit, and only with a round that is running in the room
        // (its own copy was just cleared on entering: read the room's first).
        if (IsMasterClient() || !IsFirstGame) return;
        if (gameDataManager) gameDataManager->SyncRoomProperties(true);
        if (!isPlayingGame()) return;
        SyncState(false, false);
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "SyncMasterClient");
    }
}

void GameServerBase::SyncState(bool, bool) {
    CatchUp("SyncState: DealerSeatNo=" + std::to_string(DealerSeatNo()), false);
}

void GameServerBase::CatchUpStaleRound() {
    CatchUp("CatchUpStaleRound", true);
}

void GameServerBase::CatchUp(const std::string& title, bool leftBehind) {
    if (IsMasterClient()) return;
    ResetMonitorDuration();
    try {
        // The seats stand still while a client shows a round's results; one that catches up with the
        // master leaves those behind and takes the seats as the master has them now.
        if (playerManager) playerManager->IsPauseUpdate = false;
        if (playerManager) playerManager->SyncRoomProperties(true, true);
        if (gameDataManager) gameDataManager->SyncRoomProperties(true);
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, title);
        return;
    }
    IsSyncRound(true);
    const std::string saved = gameDataManager ? gameDataManager->FsmState() : std::string();
    if (!leftBehind) {
        GotoState(ActiveStateName(), saved, false);
        return;
    }
    player().Log().LogWarning("MonitorFsm: left behind in '" + ActiveStateName() + "', catching up with '" +
                              saved + "'");
    // From the joiner's waiting state: the stale state's order must not hold the graph back.
    GotoState(RoundRules::STATE_WAITING_FOR_STATE_SYNC, saved, false);
}

void GameServerBase::ShowTableCurrentStatus(int32_t) {}

std::string GameServerBase::ActiveStateName() const {
    return fsm ? fsm->ActiveStateName() : std::string();
}

void GameServerBase::SendLocalEvent(const std::string& eventName) {
    if (fsm) fsm->SendEvent(eventName);
}

void GameServerBase::RelayEvent(const std::string& eventName, bool masterClientOnly) {
    try {
        if (punEventHandler)
            punEventHandler->SendGameCommand_RelayStateMachineEvent(eventName, masterClientOnly);
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "RelayEvent");
    }
}

void GameServerBase::OnGameFlagsChanged() {}
void GameServerBase::OnGamePlayersChanged() {
    DisplayPlayers("OnGamePlayersChanged");
}
void GameServerBase::OnNewGamePlayer(const PlayerPtr&) {
    DisplayPlayers("OnNewGamePlayer");
}
void GameServerBase::OnSideBetGameFlagsChanged() {}

void GameServerBase::OnMasterClientSwitched(const platform::realtime::MemberPtr&) {
    ResetMonitorDuration();
    try {
        if (playerManager) playerManager->SyncRoomProperties(false, false);
        if (gameDataManager) gameDataManager->SyncRoomProperties(false);
        if (!IsMasterClient()) return;
        const std::string saved = gameDataManager ? gameDataManager->FsmState() : std::string();
        GotoState(ActiveStateName(), saved, true);
        // The saved state is the old master's last word; the others measure against this graph now.
        if (RoundRules::StateOrder(ActiveStateName()) > 0) SaveFsmState();
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "SyncRoomProperties");
    }
}

void GameServerBase::AddGuardedStep(std::unordered_map<std::string, std::function<void()>>& steps,
                                    const char* name, std::function<void()> op) {
    steps[name] = [title = std::string(name), op = std::move(op)] {
        try {
            op();
        } catch (const std::exception& e) {
            VORN_FormatHelper::LogException(e, title);
        } catch (...) {
            VORN_FormatHelper::LogException(title);
        }
    };
}

void GameServerBase::AddFlowSteps(std::unordered_map<std::string, std::function<void()>>& steps) {
    const auto add = [&steps](const char* name, std::function<void()> op) {
        AddGuardedStep(steps, name, std::move(op));
    };
    const auto none = [] {};
    add("SaveFsmState", [this] { SaveFsmState(); });
    add("SyncMasterClient", [this] { SyncMasterClient(); });
    add("NewGame", [this] { NewGame(); });
    add("ShuffleCards", [this] { ShuffleCards(); });
    add("PlayerBet", [this] { PlayerBet(); });
    add("CheckPlayersForNextGame", [this] { CheckPlayersForNextGame(); });
    add("EndGame", [this] { EndGame(); });
    // The steps of a dealt game; the base game has no cards, so they do nothing here.
    for (const char* name : {"StartGame", "DecideDealer", "DispatchCards", "ShowCards", "ShowAllPlayerCards",
                             "DecideWinners", "ShowWinners", "RecycleCards", "RedrawSyncData"})
        add(name, none);
    // Offered for graphs that mark where a joiner may sync; nothing to do.
    for (const char* name : {"SyncShuffleCards", "SyncDecideDealer", "SyncPlayerBet", "SyncPlayersShowCards",
                             "SyncDecideWinners", "SyncShowWinners", "SyncRecycleCards"})
        add(name, none);
}
