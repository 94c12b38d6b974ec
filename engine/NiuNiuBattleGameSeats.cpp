/*
 * Draws who sits at which seat, turns the local player's wishes to sit or leave into requests to
 * the room, and winds up an unfinished round when the game stops. EnterGameRoom blanks the seats,
 * lets DisplayPlayers fill them from the player list and then starts the state machine. Later
 * arrivals go through JoinPlayer or OnNewGamePlayer, which redraw one seat instead of the whole
 * table. StopGame picks its way out by the recorded round state and shares m_resultsPending with
 * the settling and crediting methods. Base-class calls sit outside the try blocks, so a logged
 * failure here does not skip them.
 */
#include "engine/NiuNiuBattleGame.h"

#include <exception>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/LocalBetUI.h"
#include "engine/LocalPlayerUI.h"
#include "engine/PlayerHand.h"
#include "engine/PlayerProfile.h"
#include "engine/SitDownButton.h"
#include "foundation/audio/VORN_SoundBase.h"
#include "foundation/core/VORN_FormatHelper.h"
#include "platform/flow/FlowGraph.h"
#include "platform/runtime/GameObject.h"
#include "rooms/PunEventHandler.h"
#include "rooms/VORN_GameDataManager.h"
#include "rooms/VORN_Player.h"
#include "rooms/VORN_PlayerManager.h"

namespace {

// The widget of a seat, or none: seat numbers come from the room, so each one is checked against the
// table and against the widgets the screen actually has before it indexes them.
template <class T>
T* SeatWidget(const NiuNiuBattleGame& game, const std::vector<T*>& widgets, int32_t seatNo) {
    if (!game.IsValidSeatNo(seatNo)) return nullptr;
    const size_t index = static_cast<size_t>(GameServerBase::GetSeatIndex(seatNo));
    // A screen may have fewer widgets than the table has seats, so a valid seat can still give
    // null and callers must test the result.
    return index < widgets.size() ? widgets[index] : nullptr;
}

void RedrawPlayerSeat(NiuNiuBattleGame& game, const VORN_Player& player) {
    try {
        if (!game.IsValidSeatNo(player.SeatNo)) return;
        if (PlayerProfile* profile = SeatWidget(game, game.profiles, player.SeatNo))
            profile->ShowPlayer("RedrawPlayerSeat", &player, true);
        if (SitDownButton* button = SeatWidget(game, game.SitDownButtons, player.SeatNo))
            button->SetStatus(SitDownStatus::HIDE);
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "RedrawPlayerSeat");
    }
}

// The round's states whose stakes are still only booked: they go back to the players.
bool IsBettingState(const std::string& state) {
    return state == RoundRules::STATE_PLAYERS_BET;
}

// The round's states with cards out: the round is settled at once.
bool IsDealtState(const std::string& state) {
    // The last four names are spelled out here instead of coming from RoundRules, so they must
    // match the recorded state text letter for letter. A state found neither here nor in
    // IsBettingState makes StopGame leave stakes and results alone.
    static const char* const kStates[] = {
        RoundRules::STATE_DISPATCH_CARDS,
        RoundRules::STATE_PLAYERS_SHOW_CARDS,
        RoundRules::STATE_WAITING_FOR_PLAYER_SHOW_CARDS,
        RoundRules::STATE_SHOW_ALL_PLAYER_CARDS,
        "Side Bet Round0",
        "Side Bet Round1",
        "Side Bet Round2",
        "End Side Bet",
    };
    for (const char* s : kStates)
        if (state == s) return true;
    return false;
}

}  // namespace

// The player must already be in the list under this seat: the method draws and may start the
// match, but seats nobody. It returns false when the seat is empty or held by another id.
bool NiuNiuBattleGame::JoinPlayer(const PlayerPtr& player) {
    if (!player) return false;
    try {
        // A player without a valid seat is accepted as joined; there is just nothing to draw.
        if (!IsValidSeatNo(player->SeatNo)) return true;
        PlayerPtr seated = GetPlayer(player->SeatNo);
        if (!seated || seated->Id != player->Id) return false;
        PlayerProfile* profile = SeatWidget(*this, profiles, player->SeatNo);
        if (profile) profile->ShowPlayer("JoinPlayer", player.get(), true);
        // Someone who arrives during a round is marked as waiting for the next one, and the head
        // count below is skipped.
        if (IsGameRunning()) {
            if (profile) profile->State(PROFILE_STATE::JOIN_NEXT_ROUND);
        } else if (const VORN_PlayerList* players = gamePlayers()) {
            int32_t n = 0;
            for (const auto& p : *players)
                if (p && !p->IsLeaving) ++n;
            const int32_t min = MinGamePlayerCount();
            // With six seats and a minimum of three, the third player who is not leaving triggers
            // the match. With a minimum of one, a lone player does not; only a full table does.
            if (n == SeatCount() || (min > 1 && n >= min)) OnPlayersMatched();
        }
        return true;
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "JoinPlayer: player.SeatNo=" + std::to_string(player->SeatNo));
        return false;
    }
}

void NiuNiuBattleGame::DisplayPlayers(const std::string& debugTitle) {
    try {
        const int32_t seats = SeatCount();
        const bool localSeated = IsLocalPlayInGame(false, false);
        std::vector<SitDownStatus> statuses;
        // Entries are pushed from seat 1 upward but read back through GetSeatIndex, so both must
        // keep the same order. Once the local player is seated, free seats still show a button but
        // refuse the sit-down.
        for (int32_t s = 1; s <= seats; ++s)
            statuses.push_back(IsSeatUsed(s) ? SitDownStatus::HIDE
                               : localSeated ? SitDownStatus::SHOW_DISALLOW_SITDOWN
                                             : SitDownStatus::SHOW_ALLOW_SITDOWN);
        if (const VORN_PlayerList* players = gamePlayers()) {
            for (const auto& p : *players) {
                if (!p || !IsValidSeatNo(p->SeatNo)) continue;
                if (PlayerProfile* profile = SeatWidget(*this, profiles, p->SeatNo))
                    profile->ShowPlayer("DisplayPlayers-" + debugTitle, p.get(), true);
                // A listed player hides the button even if IsSeatUsed reported the seat free. The
                // seat check above also keeps this index inside the vector.
                statuses[static_cast<size_t>(GetSeatIndex(p->SeatNo))] = SitDownStatus::HIDE;
            }
        }
        for (int32_t s = 1; s <= seats; ++s) {
            const SitDownStatus status = statuses[static_cast<size_t>(GetSeatIndex(s))];
            if (SitDownButton* button = SeatWidget(*this, SitDownButtons, s)) button->SetStatus(status);
            // A seat that is used but has no listed player is left as it was; only free seats lose
            // their profile and cards.
            if (status == SitDownStatus::HIDE) continue;
            if (PlayerProfile* profile = SeatWidget(*this, profiles, s))
                profile->ShowPlayer("DisplayPlayers-" + debugTitle, nullptr, false);
            if (PlayerHand* hand = SeatWidget(*this, PlayerHands, s)) hand->HideCards();
        }
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "DisplayPlayers");
    }
    GameServerBase::DisplayPlayers(debugTitle);
}

void NiuNiuBattleGame::OnNewGamePlayer(const PlayerPtr& player) {
    GameServerBase::OnNewGamePlayer(player);
    if (player) RedrawPlayerSeat(*this, *player);
}

void NiuNiuBattleGame::LocalPlayerLockSeat(int32_t seatNo) {
    try {
        if (playerManager) playerManager->RequestLockSeat(seatNo);
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "LocalPlayerLockSeat");
    }
}

// Only asks the player manager for the seat; nothing is drawn or seated here.
void NiuNiuBattleGame::JoinLocalPlayer(int32_t seatNo, int64_t bringInChips, bool refillEachRound,
                                       bool refillOnZero) {
    try {
        if (playerManager) playerManager->RequestSitDown(seatNo, bringInChips, refillEachRound, refillOnZero);
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "JoinLocalPlayer");
    }
}

void NiuNiuBattleGame::EnterGameRoom() {
    GameServerBase::EnterGameRoom();
    try {
        if (gameDataManager) gameDataManager->Init();
        InitUI("EnterGameRoom", true);
        for (PlayerProfile* profile : profiles)
            if (profile) profile->ShowPlayer("EnterGameRoom", nullptr, false);
        platform::GameObject* home = DealerIconHolders.empty() ? nullptr : DealerIconHolders.front();
        if (DealerIcon && home) DealerIcon->transform().SetPosition(home->transform().position());
        // Only the master does this, and before DisplayPlayers, so that any seat filled at once is
        // included in that draw.
        if (IsMasterClient()) PrepareInitialNpc();
        DisplayPlayers("EnterGameRoom");
        // The start state catches a joiner up with the room, so it runs only once the lists are read.
        if (fsm) fsm->Start();
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "EnterGameRoom");
    }
}

// Sends the seat and the amount to bring out, and changes no local seat state itself. Without a
// local player nothing is sent.
void NiuNiuBattleGame::StandUp() {
    try {
        if (!playerManager || !EventHandler()) return;
        if (PlayerPtr me = GetLocalPlayer())
            EventHandler()->SendRoomCommand_StandUp(me->SeatNo, me->BringOutAmount());
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "StandUp");
    }
}

void NiuNiuBattleGame::StopSound() {
    try {
        if (VORN_SoundBase* sounds = VORN_SoundBase::Instance()) sounds->StopSound();
        if (localBetUI) localBetUI->StopSound();
        if (localPlayerUI) localPlayerUI->StopSound();
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "StopSound");
    }
}

void NiuNiuBattleGame::StopGame() {
    try {
        const std::string state = gameDataManager ? gameDataManager->FsmState() : std::string();
        // No cards are out yet, so each playing player's bet is rolled back and no result is
        // worked out.
        if (IsBettingState(state)) {
            if (const VORN_PlayerList* players = gamePlayers())
                for (const auto& p : *players)
                    if (p && p->IsPlaying) p->RollbackBet();
        } else if (IsDealtState(state)) {
            // Nobody is left to watch: settled, credited and logged without the show.
            m_resultsPending = BuildDataForDecideWinners();
            // The flag has to be set first, because BuildDataForShowWinners normally returns early
            // without pending results; it clears the flag itself, so the same results are not
            // credited twice. Passing false leaves out animation and sound, while crediting and
            // logging still run.
            if (m_resultsPending) BuildDataForShowWinners(false, 0);
        }
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "StopGame");
    }
    GameServerBase::StopGame();
}

void NiuNiuBattleGame::OnPlayerSitDown(const platform::realtime::MemberPtr& sender, int32_t seatNo,
                                       int64_t bringInChips, bool refillEachRound, bool refillOnZero) {
    GameServerBase::OnPlayerSitDown(sender, seatNo, bringInChips, refillEachRound, refillOnZero);
}
