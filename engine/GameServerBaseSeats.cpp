/*
 * Carries a table through seating, entering and leaving, with the player lists and locks kept by
 * the player manager and the rounds logic kept by an optional helper. Sitting down runs in two
 * stages: the seat is locked first, then a chips callback checks it again and joins the player.
 * Entering goes through BeforeEnterGameRoom, EnterGameRoom and AfterEnterGameRoom, and leaving
 * pairs with it through BeforeLeaving, which has to run while the client is still in the room.
 * Exceptions inside the guarded steps are logged here, and the failing call falls back to doing
 * nothing or returning false.
 */
#include "engine/GameServerBase.h"

#include <fmt/format.h>

#include <exception>
#include <type_traits>

#include "engine/CountDownTimerUI.h"
#include "engine/RoundsHelper.h"
#include "foundation/core/GameUtils.h"
#include "foundation/core/Loom.h"
#include "foundation/core/ScriptLocalization.h"
#include "foundation/core/VORN_FormatHelper.h"
#include "foundation/shell/GameManager.h"
#include "platform/flow/FlowGraph.h"
#include "platform/realtime/Client.h"
#include "platform/realtime/Room.h"
#include "platform/tween/Tweens.h"
#include "rooms/PunEventHandler.h"
#include "rooms/VORN_Player.h"
#include "rooms/VORN_PlayerManager.h"
#include "rooms/VORN_RealtimeConnection.h"

namespace {

void ShowSeatTaken() {
    GameManager::ShowErrorMessage(ScriptLocalization::ERROR_OTHER_SIT_DOWN(), GameManager::kNoticeMoveTime,
                                  GameManager::kNoticeWaitTime);
}

}  // namespace

// ---- seat checks ----

bool GameServerBase::IsTableFull() const {
    try {
        const VORN_PlayerList* players = gamePlayers();
        if (!players) return false;
        // Full is judged two ways: by entries in the list, and by entries with a valid seat. With
        // a maximum of 6, a list of 6 entries counts as full even if one has no valid seat yet. A
        // missing list or an exception reports the table as not full.
        const int32_t max = MaxGamePlayerCount();
        int32_t seated = 0;
        for (const auto& p : *players)
            if (p && IsValidSeatNo(p->SeatNo)) ++seated;
        return static_cast<int32_t>(players->size()) == max || seated == max;
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "IsTableFull");
        return false;
    }
}

bool GameServerBase::IsSeatUsed(int32_t seatNo) const {
    try {
        // Seats are numbered from 1. A number outside 1 to SeatCount() reads as not used, so false
        // alone does not mean the seat can be taken; LocalPlayerSitDown checks IsValidSeatNo first
        // for that reason.
        if (seatNo <= 0 || seatNo > SeatCount()) return false;
        return GetPlayer(seatNo) != nullptr;
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "IsSeatUsed");
        return false;
    }
}

// ---- taking a seat ----

bool GameServerBase::LocalPlayerSitDown(int32_t seatNo) {
    // Returning true means only that the seat is locked and the chips request was started. Whether
    // the player joins is decided later, in the callback, so callers must not treat true as
    // seated.
    try {
        VORN_PlayerManager* pm = playerManager;
        GameManager* shell = GameManager::Instance();
        if (!pm || !shell) return false;
        if (!IsValidSeatNo(seatNo) || IsTableFull() || IsSeatUsed(seatNo)) {
            ShowSeatTaken();
            return false;
        }
        // The player manager sends the lock only when the seat is free here (no other client's lock on
        // it either) and keeps it as the pending seat; anything else it refuses with the message.
        LocalPlayerLockSeat(seatNo);
        // The lock call returns nothing, so the pending seat is read back to learn whether it was
        // granted. No chips are asked for without it.
        if (pm->PendingSeatNo() != seatNo) return false;
        // The callback may run after the table is gone, so it holds a weak reference and gives up
        // when that no longer resolves.
        platform::Weak<GameServerBase> self(this);
        shell->BringInChips([self, seatNo](int64_t amount, bool refillEachRound, bool refillOnZero) {
            GameServerBase* game = self.get();
            if (!game) return;
            try {
                // An amount of zero or less means no chips are brought in; seat 0 is no real seat,
                // so passing it asks for no lock. For a positive amount the seat is checked again,
                // since the table may have filled while the request was open.
                if (amount <= 0) {
                    game->LocalPlayerLockSeat(0);
                } else if (game->IsTableFull() || game->IsSeatUsed(seatNo)) {
                    ShowSeatTaken();
                } else {
                    game->JoinLocalPlayer(seatNo, amount, refillEachRound, refillOnZero);
                }
            } catch (const std::exception& e) {
                VORN_FormatHelper::LogException(e, "LocalPlayerSitDown");
            }
        });
        return true;
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "LocalPlayerSitDown");
        return false;
    }
}

// This body sets no pending seat, so LocalPlayerSitDown gets past its pending-seat check only
// where the lock is really implemented.
void GameServerBase::LocalPlayerLockSeat(int32_t) {}
void GameServerBase::JoinLocalPlayer(int32_t, int64_t, bool, bool) {}

// Without its own joining logic a table refuses the player.
bool GameServerBase::JoinPlayer(const PlayerPtr&) {
    return false;
}

// ---- showing the seats ----

void GameServerBase::DisplayPlayers(const std::string& debugTitle) {
    try {
        if (RoundsHelper* helper = GetRoundsHelper()) helper->OnDisplayPlayers(debugTitle);
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "DisplayPlayers");
    }
}

void GameServerBase::DisplayPlayers(const std::string&, const std::vector<platform::Table>* players) {
    // The received list is stored before the display call, so the seats are drawn from the new
    // data. On the master, or with a null list, the display still runs on what is already held.
    try {
        // The master's own lists are the authority; another client takes the master's.
        if (players && playerManager && !playerManager->IsMasterClient()) {
            platform::Array list;
            for (const platform::Table& t : *players) list.push_back(platform::Value(t));
            playerManager->ReceiveSyncGamePlayers(platform::Value(std::move(list)));
        }
        DisplayPlayers("OnDisplayPlayers");
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "OnDisplayPlayers");
    }
}

// ---- rounds tables ----

bool GameServerBase::AllowNextGame() {
    // Without a helper nothing restricts the table: the next game and watching are both allowed.
    RoundsHelper* helper = GetRoundsHelper();
    return helper ? helper->AllowNextGame() : true;
}
bool GameServerBase::AllowWatch() {
    RoundsHelper* helper = GetRoundsHelper();
    return helper ? helper->AllowWatch() : true;
}
void GameServerBase::EndGame() {
    if (RoundsHelper* helper = GetRoundsHelper()) helper->EndRoundsGame();
}
// The base has no helper, so callers must check for null, as the ones here do.
RoundsHelper* GameServerBase::GetRoundsHelper() {
    return nullptr;
}
std::vector<SitDownButton*>* GameServerBase::GetSitDownButtons() {
    return nullptr;
}

void GameServerBase::StartRoundsGame(const std::vector<PlayerPtr>& players) {
    try {
        // The given players replace the in-game list in the same order, with null entries dropped.
        // The argument must be a separate list from InGamePlayers, which is emptied before the
        // copying starts.
        if (!playerManager) return;
        playerManager->InGamePlayers.clear();
        for (const auto& p : players)
            if (p) playerManager->InGamePlayers.push_back(p);
        // The state is set last so that the start step finds the new list in place.
        if (fsm) fsm->SetState(RoundRules::STATE_START_GAME);
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "AddContestant");
    }
}

void GameServerBase::FinishOneRound() {
    try {
        if (RoundsHelper* helper = GetRoundsHelper()) helper->FinishOneRound();
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "FinishOneRound");
    }
}

// ---- entering ----

platform::Sprite GameServerBase::GetPlayerSprite(int32_t) {
    return {};
}

void GameServerBase::PrepareInitialNpc() {
    try {
        if (!playerManager || !IsMasterClient() || IsRoundsGame()) return;
        // A table without bots gets none at the start either.
        if (!CurrentGameTable || !CurrentGameTable->IsNpc) return;
        // The draw, the bots already seated and the free seats are the player manager's. A table
        // whose first bots took every seat would leave the user who opened it nowhere to sit.
        const PlayerPtr me = GetLocalPlayer();
        // The second argument is the number of seats to keep free: 0 when the local player already
        // sits, for example at seat 3, and 1 when there is no local player or its seat number is
        // 0.
        playerManager->JoinNpc(true, me && me->SeatNo > 0 ? 0 : 1);
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "PrepareInitialNpc");
    }
}

void GameServerBase::ResetTempFlags() {
    // LeftBehind compares this id with the current round, so one kept from an earlier room must
    // not survive into the next.
    LastBuiltGameRoundId.clear();
}

void GameServerBase::SetCurrentGameTable(const GameTableConfig& gameTable) {
    CurrentGameTable = gameTable;
}

void GameServerBase::BeforeEnterGameRoom() {
    try {
        ResetTempFlags();
        // ShowMonitorAlert does nothing while this flag is set, and otherwise only the alert's own
        // action clears it. A flag left over from the last room would silence the next
        // lost-connection alert.
        isMonitorAlert = false;
        IsFirstGame = true;
        if (RoundsHelper* helper = GetRoundsHelper()) helper->BeforeEnterGameRoom();
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "BeforeEnterGameRoom");
    }
}

void GameServerBase::EnterGameRoom() {
    try {
        Init();
        // With the remembered state empty, MonitorFsm sees a named active state as a change and
        // restarts its clocks, so time spent in an earlier room is not counted as overdue.
        localFsmState.clear();
        if (BetRangeText) {
            const char* separator = IsSideBetGame() ? "~" : " ~ ";
            // The indexes put the third argument in the middle: amounts that come out as 10 and
            // 500 give "10~500" on a side-bet table and "10 ~ 500" on others.
            BetRangeText->text = fmt::format("{0}{2}{1}", GameUtils::GetAmountWithUnit(GetMinBet()),
                                             GameUtils::GetAmountWithUnit(GetMaxBet()), separator);
        }
        if (RecycleTimer) RecycleTimer->TimeoutSeconds = static_cast<float>(GetTimeoutForRecycleCards());
        GameManager::HideErrorMessage();
        // The counterpart is PlayAll in BeforeLeaving, so a way out of the room that skips
        // BeforeLeaving would leave the tweens paused.
        platform::Tweens::PauseAll();
        if (playerManager) {
            // The lists start from the room: the master counts itself in, any other client reads what
            // the master published.
            playerManager->Reset();
            if (playerManager->IsMasterClient())
                playerManager->EnterLocalPlayer();
            else
                playerManager->SyncRoomProperties(false, false);
        }
        ClearSequences(true);
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "EnterGameRoom");
    }
}

void GameServerBase::AfterEnterGameRoom() {
    try {
        if (RoundsHelper* helper = GetRoundsHelper()) helper->OnEnterGameRoom();
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "AfterEnterGameRoom");
    }
}

bool GameServerBase::IsDuplicatePlayerInRoom() const {
    try {
        const platform::realtime::Client* client = RealtimeClient();
        if (!client || !client->InRoom()) return false;
        const auto room = client->CurrentRoom();
        if (!room) return false;
        int same = 0;
        for (const auto& m : room->Members())
            if (m && VORN_Player::IsLocalPlayer(m)) ++same;
        // One match is this client itself, so only a second one means the same user is in the room
        // twice. Outside a room, or on an exception, the answer is false.
        return same > 1;
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "IsDuplicatePlayerInRoom");
        return false;
    }
}

// ---- leaving ----

void GameServerBase::StandUp() {}

void GameServerBase::SwitchRoom() {
    // The shell gets true for a switch and false for the way back to the lobby. BeforeLeaving is
    // not called here; the caller runs it first, as LeaveGameRoom does.
    if (GameManager* shell = GameManager::Instance()) shell->LeaveGameRoom(true);
}

void GameServerBase::LeaveGameRoom() {
    // The work is queued, so this returns before anything has been decided. Table and shell are
    // looked up again in both callbacks because either may be gone by the time one runs.
    platform::Weak<GameServerBase> self(this);
    Loom::QueueOnMainThread([self] {
        GameServerBase* game = self.get();
        GameManager* shell = GameManager::Instance();
        if (!game || !shell) return;
        try {
            // A player in a game at a table that does not allow watching is passed as not in game,
            // so both conditions shape the choice offered.
            const bool isInGame = game->IsLocalPlayInGame(false, false) && game->AllowWatch();
            shell->GetStandUpOption(isInGame, [self](STAND_UP_OPTION option) {
                GameServerBase* g = self.get();
                GameManager* gm = GameManager::Instance();
                if (!g || !gm) return;
                // The outer try does not cover this callback if it runs later, so it catches for
                // itself.
                try {
                    switch (option) {
                        case STAND_UP_OPTION::STAND_UP:
                            g->StandUp();
                            break;
                        case STAND_UP_OPTION::SWITCH_ROOM:
                            // The clean-up comes before the switch because it reads the room's
                            // player count, which needs the client still in the room.
                            g->BeforeLeaving();
                            g->SwitchRoom();
                            break;
                        case STAND_UP_OPTION::BACK_TO_LOBBY:
                            g->BeforeLeaving();
                            gm->LeaveGameRoom(false);
                            break;
                        default:
                            break;
                    }
                } catch (const std::exception& e) {
                    VORN_FormatHelper::LogException(e, "LeaveGameRoom");
                }
            });
        } catch (const std::exception& e) {
            VORN_FormatHelper::LogException(e, "LeaveGameRoom");
        }
    });
}

void GameServerBase::BeforeLeaving() {
    try {
        const platform::realtime::Client* client = RealtimeClient();
        const auto room = client && client->InRoom() ? client->CurrentRoom() : nullptr;
        // The count includes the leaving player, so 1 means nobody else remains and the running
        // game is stopped. With 2 or more it goes on for the others, and without a room this step
        // is skipped.
        if (room && room->PlayerCount() <= 1 && IsGameRunning()) StopGame();
        ClearSequences(true);
        StopSound();
        platform::Tweens::PlayAll();
        if (RoundsHelper* helper = GetRoundsHelper()) helper->BeforeLeaving();
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "BeforeLeaving");
    }
}

void GameServerBase::StopSound() {}

void GameServerBase::StopGame() {
    try {
        // Only the helper has anything to stop here; without one this does nothing.
        if (RoundsHelper* helper = GetRoundsHelper()) helper->StopGame();
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "StopGame");
    }
}

// ---- room events ----

void GameServerBase::OnPlayerLockSeat(const platform::realtime::MemberPtr& sender, int32_t seatNo) {
    try {
        if (playerManager) playerManager->OnPlayerLockSeat(sender, seatNo);
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "OnPlayerLockSeat");
    }
}

void GameServerBase::OnPlayerSitDown(const platform::realtime::MemberPtr& sender, int32_t seatNo,
                                     int64_t bringInChips, bool refillEachRound, bool refillOnZero) {
    try {
        if (!playerManager) return;
        // Side-bet tables have their own seating path in the player manager, with the same
        // arguments.
        if (IsSideBetGame())
            playerManager->OnSideBetPlayerSitDown(sender, seatNo, bringInChips, refillEachRound,
                                                  refillOnZero);
        else
            playerManager->OnPlayerSitDown(sender, seatNo, bringInChips, refillEachRound, refillOnZero);
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "OnPlayerSitDown");
    }
}

void GameServerBase::OnPlayerStandUp(const platform::realtime::MemberPtr& sender, int32_t seatNo, int64_t) {
    try {
        // The amount that comes with the event is ignored; the player manager is given only the
        // sender, the seat and a label naming the caller.
        if (playerManager) playerManager->OnPlayerStandUp(sender, seatNo, "GameServer.OnPlayerStandUp");
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "OnPlayerStandUp");
    }
}
