#include <algorithm>
#include <exception>
#include <string>
#include <vector>

#include "account/VORN_GameLogManager.h"
#include "account/VORN_User.h"
#include "cards/NiuNiuScore.h"
#include "engine/CountDownTimerUI.h"
#include "engine/NiuNiuBattleGame.h"
#include "engine/PlayerHand.h"
#include "engine/PlayerProfile.h"
#include "engine/RoundRules.h"
#include "foundation/audio/VORN_SoundBase.h"
#include "foundation/core/VORN_FormatHelper.h"
#include "platform/core/DateTime.h"
#include "platform/runtime/Log.h"
#include "platform/runtime/Player.h"
#include "platform/tween/Tweens.h"
#include "rooms/PunEventHandler.h"
#include "rooms/VORN_GameChipManager.h"
#include "rooms/VORN_Player.h"
#include "rooms/VORN_PlayerList.h"
#include "rooms/VORN_PlayerManager.h"

namespace {

// A split is usable only when it holds the two groups of a five-card hand.
bool HasSplit(const CardList& two, const CardList& three) {
    return two.size() == 2 && three.size() == 3;
}

// The two groups a seat shows: its hand widget's split, else the player's own, else the best one.
RoundRules::SeatHand HandOf(const VORN_Player& player, const PlayerHand* hand) {
    RoundRules::SeatHand h;
    h.seatNo = player.SeatNo;
    if (hand && HasSplit(hand->SelectedCards(), hand->NonSelectedCards())) {
        h.twoCards = hand->SelectedCards();
        h.threeCards = hand->NonSelectedCards();
    } else if (HasSplit(player.SelectedCards, player.NonSelectedCards)) {
        h.twoCards = player.SelectedCards;
        h.threeCards = player.NonSelectedCards;
    } else {
        RoundRules::BestSplit best = RoundRules::NiuNiuBestSplit(player.HandCards());
        h.twoCards = std::move(best.twoCards);
        h.threeCards = std::move(best.threeCards);
    }
    return h;
}

// A client that credits a round it already credited before it lost the table (the results in its
// stacks were read back from the room) must not log the round a second time.
bool HasRoundLog(const VORN_GameLogManager& logs, const std::string& gameId, int32_t gameRound,
                 const std::string& playerId) {
    return std::any_of(logs.Logs.begin(), logs.Logs.end(), [&](const auto& l) {
        return l && l->GameRound == gameRound && l->PlayerId == playerId && l->GameId == gameId;
    });
}

platform::Sequence NewSequence(GameServerBase& game) {
    platform::Sequence s = game.CreateSequence();
    if (!s) {
        s = platform::Tweens::NewSequence();
        game.AddSequence(s);
    }
    return s;
}

}  // namespace

// ---- deciding the winners ----

void NiuNiuBattleGame::DecideWinners() {
    // Every seat's record holds this round's results already: credited here, or by the master whose
    // records this client holds (a new master, or a client that went back with the master's graph or
    // came back to the table). Deciding from those stacks would settle the round a second time,
    // capped to the new stacks: the records' results are shown and logged instead.
    if (StacksHoldResults()) {
        m_resultsPending = !ResultsApplied();
        RelayEvent(RoundRules::EV_CMD_DECIDE_WINNERS_OK, false);
        return;
    }
    bool settled = false;
    try {
        settled = BuildDataForDecideWinners();
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "DecideWinners");
    }
    m_resultsPending = settled;
    if (!settled) {
        // A round that cannot be settled is undone whole: every stake goes back, nobody is
        // credited and nothing is logged; the round still moves on so the table does not stick.
        try {
            isWinnerDecided(false);
            if (playerManager) {
                for (const PlayerPtr& p : playerManager->InGamePlayers) {
                    if (!p || !p->IsPlaying) continue;
                    p->RollbackBet();
                    p->NetWinAmount = 0;
                    p->RealBetAmount = 0;
                    if (PlayerHand* hand = GetPlayerHandUI(p->SeatNo, 0)) hand->GetBetChip().payouts.clear();
                }
            }
            SyncPlayers();
        } catch (const std::exception& e) {
            VORN_FormatHelper::LogException(e, "DecideWinners");
        }
    }
    RelayEvent(RoundRules::EV_CMD_DECIDE_WINNERS_OK, false);
}

bool NiuNiuBattleGame::StacksHoldResults() const {
    if (!playerManager) return false;
    const std::string round = GameRoundId();
    bool any = false;
    for (const PlayerPtr& p : playerManager->InGamePlayers) {
        if (!p || !p->IsPlaying) continue;
        if (p->CreditedRoundId != round) return false;
        any = true;
    }
    return any;
}

bool NiuNiuBattleGame::BuildDataForDecideWinners() {
    try {
        if (!playerManager) return false;
        playerManager->IsPauseUpdate = true;
        isWinnerDecided(false);
        const int32_t dealerSeatNo = DealerSeatNo();
        PlayerPtr dealer = IsValidSeatNo(dealerSeatNo) ? GetPlayer(dealerSeatNo) : nullptr;
        PlayerHand* dealerHand = dealer ? GetPlayerHandUI(dealerSeatNo, 0) : nullptr;
        if (dealerHand) dealerHand->CheckScore();

        std::vector<PlayerPtr> players;
        std::vector<RoundRules::SeatHand> hands;
        std::vector<int64_t> chips;
        for (const PlayerPtr& p : playerManager->InGamePlayers) {
            if (!p || !p->IsPlaying || !IsValidSeatNo(p->SeatNo)) continue;
            if (p->IsLocal())
                if (VORN_User* user = VORN_User::CurrentUser()) user->IncDailyPlay();
            PlayerHand* hand = GetPlayerHandUI(p->SeatNo, 0);
            RoundRules::SeatHand h = HandOf(*p, hand);
            if (p->SeatNo != dealerSeatNo) {
                if (hand) hand->CheckScore();
                h.stake = hand ? hand->GetBetChip().RealBetAmount() : p->LastBet;
            }
            players.push_back(p);
            hands.push_back(std::move(h));
            chips.push_back(p->ChipAmount);
        }
        if (!dealer) return false;

        RoundRules::Settlement settlement = RoundRules::SettleNiuNiu(dealerSeatNo, hands);
        if (!settlement.ok || settlement.seats.size() != players.size()) return false;
        RoundRules::CapLosses(settlement, dealerSeatNo, chips);
        if (!settlement.ok) return false;

        for (size_t i = 0; i < players.size(); ++i) {
            const RoundRules::SeatResult& r = settlement.seats[i];
            VORN_Player& p = *players[i];
            if (p.SeatNo == dealerSeatNo) continue;
            p.NetWinAmount = r.netWinAmount;
            p.RealBetAmount = r.realBetAmount;
            if (r.playerSign == 0) continue;
            if (PlayerHand* hand = GetPlayerHandUI(p.SeatNo, 0))
                hand->GetBetChip().AddPayout(r.ratio, r.netWinAmount, 0);
            if (dealerHand) dealerHand->GetBetChip().AddPayout(r.ratio, -r.netWinAmount, 0);
        }
        dealer->NetWinAmount = settlement.dealerNet;
        dealer->RealBetAmount = 0;

        isWinnerDecided(true);
        SyncPlayers();
        SyncGameData("BuildDataForDecideWinners", SyncDataRange::FLAGS);
        return true;
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "DecideWinners");
        return false;
    }
}

WIN_LOSE_LEVEL NiuNiuBattleGame::GetWinLoseLevel(int32_t seatNo) {
    try {
        PlayerPtr p = IsValidSeatNo(seatNo) ? GetPlayer(seatNo) : nullptr;
        if (!p) return WIN_LOSE_LEVEL::NONE;
        const CardList three = p->ThreeCards();
        const CardList two = p->TwoCards();
        if (!HasSplit(two, three)) return WIN_LOSE_LEVEL::NONE;
        return RoundRules::WinLoseLevel(NiuNiuScore(three, two).Pattern());
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "GetWinLoseLevel");
        return WIN_LOSE_LEVEL::NONE;
    }
}

// ---- showing and crediting ----

void NiuNiuBattleGame::ShowWinners() {
    try {
        RedrawTableStatus(false);
        if (showWinnersSequence) KillSequence(showWinnersSequence);
        const float seconds =
            RecycleTimer ? RecycleTimer->TimeoutSeconds : static_cast<float>(GetTimeoutForRecycleCards());
        platform::Weak<NiuNiuBattleGame> self(this);
        showWinnersSequence = NewSequence(*this);
        showWinnersSequence.AppendInterval(seconds).OnComplete([self] {
            NiuNiuBattleGame* game = self.get();
            if (!game) return;
            game->RelayEvent(RoundRules::EV_CMD_SHOW_WINNERS_OK, false);
            game->SendLocalEvent(RoundRules::EV_SHOW_WINNERS_OK);
        });
        BuildDataForShowWinners(true, 0);
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "ShowWinners");
    }
}

void NiuNiuBattleGame::FinishShowWinners() {
    platform::Sequence s = showWinnersSequence;
    if (s && s.IsActive() && !s.IsComplete()) s.Complete(true);
}

void NiuNiuBattleGame::BuildDataForShowWinners(bool playAnimation, float elapsedSeconds) {
    try {
        if (!playerManager) return;
        playerManager->IsPauseUpdate = true;
        const std::string roundId = GameRoundId();
        // Credit what this client decided and has not credited yet (none after a rollback); a
        // joiner catching up applies what the master decided, once per round id.
        const bool joinerCatchUp = IsSyncRound() && isWinnerDecided() && roundId != LastBuiltGameRoundId;
        if (!m_resultsPending && !joinerCatchUp) return;
        m_resultsPending = false;

        const platform::DateTime logTime = platform::DateTime::Now();
        const bool keepLogs = !IsRoundsGame() && !(IsSyncRound() && !IsMasterClient());
        // A client catching up with the round logs its own user's result still: when every client
        // that stayed caught up too, nobody else would, and the user's account would never get it.
        const bool keepOwnLog = !IsRoundsGame();
        VORN_GameLogManager* logs = GameLogManager ? GameLogManager : VORN_GameLogManager::Instance();
        VORN_SoundBase* sound = playAnimation ? VORN_SoundBase::Instance() : nullptr;
        int32_t logged = 0;
        for (int32_t seatNo = 1; seatNo <= SeatCount(); ++seatNo) {
            PlayerPtr p = GetPlayer(seatNo);
            if (!p || !p->IsPlaying) continue;
            if (playAnimation) {
                if (PlayerProfile* profile = GetProfileUI(seatNo)) {
                    platform::Weak<NiuNiuBattleGame> self(this);
                    auto create = [self] {
                        NiuNiuBattleGame* g = self.get();
                        return g ? NewSequence(*g) : platform::Sequence{};
                    };
                    profile->ShowWinning(create, p->NetWinAmount, elapsedSeconds, false);
                    profile->ShowRunningAmount(
                        p->ChipAmount, p->ChipAmount + p->NetWinAmount + p->RealBetAmount, elapsedSeconds);
                }
                if (sound && p->IsLocal()) {
                    if (p->NetWinAmount <= 0)
                        sound->PlayLoserSound(p->NetWinAmount, GetWinLoseLevel(seatNo));
                    else
                        sound->PlayWinnerSound(p->NetWinAmount, GetWinLoseLevel(seatNo));
                }
            }
            BuildPlayerDataForShowWinners(playAnimation, p);
            // A record read back after the round was credited (a joiner that comes in after the
            // master credited it, a client back at the table) holds the results already; one that
            // holds another round's results was never started on this round, and its results are
            // that round's.
            if (p->CreditedRoundId.empty())
                p->WinLoseBet(p->NetWinAmount, p->RealBetAmount);
            else if (p->CreditedRoundId != roundId)
                player().Log().LogWarning("ShowWinners: seat " + std::to_string(seatNo) +
                                          " holds the results of " + p->CreditedRoundId + ", not of " +
                                          roundId + ": not credited again");
            p->CreditedRoundId = roundId;
            if ((keepLogs || (keepOwnLog && p->IsLocal())) && logs && !p->IsNpc &&
                !HasRoundLog(*logs, GameId(), GameRound(), p->Id)) {
                logs->AddLog(logTime, GameId(), GameRound(), p->Id, p->RealBetAmount, p->NetWinAmount);
                ++logged;
            }
        }
        isWinnerCredited(true);
        SyncPlayers();
        SyncGameData("BuildDataForShowWinners", SyncDataRange::FLAGS);
        if (logged > 0 && logs) logs->CommitDb(true);
        FinishOneRound();
        OnShowWinners();
        LastBuiltGameRoundId = roundId;
        m_newGameSinceResults = false;
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "ShowWinners");
    }
}

// ---- closing the cards ----

void NiuNiuBattleGame::PlayerRecycleCards(const PlayerPtr& player) {
    try {
        if (!player || !IsValidSeatNo(player->SeatNo) || player->IsCloseCards || !punEventHandler) return;
        // The closing walk asks every frame until the echo arrives; one event per player per round.
        const size_t index = static_cast<size_t>(player->SeatNo - 1);
        if (m_closeSentRound.size() <= index) m_closeSentRound.resize(index + 1);
        const std::string roundId = GameRoundId();
        if (m_closeSentRound[index] == roundId) return;
        m_closeSentRound[index] = roundId;
        punEventHandler->SendGameCommand_CloseCards(player->SeatNo);
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "DoRecycleCards");
    }
}

void NiuNiuBattleGame::OnCloseCards(int32_t seatNo) {
    try {
        if (!isRecyclingCards() || !IsValidSeatNo(seatNo)) return;
        PlayerPtr p = GetPlayer(seatNo);
        if (!p || !p->IsPlaying) return;
        if (p->IsLocal()) ShowRecycleCardLayer(false);
        p->IsCloseCards = true;
        if (PlayerProfile* profile = GetProfileUI(seatNo)) profile->ShowRecycleCardLayer(true);
        SetLastCloseCardsTime();
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "OnCloseCards");
    }
}

void NiuNiuBattleGame::ForceCloseCards() {
    GameServerBase::ForceCloseCards();
    FinishShowWinners();
}

// ---- gathering the cards ----

float NiuNiuBattleGame::RecylePlayerHandCards(const PlayerPtr& player,
                                              std::vector<PokerCard*>& recycledCards) {
    if (!player || !IsValidSeatNo(player->SeatNo)) return 0;
    PlayerHand* hand = GetPlayerHandUI(player->SeatNo, 0);
    if (!hand) return 0;
    return hand->RecycleCards(recycledCards, IsAnchorCardsForRecycle()) + 0.1f;
}

void NiuNiuBattleGame::RecycleCards() {
    platform::Weak<NiuNiuBattleGame> self(this);
    auto finish = [self] {
        NiuNiuBattleGame* game = self.get();
        if (!game) return;
        game->RelayEvent(RoundRules::EV_CMD_RECYCLE_CARDS_OK, false);
        game->SendLocalEvent(RoundRules::EV_RECYCLE_CARDS_OK);
    };
    try {
        if (playerManager) playerManager->IsPauseUpdate = false;
        std::vector<PokerCard*> recycled;
        float duration = 0;
        if (playerManager)
            for (const PlayerPtr& p : playerManager->InGamePlayers)
                if (p && p->IsPlaying) duration = RecylePlayerHandCards(p, recycled);
        for (PlayerProfile* profile : profiles)
            if (profile) profile->RecycleCards();
        // A table without seat widgets has nothing to gather.
        if (profiles.empty() && PlayerHands.empty()) {
            finish();
            return;
        }
        if (RecycleCardsSequence) KillSequence(RecycleCardsSequence);
        RecycleCardsSequence = NewSequence(*this);
        RecycleCardsSequence
            .AppendCallback([] {
                if (VORN_SoundBase* sound = VORN_SoundBase::Instance()) sound->PlayFlipCardSound();
            })
            .AppendInterval(duration)
            .OnComplete([self, recycled, finish] {
                NiuNiuBattleGame* game = self.get();
                if (!game) return;
                for (PlayerProfile* profile : game->profiles)
                    if (profile) profile->StopShowWinning();
                game->PlayRecycleCardAnimation(recycled, finish);
            });
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "RecycleCards");
        finish();
    }
}

// ---- the next round ----

void NiuNiuBattleGame::CheckPlayersForNextGame() {
    try {
        // A recovered round ends here; the next one is an ordinary round. The close marks go with
        // the round, so that a next round under the same id still sends its closes.
        IsRecoveryMode = false;
        m_closeSentRound.clear();
        if (!playerManager) return;
        VORN_PlayerList& players = playerManager->InGamePlayers;
        if (GameChipManager) GameChipManager->RefillChips(players);
        playerManager->EndGame();
        playerManager->CheckGamePlayerChipAmount();
        for (PlayerProfile* profile : profiles) {
            if (!profile) continue;
            profile->StopShowArc();
            profile->State(PROFILE_STATE::NONE);
        }
        for (const PlayerPtr& p : players)
            if (p) p->NewGame(this);
        if (!AllowNextGame()) {
            EndGame();
            return;
        }
        const int32_t n = static_cast<int32_t>(players.size());
        const int32_t minPlayers = MinGamePlayerCount();
        if (n < minPlayers)
            EndGame();
        else
            SyncGameData("CheckPlayersForNextGame", SyncDataRange::FLAGS);
        if (!IsMasterClient()) return;
        // The master alone decides what comes next: the other clients' copies may lag behind.
        playerManager->SyncAllPlayers("CheckPlayersForNextGame");
        if (punEventHandler)
            punEventHandler->SendRoomCommand_DisplayPlayers("CheckPlayersForNextGame", nullptr);
        if (n == 0)
            RelayEvent(RoundRules::EV_NO_PLAYER, true);
        else if (n == 1)
            RelayEvent(RoundRules::EV_ONE_PLAYER, true);
        else if (n < minPlayers)
            RelayEvent(RoundRules::EV_FEW_PLAYERS, true);
        else
            RelayEvent(RoundRules::EV_CMD_NEW_GAME, true);
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "CheckPlayersForNextGame");
    }
}

void NiuNiuBattleGame::EndGame() {
    try {
        IsRecoveryMode = false;
        IsFirstGame = false;
        isPlayingGame(false);
        InitUI("EndGame", true);
        SyncPlayers();
        if (playerManager)
            for (const PlayerPtr& p : playerManager->InGamePlayers) {
                if (!p) continue;
                PlayerProfile* profile = GetProfileUI(p->SeatNo);
                if (profile && profile->Picture) p->PictureSprite(profile->Picture->sprite);
            }
        // The base part ends a rounds game.
        GameServerBase::EndGame();
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "EndGame");
    }
}
