#include "engine/NiuNiuBattleGame.h"

#include <array>
#include <exception>
#include <string>
#include <utility>

#include "cards/CardDeck.h"
#include "cards/NiuNiuScore.h"
#include "engine/RoundRules.h"
#include "foundation/core/VORN_FormatHelper.h"
#include "platform/flow/FlowGraph.h"
#include "rooms/VORN_Player.h"
#include "rooms/VORN_PlayerList.h"
#include "rooms/VORN_PlayerManager.h"

int32_t NiuNiuBattleGame::GetStateOrder(const std::string& stateName) {
    return RoundRules::StateOrder(stateName);
}

void NiuNiuBattleGame::GotoState(const std::string& fromState, const std::string& toState, bool isRecovery) {
    try {
        const RoundRules::GotoPlan plan = RoundRules::PlanGoto(fromState, toState, isRecovery);
        IsRecoveryMode = plan.recoveryMode;
        if (isRecovery) CountLostNewRound(fromState);
        if (!CheckPlayerStatus()) return;
        RedrawTableStatus(true);

        switch (plan.kind) {
            case RoundRules::GotoPlan::Kind::None:
                return;
            case RoundRules::GotoPlan::Kind::Resume:
                if (ResumeState(plan.target)) ResumeCheckPlayersForNextGame();
                return;
            case RoundRules::GotoPlan::Kind::CheckPlayersForNext:
                ResumeCheckPlayersForNextGame();
                return;
            case RoundRules::GotoPlan::Kind::Enter:
                break;
        }

        CheckPlayerForSync(0);
        ShowSnapshot();
        if (plan.enterState && fsm) fsm->SetState(plan.target);
        RedrawTableStatus(true);

        if (isBetting()) ShowPlayerTimer(bettingTime(), static_cast<float>(GetTimeoutForBet()), 1);
        if (isPlayingCard()) {
            ShowPlayerTimer(playingCardTime(), static_cast<float>(GetTimeoutForPlayCard()), 2);
            ShowTableCurrentStatus(2);
        }
        if (isPlayingResult()) {
            GotoState_BuildDataForDecideWinners();
            // Entering "Show Winners" may already have applied them (the state's own step).
            if (!ResultsApplied()) BuildDataForShowWinners(true, playingResultTime());
            StartRecycleTimer(playingResultTime());
            ShowTableCurrentStatus(3);
        }
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "GotoState");
    }
}

void NiuNiuBattleGame::CountLostNewRound(const std::string& state) {
    // The old master sent the next round on and was gone before it counted it: this client's round
    // is still the one it settled. Counted here, the next round's results and logs get their own id.
    // A client that went back into the settled round with the master's graph started no new round.
    const int32_t order = RoundRules::StateOrder(state);
    // Round 0 is the count before a game's first round: it is never played.
    const bool uncounted =
        (ResultsApplied() && m_newGameSinceResults) || (GameRound() == 0 && !GameId().empty());
    if (!IsMasterClient() || !uncounted || order < RoundRules::StateOrder(RoundRules::STATE_NEW_GAME) ||
        order >= RoundRules::StateOrder(RoundRules::STATE_DECIDE_WINNERS))
        return;
    GameRound(GameRound() + 1);
    SyncGameData("Recovery_NewGame", SyncDataRange::FLAGS);
}

bool NiuNiuBattleGame::CheckPlayerStatus() {
    try {
        if (!IsMasterClient() || !playerManager) return true;
        if (playerManager->InGamePlayers.PlayingCount() >= MinGamePlayerCount()) return true;
        ResumeCheckPlayersForNextGame();
        return false;
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "CheckPlayerStatus");
        return true;
    }
}

void NiuNiuBattleGame::OnGameFlagsChanged() {
    try {
        if (!IsSyncRound()) return;
        syncGameFlagsTime += FrameTime();
        if (syncGameFlagsTime <= 1) return;
        syncGameFlagsTime = 0;
        RefreshGameFlags();
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "OnGameFlagsChanged");
    }
}

void NiuNiuBattleGame::OnGamePlayersChanged() {
    try {
        GameServerBase::OnGamePlayersChanged();
        if (!IsSyncRound()) return;
        const int32_t stage = SnapshotStage();
        if (stage <= static_cast<int32_t>(GAMETABLE_SNAPSHOT_STAGE::TSS_PLAY_CARDS_BEGIN))
            RedrawPlayerBets(0);
        if (stage <= static_cast<int32_t>(GAMETABLE_SNAPSHOT_STAGE::TSS_SHOW_WINLOSE_END))
            ShowPlayerCards(stage);
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "OnGamePlayersChanged");
    }
}

void NiuNiuBattleGame::ShowSnapshot() {
    try {
        ShowSnapshotByStages(RoundRules::SnapshotReplay(SnapshotStage()));
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "ShowSnapshot");
    }
}

void NiuNiuBattleGame::ResumeShuffleCards() {
    try {
        // Inside the play phase the shoe is already out; outside it nobody has seen it yet, so a
        // fresh shuffle is as good as the lost one.
        if (playingStage() == static_cast<int32_t>(PLAYING_STAGE::PLAYING_STAGE_SHUFFLE_CARDS)) {
            SyncGameData("Recovery_ShuffleCards", SyncDataRange::CARD);
            RelayEvent(RoundRules::EV_CMD_SHUFFLE_CARDS_OK, true);
        } else {
            ShuffleCards();
        }
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "ResumeShuffleCards");
    }
}

namespace {

// Every playing seat holds a full hand: the round's cards are out and must not be dealt again.
bool HandsDealt(const VORN_PlayerList& players, int32_t cardsPerHand) {
    int32_t playing = 0;
    for (const auto& p : players) {
        if (!p || !p->IsPlaying) continue;
        ++playing;
        if (static_cast<int32_t>(p->HandCards().size()) < cardsPerHand) return false;
    }
    return playing > 0;
}

bool AnyHandDealt(const VORN_PlayerList& players) {
    for (const auto& p : players)
        if (p && p->IsPlaying && !p->HandCards().empty()) return true;
    return false;
}

// The best NiuNiu split of a five-card hand: the two-card group and the three others.
void BestSplitOf(const CardList& hand, CardList& two, CardList& three) {
    std::array<int32_t, 5> values{};
    for (size_t i = 0; i < values.size(); ++i) values[i] = Card::ServerValueOf(hand[i]);
    const NiuNiuSplit split = NiuNiuScore::BestSplit(values);
    for (size_t i = 0; i < values.size(); ++i)
        (static_cast<int32_t>(i) == split.TwoA || static_cast<int32_t>(i) == split.TwoB ? two : three)
            .push_back(hand[i]);
}

}  // namespace

void NiuNiuBattleGame::ResumeDispatchCards() {
    try {
        if (!playerManager) return;
        VORN_PlayerList& players = playerManager->InGamePlayers;
        if (HandsDealt(players, GetDealCountPerHand())) {
            // Every other client holds these same hands: finish drawing them and move on.
            if (DispatchCardsSequence.IsActive() && !DispatchCardsSequence.IsComplete())
                DispatchCardsSequence.Complete(true);
            else
                ShowSnapshot_DispatchCardsEnd();
            isDispatchingCards(false);
            SendLocalEvent(RoundRules::EV_DISPATCH_CARDS_OK);
            return;
        }
        // Not dealt yet here. When this round's shoe was published, the others deal from it: deal the
        // same cards from the same place.
        if (DispatchCardsSequence.IsActive()) DispatchCardsSequence.Kill(false);
        for (const auto& p : players)
            if (p && p->IsPlaying) p->ResetHandCards();
        if (m_shoeForRound && m_shoeRoundId == GameRoundId() && m_shoeStart >= 0 &&
            m_shoeStart <= cardDeck().CardCount())
            cardDeck().SetDealtCardCount(m_shoeStart);
        m_pendingDeal = false;
        isDispatchingCards(false);
        DispatchCards();
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "ResumeDispatchCards");
    }
}

void NiuNiuBattleGame::ResumeShowCards() {
    try {
        if (!playerManager) return;
        if (IsMasterClient() && !AnyHandDealt(playerManager->InGamePlayers) && fsm) {
            // The round's cards never came out: there is nothing to play. Its settlement finds no
            // hands and gives every stake back.
            fsm->SetState(RoundRules::STATE_DECIDE_WINNERS);
            return;
        }
        if (!isPlayingCard()) {
            // The play phase is over: whoever has not played gets his best split, as the time-out
            // would have given him.
            for (const auto& p : playerManager->InGamePlayers) {
                if (!p || !p->IsPlaying) continue;
                if (!p->DonePlay && p->HandCards().size() == 5) {
                    const CardList hand = p->HandCards();
                    CardList two, three;
                    BestSplitOf(hand, two, three);
                    p->PlayCards(hand, two, three, true);
                }
                p->DoneSplitCard = true;
            }
            SyncPlayers();
        }
        if (GetShowCardHandCount() == 0) RelayEvent(RoundRules::EV_PLAYER_PLAY_CARDS_OK, false);
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "ResumeShowCards");
    }
}

void NiuNiuBattleGame::ResumeCheckPlayersForNextGame() {
    try {
        if (fsm) fsm->SetState(RoundRules::STATE_CHECK_PLAYERS_FOR_NEXT_GAME);
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "ResumeCheckPlayersForNextGame");
    }
}

bool NiuNiuBattleGame::ResumeState(const std::string& stateName) {
    using namespace RoundRules;
    if (stateName == STATE_START_GAME) {
        // The game the old master started may never have reached the others: start it again.
        if (IsMasterClient()) StartGame();
    } else if (stateName == STATE_NEW_GAME) {
        ResumenNewGame();
    } else if (stateName == STATE_SHUFFLE_CARDS) {
        ResumeShuffleCards();
    } else if (stateName == STATE_PLAYERS_BET) {
        ResumePlayerBet();
    } else if (stateName == STATE_DISPATCH_CARDS) {
        ResumeDispatchCards();
    } else if (stateName == STATE_PLAYERS_SHOW_CARDS || stateName == STATE_WAITING_FOR_PLAYER_SHOW_CARDS) {
        ResumeShowCards();
    } else if (stateName == STATE_DECIDE_WINNERS || stateName == STATE_SHOW_WINNERS ||
               stateName == STATE_RECYCLE_CARDS) {
        ResumeResults();
    } else if (stateName == STATE_CHECK_PLAYERS_FOR_NEXT_GAME) {
        return true;
    }
    return false;
}

void NiuNiuBattleGame::ResumeResults() {
    try {
        // The results this client applied stand: the old master may not have published that it
        // credited them, and whoever joins now must not credit them again.
        if (ResultsApplied() && !isWinnerCredited()) {
            isWinnerCredited(true);
            SyncGameData("Recovery_ShowWinners", SyncDataRange::FLAGS);
        }
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "ResumeResults");
    }
}

void NiuNiuBattleGame::RedrawSyncData() {
    try {
        if (!CheckPlayerForSync(0)) return;
        RedrawTableStatus(true);
        if (isPlayingCard()) ShowTableCurrentStatus(2);
        if (isPlayingResult()) ShowTableCurrentStatus(3);
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "RedrawSyncData");
    }
}

void NiuNiuBattleGame::AddFlowSteps(std::unordered_map<std::string, std::function<void()>>& steps) {
    GameServerBase::AddFlowSteps(steps);
    const auto add = [&steps](const char* name, std::function<void()> op) {
        AddGuardedStep(steps, name, std::move(op));
    };
    add("StartGame", [this] { StartGame(); });
    add("DecideDealer", [this] { DecideDealer(); });
    add("DispatchCards", [this] { DispatchCards(); });
    add("ShowCards", [this] { ShowCards(); });
    add("ShowAllPlayerCards", [this] { ShowAllPlayerCards(); });
    add("DecideWinners", [this] { DecideWinners(); });
    add("ShowWinners", [this] { ShowWinners(); });
    add("RecycleCards", [this] { RecycleCards(); });
    add("RedrawSyncData", [this] { RedrawSyncData(); });
}
