#include "engine/NiuNiuBattleGame.h"

#include <algorithm>
#include <climits>
#include <exception>
#include <string_view>

#include "account/VORN_User.h"
#include "cards/CardDeck.h"
#include "cards/CardUtils.h"
#include "engine/BetChipsUI.h"
#include "engine/LocalBetUI.h"
#include "engine/LocalPlayerUI.h"
#include "engine/PlayerHand.h"
#include "engine/PlayerProfile.h"
#include "engine/PokerCard.h"
#include "engine/SitDownButton.h"
#include "foundation/core/VORN_FormatHelper.h"
#include "platform/core/Random.h"
#include "platform/runtime/GameObject.h"
#include "platform/runtime/Log.h"
#include "platform/runtime/Player.h"
#include "rooms/PunEventHandler.h"
#include "rooms/VORN_Player.h"
#include "rooms/VORN_PlayerList.h"
#include "rooms/VORN_PlayerManager.h"

namespace {

template <class T>
T* SeatWidget(const std::vector<T*>& widgets, int32_t seatNo) {
    if (seatNo < 1 || static_cast<size_t>(seatNo) > widgets.size()) return nullptr;
    return widgets[static_cast<size_t>(seatNo - 1)];
}

template <class T>
void RemapAll(const platform::CloneMap& map, std::vector<T*>& widgets) {
    for (T*& w : widgets) map.RemapInPlace(w);
}

// The per-seat round marker of `seatNo`, grown to the table's seats on demand; null for a bad seat.
std::string* SeatRound(std::vector<std::string>& rounds, int32_t seatNo, int32_t seatCount) {
    if (!RoundRules::IsValidSeatNo(seatNo, seatCount)) return nullptr;
    if (rounds.size() < static_cast<size_t>(seatCount)) rounds.resize(static_cast<size_t>(seatCount));
    return &rounds[static_cast<size_t>(seatNo - 1)];
}

void Warn(std::string_view text) {
    if (platform::Player* p = platform::Player::Current()) p->Log().LogWarning(text);
}

std::string CardsText(const CardList& cards) {
    std::string s = "[";
    for (size_t i = 0; i < cards.size(); ++i) {
        if (i) s += ",";
        s += cards[i] ? std::to_string(Card::ServerValueOf(cards[i])) : "null";
    }
    return s + "]";
}

bool SameCards(const CardList& a, const CardList& b) {
    return CardUtils::EqualTo(a, b, CardList{});
}

bool LocalSeatedAndPlaying(const VORN_Player* p) {
    return p && p->SeatNo > 0 && p->IsPlaying && !p->IsLeaving;
}

// Which seats hold a playing player (index seat number - 1), as the seat rules take them.
class PlayingSeats {
public:
    explicit PlayingSeats(const NiuNiuBattleGame& game)
        : m_count(static_cast<size_t>(std::max(game.SeatCount(), 0))), m_playing(new bool[m_count]) {
        for (size_t i = 0; i < m_count; ++i) {
            auto p = game.GetPlayer(static_cast<int32_t>(i) + 1);
            m_playing[i] = p && p->IsPlaying && game.IsInGame(*p);
        }
    }
    std::span<const bool> Span() const { return {m_playing.get(), m_count}; }

private:
    size_t m_count;
    std::unique_ptr<bool[]> m_playing;
};

// A fresh shoe drawn from the app's seeded source (the one the bots draw from), so a seeded table
// repeats its rounds.
void FillShoe(CardDeck& deck) {
    std::vector<uint32_t> draws(52);
    platform::RandomSource& random = platform::Player::Require().Random();
    for (uint32_t& d : draws) d = static_cast<uint32_t>(random.Range(0, INT_MAX));
    deck.Cards() = RoundRules::ShuffledDeck(draws);
    deck.SetDealtCardCount(0);
}

// Deals and starts the deal animation (the deal sequence replaces the recycle one).
void StartDeal(NiuNiuBattleGame& game) {
    game.DispatchCardsSequence = game.DispatchCardsWithAnimation(false, 0);
    game.KillSequence(game.RecycleCardsSequence);
    game.RecycleCardsSequence = {};
}

}  // namespace

NiuNiuBattleGame::NiuNiuBattleGame() {}

NiuNiuBattleGame::NiuNiuBattleGame(const NiuNiuBattleGame& o)
    : platform::Cloneable<NiuNiuBattleGame, GameServerBase>(o),
      profiles(o.profiles),
      DealerIconHolders(o.DealerIconHolders),
      DealerIcon(o.DealerIcon),
      localBetUI(o.localBetUI),
      localPlayerUI(o.localPlayerUI),
      PlayerHands(o.PlayerHands),
      anchorCards(o.anchorCards),
      DealCardHolder(o.DealCardHolder),
      FoldCardHolder(o.FoldCardHolder),
      MovingCards(o.MovingCards),
      DealCardScale(o.DealCardScale),
      DealCardTargetScale(o.DealCardTargetScale),
      DealCardOfBoxDistance(o.DealCardOfBoxDistance),
      DealCardFromParent(o.DealCardFromParent),
      DealCardToParent(o.DealCardToParent),
      FoldCardBoxScale(o.FoldCardBoxScale),
      BetChips(o.BetChips),
      SitDownButtons(o.SitDownButtons) {}

std::string NiuNiuBattleGame::TypeName() const {
    return "NiuNiuBattleGame";
}

void NiuNiuBattleGame::RemapReferences(const platform::CloneMap& map) {
    GameServerBase::RemapReferences(map);
    RemapAll(map, profiles);
    RemapAll(map, DealerIconHolders);
    map.RemapInPlace(DealerIcon);
    map.RemapInPlace(localBetUI);
    map.RemapInPlace(localPlayerUI);
    RemapAll(map, PlayerHands);
    RemapAll(map, anchorCards);
    map.RemapInPlace(DealCardHolder);
    map.RemapInPlace(FoldCardHolder);
    RemapAll(map, MovingCards);
    for (auto& entry : seqCardDict) map.RemapInPlace(entry.second);
    map.RemapInPlace(DealCardFromParent);
    map.RemapInPlace(DealCardToParent);
    RemapAll(map, BetChips);
    RemapAll(map, SitDownButtons);
}

CardDeck& NiuNiuBattleGame::cardDeck() const {
    if (gameDataManager && gameDataManager->CardDeck()) return *gameDataManager->CardDeck();
    // A game without a round state deals from an empty shoe (face-down cards).
    static CardDeck* none = new CardDeck();
    return *none;
}

PlayerProfile* NiuNiuBattleGame::GetProfileUI(int32_t seatNo) const {
    return SeatWidget(profiles, seatNo);
}
PlayerProfile* NiuNiuBattleGame::GetProfileUI(const VORN_Player& player) const {
    return GetProfileUI(player.SeatNo);
}
PlayerHand* NiuNiuBattleGame::GetPlayerHandUI(int32_t seatNo, int32_t) const {
    return SeatWidget(PlayerHands, seatNo);
}
BetChipsUI* NiuNiuBattleGame::GetBetChipsUI(int32_t seatNo) const {
    return SeatWidget(BetChips, seatNo);
}

// One seat per avatar widget; a table screen without them still has the table's seats.
int32_t NiuNiuBattleGame::SeatCount() const {
    return profiles.empty() ? GameServerBase::SeatCount() : static_cast<int32_t>(profiles.size());
}

platform::Sprite NiuNiuBattleGame::GetPlayerSprite(int32_t seatNo) {
    try {
        PlayerProfile* profile = GetProfileUI(seatNo);
        if (!profile || !profile->Picture) return {};
        return profile->Picture->sprite;
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "GetPlayerSprite");
        return {};
    }
}

void NiuNiuBattleGame::PlaceBet(int32_t seatNo, int64_t betAmount, int64_t unitAmount, int32_t betTarget) {
    try {
        if (!punEventHandler) return;
        // A stake the seat's chips cannot cover at the banker's worst hand would be refused by every
        // client; an automatic bet is lowered to what the chips cover before it goes out.
        if (betTarget == 0) {
            PlayerPtr p = GetPlayer(seatNo);
            int64_t stake = 0;
            if (p && p->DoneBet && !__builtin_mul_overflow(betAmount, unitAmount, &stake)) {
                const int64_t before = p->ChipAmount + p->LastBet;
                const int64_t cap = RoundRules::CoveredStakeCap(before, LargestLossRatio());
                if (stake > cap) {
                    p->RollbackBet();
                    p->DoneBet = false;
                    // Nothing goes out when even the lowered bet is not one the table takes; the
                    // master then moves on when the others have bet.
                    if (cap > 0 && RoundRules::BetStake(cap, 1, {GetMinBet(), GetMaxBet()}, before))
                        p->PlaceBet(cap, 1, 0, false, "PlaceBet");  // announces the lowered bet
                    else if (IsMasterClient() && isBetting() && IsAllPlayersBet())
                        RelayEvent(RoundRules::EV_CMD_PLAYER_BET_OK, false);
                    return;
                }
            }
        }
        punEventHandler->SendGameCommand_PlaceBet(seatNo, betAmount, unitAmount, betTarget);
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "PlaceBet");
    }
}

void NiuNiuBattleGame::PlayCards(int32_t seatNo, const CardList& cards, const CardList& selectedCards,
                                 const CardList& nonSelectedCards) {
    try {
        if (punEventHandler)
            punEventHandler->SendGameCommand_PlayCards(seatNo, cards, selectedCards, &nonSelectedCards);
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "PlayCards");
    }
}

void NiuNiuBattleGame::OnPlayersMatched() {
    try {
        if (IsMasterClient()) SendLocalEvent(RoundRules::EV_MATCHED_TWO_PLAYERS);
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "OnPlayersMatched");
    }
}

void NiuNiuBattleGame::StartGame() {
    try {
        if (IsMasterClient()) {
            VORN_User* user = VORN_User::CurrentUser();
            GameId(BuildGameId(user ? user->UserId : std::string()));
            GameRound(0);
        }
        if (playerManager) playerManager->StartGame(true);
        SyncPlayers();
        SyncGameData("StartGame", SyncDataRange::FLAGS);
        RelayEvent(RoundRules::EV_CMD_NEW_GAME, true);
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "StartGame");
    }
}

void NiuNiuBattleGame::NewGame() {
    try {
        GameServerBase::NewGame();
        IsSyncRound(false);
        if (gameDataManager) gameDataManager->ResetFlags();
        // A recovered round keeps its number only when it was counted: round 0 is never played, and
        // a round this client settled already is over.
        const bool counted = IsRecoveryMode && GameRound() > 0 && LastBuiltGameRoundId != GameRoundId();
        IsRecoveryMode = false;
        if (!counted && IsMasterClient())
            GameRound(GameRound() + 1);  // the others take the master's count from its flags
        m_shoeForRound = false;
        m_shoeRoundId.clear();
        m_shoeStart = 0;
        m_pendingDeal = false;
        m_newGameSinceResults = true;
        m_betRound.clear();
        m_earlyBets.clear();
        m_earlyPlays.clear();
        m_playRound.clear();
        m_shownRound.clear();
        if (playerManager) playerManager->StartGame(false);
        SyncGameData("NewGame", SyncDataRange::FLAGS);
        RelayEvent(RoundRules::EV_CMD_NEW_GAME_OK, false);
        InitUI("NewGame", true);
        // The records went out above before the redraw reset them for the round.
        SyncPlayers();
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "NewGame");
    }
}

void NiuNiuBattleGame::ShuffleCards() {
    try {
        if (!IsMasterClient()) return;
        playingStage(static_cast<int32_t>(PLAYING_STAGE::PLAYING_STAGE_SHUFFLE_CARDS));
        FillShoe(cardDeck());
        m_shuffledRound = GameRoundId();
        if (FoldStackHolder) FoldStackHolder->SetActive(false);
        RecycleCardCount(0);
        // The shoe stays with the master until the deal: published now, every client could read
        // every hand before betting.
        SyncGameData("ShuffleCards", SyncDataRange::FLAGS);
        RelayEvent(RoundRules::EV_CMD_SHUFFLE_CARDS_OK, true);
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "ShuffleCards");
    }
}

int32_t NiuNiuBattleGame::DecideDealer() {
    try {
        const PlayingSeats playing(*this);
        DealerSeatNo(RoundRules::DecideDealer(PrevDealerSeatNo(), playing.Span()));
        if (IsFirstGame) {
            IsFirstGame = false;
            ShowSnapshot_DealerIcon();
        }
        SnapshotStage(static_cast<int32_t>(GAMETABLE_SNAPSHOT_STAGE::TSS_DEALER_ICON));
        SyncGameData("DecideDealer", SyncDataRange::FLAGS);
        RelayEvent(RoundRules::EV_CMD_DECIDE_DEALER_OK, false);
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "DecideDealer");
    }
    return DealerSeatNo();
}

void NiuNiuBattleGame::PlayerBet() {
    try {
        RedrawTableStatus(false);
        int32_t players = 0;
        for (int32_t s = 1; s <= SeatCount(); ++s) {
            PlayerProfile* profile = GetProfileUI(s);
            PlayerPtr p = GetPlayer(s);
            const bool playing = p && p->IsPlaying;
            if (playing) ++players;
            if (!profile) continue;
            profile->TimeoutSeconds = static_cast<float>(GetTimeoutForBet());
            profile->IsShowArc(playing && s != DealerSeatNo());
        }
        if (players < MinGamePlayerCount()) {
            ResumeCheckPlayersForNextGame();
            return;
        }
        // A client catching up with bets already open keeps the table's bets clock, and its arcs
        // show the time that is left.
        const bool catchingUp = IsSyncRound() && !IsMasterClient() && isBetting();
        const float elapsed = catchingUp ? bettingTime() : 0.0f;
        StartBetting();
        if (catchingUp) {
            bettingTime(elapsed);
            ShowPlayerTimer(elapsed, static_cast<float>(GetTimeoutForBet()), 1);
        }
        std::vector<EarlyBet> early;
        early.swap(m_earlyBets);
        for (const EarlyBet& b : early)
            if (b.round == GameRoundId()) OnPlaceBet(b.seatNo, b.betAmount, b.unitAmount, b.betTarget, "");
        PlayerPtr local = GetLocalPlayer();
        if (LocalSeatedAndPlaying(local.get()) && IsInGame(*local) && local->SeatNo != DealerSeatNo() &&
            localBetUI)
            localBetUI->Show(true);
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "PlayerBet");
    }
}

void NiuNiuBattleGame::AskBet(int32_t seatNo, int32_t matchActionToken) {
    try {
        for (PlayerProfile* profile : profiles)
            if (profile) profile->IsShowArc(false);
        PlayerPtr p = IsValidSeatNo(seatNo) ? GetPlayer(seatNo) : nullptr;
        if (p && seatNo != DealerSeatNo()) {
            p->ActionToken = matchActionToken;
            if (PlayerProfile* profile = GetProfileUI(seatNo)) {
                profile->TimeoutSeconds = static_cast<float>(GetTimeoutForBet());
                profile->IsShowArc(true);
            }
        }
        PlayerPtr local = GetLocalPlayer();
        if (LocalSeatedAndPlaying(local.get()) && local->SeatNo == bettingSeatNo() && localBetUI)
            localBetUI->Show(true);
        SyncGameData("AskBet", SyncDataRange::FLAGS);
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "AskBet");
    }
}

void NiuNiuBattleGame::DispatchCards() {
    try {
        isBetting(false);
        const bool master = IsMasterClient();
        // The master's own flag: a client copy may already hold the master's "dealing" flag.
        if (master && isDispatchingCards()) return;
        const std::string round = GameRoundId();
        // A deal runs once a round on the master: its shoe went out with the first one.
        if (master && m_shoeForRound && m_shoeRoundId == round) return;
        PrevDealerSeatNo(DealerSeatNo());
        dispatchingCardsTime(0);
        isDispatchingCards(true);
        if (master) {
            // A master that took over after the shuffle holds only an earlier, published shoe.
            if (m_shuffledRound != round) {
                FillShoe(cardDeck());
                m_shuffledRound = round;
            }
            // The shoe goes out now, with the deal, never before the bets.
            SyncGameData("DispatchCards", SyncDataRange::CARD);
            m_shoeForRound = true;
            m_shoeRoundId = round;
            m_shoeStart = cardDeck().DealtCardCount();
        } else if (!(m_shoeForRound && m_shoeRoundId == round)) {
            m_pendingDeal = true;  // dealt when this round's shoe arrives
            return;
        }
        StartDeal(*this);
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "DispatchCards");
    }
}

void NiuNiuBattleGame::DispatchInitialCards() {
    try {
        ResetInitialCards();
        CardDeck& deck = cardDeck();
        // Every client deals from the position the master published the shoe at (the card and flags
        // ranges may have moved a copy on since), so dealing again gives the same hands.
        if (m_shoeForRound && m_shoeRoundId == GameRoundId()) deck.SetDealtCardCount(m_shoeStart);
        const PlayingSeats playing(*this);
        const std::vector<int32_t> order = RoundRules::DealOrder(DealerSeatNo(), playing.Span());
        for (int32_t round = 0; round < GetDealCountPerHand(); ++round)
            for (int32_t seatNo : order)
                if (PlayerPtr p = GetPlayer(seatNo)) p->DealCard(deck.DealCard());
        PlayerPtr local = GetLocalPlayer();
        localCards = local && local->SeatNo > 0 ? local->HandCards() : CardList{};
        SyncGameData("DispatchInitialCards", SyncDataRange::CARD);
        SyncGameData("DispatchInitialCards", SyncDataRange::FLAGS);
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "DispatchInitialCards");
    }
}

void NiuNiuBattleGame::ResetInitialCards() {
    if (!playerManager) return;
    for (const PlayerPtr& p : playerManager->InGamePlayers)
        if (p && p->IsPlaying && IsInGame(*p)) p->ResetHandCards();
}

platform::Sequence NiuNiuBattleGame::DispatchCardsWithAnimation(bool noAnimation, float elapsedSeconds) {
    try {
        RedrawTableStatus(false);
        DispatchInitialCards();
        SyncPlayers();
        SyncGameData("NiuNiu_DispatchCardsWithAnimation", SyncDataRange::FLAGS);
        return PlayDealCardAnimation(noAnimation, elapsedSeconds);
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "DispatchCardsWithAnimation");
        return {};
    }
}

void NiuNiuBattleGame::ShowCards() {
    try {
        KillSequence(DispatchCardsSequence);
        DispatchCardsSequence = {};
        RedrawTableStatus(false);
        for (int32_t s = 1; s <= SeatCount(); ++s) {
            PlayerPtr p = GetPlayer(s);
            PlayerProfile* profile = GetProfileUI(s);
            if (!p || !p->IsPlaying || !profile) continue;
            profile->TimeoutSeconds = static_cast<float>(GetTimeoutForPlayCard());
            profile->IsShowArc(true);
        }
        StartPlaying();
        std::vector<EarlyPlay> early;
        early.swap(m_earlyPlays);
        for (const EarlyPlay& e : early)
            if (e.round == GameRoundId())
                OnPlayCards(e.seatNo, e.cards, e.selectedCards,
                            e.hasNonSelected ? &e.nonSelectedCards : nullptr);
        PlayerPtr local = GetLocalPlayer();
        if (LocalSeatedAndPlaying(local.get()) && localPlayerUI)
            localPlayerUI->ShowCards(localCards.empty() ? local->HandCards() : localCards);
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "ShowCards");
    }
}

bool NiuNiuBattleGame::GraphStandsBefore(std::string_view from, std::string_view phase) const {
    const int32_t order = RoundRules::StateOrder(ActiveStateName());
    return order >= RoundRules::StateOrder(from) && order < RoundRules::StateOrder(phase);
}

bool NiuNiuBattleGame::CanCoverMinStake(const VORN_Player& p) const {
    const int64_t chipsBefore = p.DoneBet ? p.ChipAmount + p.LastBet : p.ChipAmount;
    const auto stake = RoundRules::BetStake(GetMinBet(), 1, {GetMinBet(), GetMaxBet()}, chipsBefore);
    return stake && *stake <= RoundRules::CoveredStakeCap(chipsBefore, LargestLossRatio());
}

bool NiuNiuBattleGame::IsAllPlayersBet() const {
    if (!playerManager) return false;
    const std::string round = GameRoundId();
    for (const PlayerPtr& p : playerManager->InGamePlayers) {
        if (!p || !p->IsPlaying || !IsInGame(*p) || p->SeatNo == DealerSeatNo()) continue;
        // Bet means the seat's bet event was applied here, not only booked by its own client.
        const size_t i = static_cast<size_t>(p->SeatNo - 1);
        if (i < m_betRound.size() && m_betRound[i] == round) continue;
        // A seat whose chips cover no stake the table takes sits the round out: nobody waits for it.
        if (!CanCoverMinStake(*p)) continue;
        return false;
    }
    return true;
}

std::string NiuNiuBattleGame::BetsText() const {
    std::string out;
    if (!playerManager) return out;
    const std::string round = GameRoundId();
    for (const PlayerPtr& p : playerManager->InGamePlayers) {
        if (!p) continue;
        const size_t i = p->SeatNo > 0 ? static_cast<size_t>(p->SeatNo - 1) : m_betRound.size();
        const char* what = !p->IsPlaying                                     ? "not playing"
                           : !IsInGame(*p)                                   ? "not seated"
                           : p->SeatNo == DealerSeatNo()                     ? "dealer"
                           : i < m_betRound.size() && m_betRound[i] == round ? "bet"
                           : !CanCoverMinStake(*p)                           ? "sits out"
                                                                             : "to bet";
        if (!out.empty()) out += ", ";
        out += "seat " + std::to_string(p->SeatNo) + " " + what;
    }
    return out;
}

void NiuNiuBattleGame::OnPlaceBet(int32_t seatNo, int64_t betAmount, int64_t unitAmount, int32_t betTarget,
                                  const std::string&) {
    try {
        PlayerPtr p = IsValidSeatNo(seatNo) ? GetPlayer(seatNo) : nullptr;
        if (!p || !IsInGame(*p)) return;
        std::string* applied = SeatRound(m_betRound, seatNo, SeatCount());
        const std::string round = GameRoundId();
        if (!applied || *applied == round) return;  // a seat's first bet of the round is its bet
        // What the seat held before this bet: its own client (or the master acting for it) may have
        // booked a bet the stream has not confirmed yet.
        const int64_t chipsBefore = p->DoneBet ? p->ChipAmount + p->LastBet : p->ChipAmount;
        const auto stake =
            RoundRules::BetStake(betAmount, unitAmount, {GetMinBet(), GetMaxBet()}, chipsBefore);
        if (!isBetting() && betTarget == 0 &&
            GraphStandsBefore(RoundRules::STATE_SHUFFLE_CARDS, RoundRules::STATE_PLAYERS_BET)) {
            HoldFirstOfSeat(m_earlyBets, EarlyBet{seatNo, betAmount, unitAmount, betTarget, round});
            return;
        }
        const bool ok = isBetting() && betTarget == 0 && p->IsPlaying && seatNo != DealerSeatNo() && stake &&
                        *stake <= RoundRules::CoveredStakeCap(chipsBefore, LargestLossRatio());
        if (!ok) {
            // A booking this refused bet announced is undone, so its client agrees with the table.
            if (p->DoneBet && p->LastBetAmount == betAmount && p->LastBetUnitAmount == unitAmount) {
                p->RollbackBet();
                p->DoneBet = false;
            }
            Warn("OnPlaceBet: bet for seat " + std::to_string(seatNo) + " refused (" +
                 (!isBetting()               ? "the bets are not open in '" + ActiveStateName() + "'"
                  : betTarget != 0           ? std::string("a side bet")
                  : !p->IsPlaying            ? std::string("the seat is not in the round")
                  : seatNo == DealerSeatNo() ? std::string("the dealer's seat")
                                             : "a stake of " + std::to_string(betAmount) + " x " +
                                                   std::to_string(unitAmount) + " its chips do not cover") +
                 ")");
            return;
        }
        *applied = round;
        ResetMonitorDuration();
        RedrawInGamePlayer(seatNo);
        // The stream's first bet wins over a different booking made here.
        if (p->DoneBet && (p->LastBetAmount != betAmount || p->LastBetUnitAmount != unitAmount)) {
            p->RollbackBet();
            p->DoneBet = false;
        }
        if (!p->DoneBet) p->PlaceBet(betAmount, unitAmount, betTarget, true, "OnPlaceBet");
        if (p->IsLocal()) {
            if (localBetUI) localBetUI->Show(false);
        } else {
            SyncPlayers();
        }
        if (BetChipsUI* chips = GetBetChipsUI(seatNo)) chips->ShowBet(betAmount, unitAmount);
        if (PlayerHand* hand = GetPlayerHandUI(seatNo, 0)) hand->PlaceBet(betAmount, unitAmount);
        if (PlayerProfile* profile = GetProfileUI(seatNo)) {
            profile->IsShowArc(false);
            profile->ShowPlayer("OnPlaceBet", p.get(), true);
        }
        if (IsAllPlayersBet()) {
            // Each client moves its own graph on here: its view of the seats is the trail to read
            // when one client leaves the bets before the others.
            if (platform::Player* me = platform::Player::Current())
                me->Log().Log("OnPlaceBet: every seat has bet after seat " + std::to_string(seatNo) + " (" +
                              BetsText() + ")");
            RelayEvent(RoundRules::EV_CMD_PLAYER_BET_OK, false);
        }
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "OnPlaceBet");
    }
}

void NiuNiuBattleGame::OnUpdateDeckCards(const std::vector<int32_t>& cardValues, int32_t dealtCardValue) {
    try {
        if (IsMasterClient()) return;
        if (dealtCardValue < 0 || static_cast<size_t>(dealtCardValue) > cardValues.size()) return;
        CardDeck& deck = cardDeck();
        deck.SetCardValues(cardValues);
        deck.SetDealtCardCount(dealtCardValue);
        const std::string round = GameRoundId();
        // The first shoe of a round is where its deal starts; the master's later updates carry the
        // same shoe further dealt.
        if (!(m_shoeForRound && m_shoeRoundId == round)) {
            m_shoeForRound = true;
            m_shoeRoundId = round;
            m_shoeStart = dealtCardValue;
        }
        if (m_pendingDeal) {
            m_pendingDeal = false;
            StartDeal(*this);
        }
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "OnUpdateDeckCards");
    }
}

void NiuNiuBattleGame::OnPlayerFinishPlay(int32_t seatNo) {
    try {
        PlayerPtr p = IsValidSeatNo(seatNo) ? GetPlayer(seatNo) : nullptr;
        // Marked before the graph hears of it: the graph may look at every hand at once.
        if (p) p->DoneSplitCard = true;
        SendLocalEvent(RoundRules::EV_PLAYER_SPLIT_CARDS_OK);
        SyncPlayers();
        SyncGameData("PlaySplitCardAnimation", SyncDataRange::FLAGS);
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "OnPlayerFinishPlay");
    }
}

void NiuNiuBattleGame::OnPlayCards(int32_t seatNo, const CardList& cards, const CardList& selectedCards,
                                   const CardList* nonSelectedCards) {
    try {
        if (!IsValidSeatNo(seatNo)) return;
        if (PlayerProfile* profile = GetProfileUI(seatNo)) profile->IsShowArc(false);
        PlayerPtr p = GetPlayer(seatNo);
        const bool localSeat = p && p->IsLocal();
        if (!p || !IsInGame(*p)) {
            PlayerPtr local = GetLocalPlayer();
            if (local && local->SeatNo == seatNo && localPlayerUI)
                localPlayerUI->gameObject()->SetActive(false);
            return;
        }
        std::string* applied = SeatRound(m_playRound, seatNo, SeatCount());
        const std::string round = GameRoundId();
        if (applied && *applied != round && !isPlayingCard() && p->IsPlaying &&
            GraphStandsBefore(RoundRules::STATE_PLAYERS_BET, RoundRules::STATE_PLAYERS_SHOW_CARDS)) {
            HoldFirstOfSeat(m_earlyPlays, EarlyPlay{seatNo, cards, selectedCards,
                                                    nonSelectedCards ? *nonSelectedCards : CardList{},
                                                    nonSelectedCards != nullptr, round});
            return;
        }
        if (!applied || *applied == round || !isPlayingCard() || !p->IsPlaying) {
            Warn("OnPlayCards: play for seat " + std::to_string(seatNo) + " outside its turn dropped (" +
                 (!applied            ? "no seat"
                  : *applied == round ? "played already"
                  : !isPlayingCard()  ? "no play phase"
                                      : "not playing") +
                 ")");
            return;
        }
        const CardList others = nonSelectedCards ? *nonSelectedCards : CardList{};
        const CardList& hand = p->HandCards();
        const auto details = [&] {
            return " HandCards=" + CardsText(hand) + ", cards=" + CardsText(cards) +
                   ", selectedCards=" + CardsText(selectedCards) + ", nonSelectedCards=" + CardsText(others);
        };
        // The seat's owner (or the master for it) plays the hand every client holds; a play of
        // other cards is not this table's hand.
        if (!SameCards(cards, hand)) {
            Warn("OnPlayCards: a play that is not the seat's hand dropped:" + details());
            return;
        }
        if (!CardUtils::EqualTo(cards, selectedCards, others))
            Warn("<color=red>OnPlayCards: parameters ERROR-1!</color>" + details());
        CardList selected = selectedCards;
        CardList rest = others;
        if (!RoundRules::IsValidSplit(hand, selected, rest)) {
            // The owner's own hand with a split that does not make it up: every client shows and
            // scores the hand's best split instead.
            Warn("<color=red>OnPlayCards: parameters ERROR-2!</color>" + details());
            RoundRules::BestSplit best = RoundRules::NiuNiuBestSplit(hand);
            selected = best.twoCards;
            rest = best.threeCards;
        }
        *applied = round;
        if (!p->DonePlay || !SameCards(p->SelectedCards, selected) || !SameCards(p->NonSelectedCards, rest)) {
            p->DonePlay = false;
            p->PlayCards(hand, selected, rest, true);
        }
        if (!localSeat && !(p->IsNpc && IsMasterClient())) SyncPlayers();
        if (localSeat && localPlayerUI) localPlayerUI->gameObject()->SetActive(false);
        PlaySplitCardAnimation(
            seatNo, selected, rest, [this, seatNo] { OnPlayerFinishPlay(seatNo); }, 0.25f);
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "OnPlayCards");
    }
}

namespace {
bool SplitShown(const NiuNiuBattleGame& game, const VORN_Player& p) {
    // Without hand widgets (a headless table) the player's record tells.
    PlayerHand* hand = game.GetPlayerHandUI(p.SeatNo, 0);
    return hand ? hand->DoneSplitCard() : p.DoneSplitCard;
}
}  // namespace

bool NiuNiuBattleGame::IsAllPlayersPlay() {
    if (!playerManager) return false;
    for (const PlayerPtr& p : playerManager->InGamePlayers) {
        if (!p || !p->IsPlaying || !IsInGame(*p)) continue;
        if (!p->DonePlay || !SplitShown(*this, *p)) return false;
    }
    return true;
}

void NiuNiuBattleGame::ShowAllPlayerCards() {
    try {
        if (!IsAllPlayersPlay()) return;
        // The graph re-enters this state on every further split event: the hands turn once a round.
        const std::string round = GameRoundId();
        if (m_shownRound == round) return;
        m_shownRound = round;
        isPlayingCard(false);
        playingResultTime(0);
        isPlayingResult(true);
        StartRecycleTimer(0);
        FlipPlayerCards([this] { return CreateSequence(); },
                        [this] { SendLocalEvent(RoundRules::EV_SHOW_CARDS_OK); });
        if (playerManager)
            for (const PlayerPtr& p : playerManager->InGamePlayers)
                if (p && p->IsPlaying) p->DoneShowCard = true;
        SyncPlayers();
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "ShowAllPlayerCards");
    }
}

int32_t NiuNiuBattleGame::GetShowCardHandCount() {
    int32_t count = 0;
    if (!playerManager) return 0;
    for (const PlayerPtr& p : playerManager->InGamePlayers)
        if (p && p->IsPlaying && IsInGame(*p) && !SplitShown(*this, *p)) ++count;
    return count;
}

void NiuNiuBattleGame::Awake() {
    GameServerBase::Awake();
}
