/*
 * Draws the NiuNiu table from the current round state: bets, countdown arcs, dealt and split
 * cards, dealer icon and winnings. The redraw methods read players and flags afresh and push them
 * into the seat widgets, so a sync can call them again at any point of a round. The snapshot
 * methods string those redraws together by stage to rebuild a round already under way. A deal runs
 * through shared state: GetPlayerHands prepares the hands, anchorCards fixes the order, and
 * seqCardDict leads each flight's callbacks back to its slot. OnDealCardEnd then lowers the
 * dispatching flag and sends the event that the cards are out.
 */
#include "engine/NiuNiuBattleGame.h"

#include <algorithm>
#include <exception>
#include <memory>

#include "cards/NiuNiuScore.h"
#include "engine/BetChipsUI.h"
#include "engine/LocalBetUI.h"
#include "engine/LocalPlayerUI.h"
#include "engine/PlayerHand.h"
#include "engine/PlayerProfile.h"
#include "engine/PokerCard.h"
#include "foundation/audio/VORN_SoundBase.h"
#include "foundation/core/VORN_FormatHelper.h"
#include "platform/runtime/GameObject.h"
#include "platform/tween/Tweens.h"
#include "rooms/VORN_Player.h"
#include "rooms/VORN_PlayerList.h"

namespace {

using PlayerPtr = GameServerBase::PlayerPtr;

// The widget of a seat; null for a seat number outside the array (seat numbers come from the room).
template <class T>
T* SeatWidget(const std::vector<T*>& widgets, int32_t seatNo) {
    // Seats count from 1 and the array from 0: with 8 widgets, seat 1 gives index 0, seat 8 gives
    // index 7, and seats 0 and 9 give null. The lower bound must be tested first, because a
    // negative number cast to size_t would become huge.
    if (seatNo < 1 || static_cast<size_t>(seatNo) > widgets.size()) return nullptr;
    return widgets[static_cast<size_t>(seatNo - 1)];
}

// A sequence registered with the table; a bare one when the table cannot make one.
platform::Sequence NewSequence(NiuNiuBattleGame& game) {
    platform::Sequence s = game.CreateSequence();
    if (!s) s = platform::Tweens::NewSequence();
    return s;
}

// The playing in-game players on a seat of this table.
std::vector<PlayerPtr> PlayingPlayers(const NiuNiuBattleGame& game) {
    // The result is a separate list, so callers loop over it rather than over the room's own one.
    // A seat that passes here may still have no widget, which is why callers test SeatWidget as
    // well.
    std::vector<PlayerPtr> out;
    if (const VORN_PlayerList* list = game.gamePlayers())
        for (const PlayerPtr& p : *list)
            if (p && p->IsPlaying && game.IsValidSeatNo(p->SeatNo)) out.push_back(p);
    return out;
}

// Accepts a null component, so callers can pass an unfilled array slot or a missing flying card
// directly.
void SetActive(platform::Component* c, bool active) {
    if (c && c->gameObject()) c->gameObject()->SetActive(active);
}

// Cards of `hand` that are not in `minus` (by value, each card of `minus` taken once).
CardList CardsWithout(const CardList& hand, const CardList& minus) {
    // Working on a copy that shrinks keeps duplicates right: a hand valued 5, 5, 9 minus one 5
    // leaves 5, 9, not just 9. Values in `minus` that the hand lacks have no effect, and the
    // hand's order is kept.
    std::vector<int32_t> left = Card::ToValues(minus);
    CardList out;
    for (const CardPtr& c : hand) {
        auto it = std::find(left.begin(), left.end(), Card::ServerValueOf(c));
        if (it != left.end())
            left.erase(it);
        else
            out.push_back(c);
    }
    return out;
}

// The sequence of a card callback, without the callback keeping its own sequence alive.
using WeakNode = std::weak_ptr<platform::detail::TweenNode>;
// Once the node is gone this wraps a null pointer. The deal callbacks then find no entry for it in
// seqCardDict and return without touching a card.
platform::Sequence Lock(const WeakNode& node) {
    return platform::Sequence(node.lock());
}

// The most specific setting wins: the slot's own uniform scale, then the table's scale if at least
// one axis is set, then whatever scale the slot has now. A table scale of all zeros therefore
// means "not set", not "shrink to nothing".
platform::Vector3 DealTargetScale(const NiuNiuBattleGame& game, const PokerCard& slot) {
    if (slot.DealCardScale > 0) return {slot.DealCardScale, slot.DealCardScale, slot.DealCardScale};
    const platform::Vector3& t = game.DealCardTargetScale;
    if (t.x != 0 || t.y != 0 || t.z != 0) return t;
    return slot.transform().localScale;
}

// A card's own positive scale applies to all three axes. Otherwise the fold holder's scale, or 1
// without a holder, is multiplied by FoldCardBoxScale and z stays 1: 0.8 times 0.5 gives {0.4,
// 0.4, 1}.
platform::Vector3 RecycleScale(const NiuNiuBattleGame& game, const PokerCard& card) {
    if (card.RecycleCardScale > 0)
        return {card.RecycleCardScale, card.RecycleCardScale, card.RecycleCardScale};
    const float s = (game.FoldCardHolder ? game.FoldCardHolder->cardScale : 1.0f) * game.FoldCardBoxScale;
    return {s, s, 1};
}

// Returns true when the product fits in 64 bits. After false, `out` holds a wrapped number and
// must not be used.
bool Multiply(int64_t a, int64_t b, int64_t& out) {
    return !__builtin_mul_overflow(a, b, &out);
}

}  // namespace

// ---- seats and bets ----

void NiuNiuBattleGame::RedrawPlayerBets(int32_t forSeatNo) {
    // A seat number of 0 or less redraws all playing seats; a positive one limits the work to that
    // seat.
    try {
        const int32_t dealer = DealerSeatNo();
        for (const PlayerPtr& p : PlayingPlayers(*this)) {
            if (forSeatNo > 0 && p->SeatNo != forSeatNo) continue;
            // The avatar is bound before the bet checks below, so the dealer and players who have
            // not bet yet still get theirs drawn.
            if (PlayerProfile* profile = SeatWidget(profiles, p->SeatNo))
                profile->ShowPlayer("RedrawPlayerBets", p.get(), true);
            // The dealer places no stake, and a unit of 0 or less gives nothing to draw.
            if (p->SeatNo == dealer || !p->DoneBet || p->LastBetUnitAmount <= 0) continue;
            int64_t stake = 0;
            // The stake is count times unit, so 3 units of 100 show as 300. If that overflows,
            // neither the hand nor the chips are updated for this seat.
            if (!Multiply(p->LastBetAmount, p->LastBetUnitAmount, stake)) continue;
            if (PlayerHand* hand = SeatWidget(PlayerHands, p->SeatNo))
                hand->PlaceBet(p->LastBetAmount, p->LastBetUnitAmount);
            if (BetChipsUI* chips = SeatWidget(BetChips, p->SeatNo))
                chips->ShowBet(stake, p->LastBetUnitAmount);
        }
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "RedrawPlayerBets");
    }
}

void NiuNiuBattleGame::RedrawInGamePlayer(int32_t seatNo) {
    try {
        if (!IsValidSeatNo(seatNo)) return;
        PlayerPtr player = GetPlayer(seatNo);
        if (!player) return;
        PlayerProfile* profile = SeatWidget(profiles, seatNo);
        // A player who is already in the round and whose avatar is in one of these two states is
        // left alone, so repeated calls cost nothing. A seat without an avatar widget never takes
        // this exit and is redrawn on each call.
        if (player->IsPlaying && profile &&
            (profile->State() == PROFILE_STATE::NONE || profile->State() == PROFILE_STATE::EXIT_NEXT_ROUND))
            return;
        // Must be set before RedrawPlayerBets, which goes through PlayingPlayers and would skip a
        // player not yet marked as playing.
        player->IsPlaying = true;
        if (profile) profile->State(PROFILE_STATE::NONE);
        RedrawPlayerBets(seatNo);
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "RedrawInGamePlayer");
    }
}

// ---- resetting the table ----

void NiuNiuBattleGame::InitUI(const std::string& debugTitle, bool resetPlayer) {
    try {
        GameServerBase::InitUI(debugTitle, resetPlayer);
        if (localBetUI) localBetUI->Reset();
        if (localPlayerUI) localPlayerUI->Reset();
        // The players' own round data is cleared only on request. A snapshot replay passes false,
        // because it still has to draw from those bets and hands.
        if (resetPlayer && gamePlayers())
            for (const PlayerPtr& p : *gamePlayers())
                if (p) p->NewGame(this);
        for (PlayerProfile* profile : profiles)
            if (profile) profile->NewGame();
        for (PlayerHand* hand : PlayerHands)
            if (hand) hand->Reset();
        // Flying cards left visible by an interrupted deal are hidden here, since their landing
        // callback may never run.
        for (PokerCard* card : MovingCards) SetActive(card, false);
        for (BetChipsUI* chips : BetChips)
            if (chips) chips->Show("InitUI", false);
        // Comes after the NewGame calls above, so that the state of the seats in play is settled
        // last.
        for (const PlayerPtr& p : PlayingPlayers(*this))
            if (PlayerProfile* profile = SeatWidget(profiles, p->SeatNo)) profile->State(PROFILE_STATE::NONE);
        StopRecycleTimer("Base_InitUI", false);
        DisplayPlayers("InitUI-" + debugTitle);
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "InitUI");
    }
}

// Passing no player empties the avatar at each seat, whether or not somebody is playing there.
void NiuNiuBattleGame::ResetProfiles() {
    for (PlayerProfile* profile : profiles)
        if (profile) profile->ShowPlayer("ResetProfiles", nullptr, false);
}

void NiuNiuBattleGame::ShowTableCurrentStatus(int32_t state) {
    try {
        // A seat counts only if it has both an avatar and a hand widget and its player carries the
        // "BJ21Hand" entry. State 1 draws nothing. States 2 and 3 pass different numbers, but
        // ShowPlayerCards ignores its argument and redraws by the players' own flags.
        for (const PlayerPtr& p : PlayingPlayers(*this)) {
            if (!SeatWidget(profiles, p->SeatNo) || !SeatWidget(PlayerHands, p->SeatNo)) continue;
            if (!p->GetExtData("BJ21Hand")) continue;
            if (state == 3)
                ShowPlayerCards(2);
            else if (state != 1)
                ShowPlayerCards(1);
        }
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "ShowTableCurrentStatus");
    }
}

// ---- the arcs ----

void NiuNiuBattleGame::ResetProfileTimer() {
    // Hides the arcs on all seats, including those whose player has left the round and would be
    // missed by PlayingPlayers.
    for (PlayerProfile* profile : profiles)
        if (profile) profile->IsShowArc(false);
}

void NiuNiuBattleGame::ShowPlayerTimer(float elapsedSeconds, float timeoutSeconds, int32_t timerType) {
    // Clearing first means that a seat which has since bet or played loses its arc, as the loop
    // below only switches arcs on.
    ResetProfileTimer();
    const int32_t dealer = DealerSeatNo();
    for (const PlayerPtr& p : PlayingPlayers(*this)) {
        PlayerProfile* profile = SeatWidget(profiles, p->SeatNo);
        if (!profile) continue;
        // Type 1 is the betting countdown, which leaves out the dealer and those who have bet.
        // Type 2 is the playing countdown for those who have not played, dealer included. With
        // another type no arc is shown.
        const bool show =
            (timerType == 2 && !p->DonePlay) || (timerType == 1 && p->SeatNo != dealer && !p->DoneBet);
        if (!show) continue;
        profile->ShowArc();
        // Without a positive timeout the arc is shown but its length is left as it was, which also
        // avoids dividing by zero.
        if (timeoutSeconds > 0) {
            profile->TimeoutSeconds = timeoutSeconds;
            // The arc is the share of time left: 5 of 20 seconds gone gives 0.75. The clamp keeps
            // a late sync, say 25 of 20 seconds, at 0 instead of -0.25.
            profile->Arc(std::clamp(1.0f - elapsedSeconds / timeoutSeconds, 0.0f, 1.0f));
        }
    }
}

// ---- cards ----

void NiuNiuBattleGame::ShowPlayerCards(int32_t) {
    try {
        // During a deal the flight callbacks reveal the slots one by one. Drawing whole hands now
        // would show cards that are still in the air.
        if (isDispatchingCards()) return;
        const int32_t perHand = GetDealCountPerHand();
        for (const PlayerPtr& p : PlayingPlayers(*this)) {
            PlayerHand* hand = SeatWidget(PlayerHands, p->SeatNo);
            if (!hand) continue;
            const CardList& cards = p->HandCards();
            // An empty hand leaves the widget as it is; clearing it is left to InitUI.
            if (!cards.empty()) {
                hand->SetCards(cards);
                // The faces stay hidden until the player has played, even though the widget
                // already holds the real cards.
                if (!p->DonePlay)
                    hand->ShowDealtBackCards("ShowPlayerCards-1", static_cast<int32_t>(cards.size()));
            }
            // Either group may have been stored as the selected one: with five cards per hand, a
            // size of 2 or 3 is accepted. The split is drawn once the player is marked as split
            // and this widget is not, so a widget that has already split is not laid out again on
            // each sync.
            const size_t selected = p->SelectedCards.size();
            if (p->DonePlay && (selected == 2 || static_cast<int32_t>(selected) == perHand - 2) &&
                p->DoneSplitCard && !hand->DoneSplitCard()) {
                // The hand is laid out as backs first, so a client that missed the deal has cards
                // on the table to split.
                hand->ShowDealtBackCards("ShowPlayerCards-2", static_cast<int32_t>(cards.size()));
                hand->SplitShowCards("ShowPlayerCards-2", p->SelectedCards, &p->NonSelectedCards);
                hand->DisplaySplitCards();
            }
            // Tested apart from the split above, so a player who has shown is drawn open even when
            // the split step was skipped.
            if (p->DoneShowCard) hand->DisplayShowCards(perHand, p->SelectedCards, &p->NonSelectedCards);
            if (p->IsCloseCards)
                if (PlayerProfile* profile = SeatWidget(profiles, p->SeatNo))
                    profile->ShowRecycleCardLayer(true);
        }
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "ShowPlayerCards");
    }
}

// Besides returning the hands, this loads each widget with its player's cards and refreshes
// localCards, so it must run before a deal reads the slots.
std::vector<PlayerHand*> NiuNiuBattleGame::GetPlayerHands() {
    std::vector<PlayerHand*> hands;
    const int32_t n = SeatCount();
    if (n <= 0) return hands;
    // Deal order: the seat after the dealer first, the dealer last.
    // The dealer's seat comes from the room: wide arithmetic, and any value lands on the ring.
    const int64_t dealer = DealerSeatNo();
    // Cleared up front so that a local player who sits out does not keep last round's cards.
    localCards.clear();
    for (int32_t k = 0; k < n; ++k) {
        // With 6 seats and dealer 4, k = 0 to 5 gives seats 5, 6, 1, 2, 3, 4. Adding n before the
        // second modulo handles a negative dealer: -1 with k = 0 gives -1 + 6 = 5, so seat 6.
        const int32_t seatNo = static_cast<int32_t>(((dealer + k) % n + n) % n) + 1;
        PlayerPtr p = GetPlayer(seatNo);
        if (!p || !p->IsPlaying) continue;
        PlayerHand* hand = SeatWidget(PlayerHands, seatNo);
        if (!hand) continue;
        hand->SetCards(p->HandCards());
        hand->SetIsLocal(p->IsLocal());
        if (p->IsLocal()) localCards = p->HandCards();
        hands.push_back(hand);
    }
    return hands;
}

// ---- the deal ----

platform::Sequence NiuNiuBattleGame::PlayDealCardAnimation(bool noAnimation, float elapsedSeconds) {
    // Collects the slots card by card, not hand by hand: with hands A and B the order is A0, B0,
    // A1, B1 and so on. The overload below deals in exactly this order.
    anchorCards.clear();
    try {
        const std::vector<PlayerHand*> hands = GetPlayerHands();
        const int32_t perHand = GetDealCountPerHand();
        for (int32_t i = 0; i < perHand; ++i)
            for (PlayerHand* hand : hands) {
                const auto& slots = hand->AnchorCards();
                if (i < static_cast<int32_t>(slots.size()) && slots[static_cast<size_t>(i)])
                    anchorCards.push_back(slots[static_cast<size_t>(i)]);
            }
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "PlayDealCardAnimation");
    }
    // Stands outside the try block, so after a failure the deal still goes ahead with the slots
    // collected so far, and with none it is reported as over.
    return PlayDealCardAnimation(anchorCards, noAnimation, elapsedSeconds);
}

platform::Sequence NiuNiuBattleGame::PlayDealCardAnimation(const std::vector<PokerCard*>& anchors,
                                                           bool noAnimation, float elapsedSeconds) {
    // Nothing to fly (no seat widgets): the deal is over at once.
    if (anchors.empty()) {
        // OnDealCardEnd runs before this call returns, so its listeners act before the caller has
        // stored the empty sequence.
        DispatchCardDuration = 0;
        OnDealCardEnd();
        return {};
    }
    try {
        // Entries of a deal that was killed before its cards landed name ended sequences.
        seqCardDict.clear();
        platform::Sequence deal = NewSequence(*this);
        int32_t groupSize = 1;
        if (BatchDeal) {
            int32_t inGame = 0;
            if (const VORN_PlayerList* list = gamePlayers())
                for (const PlayerPtr& p : *list)
                    if (p && p->IsPlaying && IsValidSeatNo(p->SeatNo)) ++inGame;
            // At least 1, because the slot index is taken modulo this number further down.
            groupSize = std::max(1, inGame);
        }
        float groupStart = 0;
        float lastDuration = 0;
        const std::vector<PokerCard*> slots = anchors;  // the caller may pass our own anchorCards
        for (size_t i = 0; i < slots.size(); ++i) {
            PokerCard* slot = slots[i];
            PokerCard* moving = i < MovingCards.size() ? MovingCards[i] : nullptr;
            if (!slot) continue;
            if (!moving) {
                // More slots than flying cards: the card lands at once.
                slot->animMovingCard = nullptr;
                // This slot gets no flight and no callback, so the landing steps of
                // OnDealCardComplete are done here, including the hand-over to the local player's
                // own view.
                slot->gameObject()->SetActive(true);
                slot->SetShowBack(true);
                if (slot->IsLocal && localPlayerUI)
                    localPlayerUI->DispatchCard(slot->IndexOnHand, std::make_shared<Card>(slot->GetCard()));
                continue;
            }
            // The callbacks reach the flying card through this link, so it has to be set before
            // the sequence can run.
            slot->animMovingCard = moving;
            if (DealCardHolder) moving->InitValueWithCard(*DealCardHolder);
            if (DealCardFromParent) moving->gameObject()->SetParent(DealCardFromParent, true);
            // The slot stays hidden until its flight lands; otherwise the card would be seen at
            // both ends of its path.
            slot->gameObject()->SetActive(false);
            auto& mt = moving->transform();
            // Placed after the change of parent and before the tweens are built, since the first
            // move's target is computed from this position.
            if (DealCardHolder) mt.SetPosition(DealCardHolder->transform().position());
            mt.localScale = DealCardScale;
            moving->gameObject()->SetActive(true);

            platform::Sequence card = NewSequence(*this);
            const void* key = card.node().get();
            // The node's address is the key that the callbacks look up. It identifies a flight
            // only while that sequence lives, so the entry is erased on landing.
            seqCardDict[key] = slot;
            const WeakNode weak = card.node();
            const auto& st = slot->transform();
            // Timeline of one card: from 0 to 0.1 s it slides out of the box, then
            // OnDealCardMiddle runs, and from 0.1 to 0.25 s it flies to the slot. Scaling and
            // turning also start at 0.1 s but last until 0.35 s, so they end the flight.
            card.AppendCallback([this, weak] { OnDealCardStart(Lock(weak)); })
                .Append(platform::Tweens::Move(mt, mt.position() + DealCardOfBoxDistance, 0.1f))
                .AppendCallback([this, weak] { OnDealCardMiddle(Lock(weak)); })
                .Append(platform::Tweens::Move(mt, st.position(), 0.15f))
                .Insert(0.1f, platform::Tweens::Scale(mt, DealTargetScale(*this, *slot), 0.25f))
                .Insert(0.1f, platform::Tweens::LocalRotate(mt, st.localEulerAngles, 0.25f,
                                                            platform::RotateMode::Shortest));
            card.OnComplete([this, weak] { OnDealCardComplete(Lock(weak)); });
            if (!BatchDeal) {
                // One card after another: ten flights of 0.35 s take about 3.5 s.
                deal.Append(card);
            } else {
                // Groups of one card per player: a group starts when the last flight of the one before ends.
                if (i > 0 && i % static_cast<size_t>(groupSize) == 0) groupStart += lastDuration;
                // With four players and flights of 0.35 s, cards 0 to 3 start at 0, cards 4 to 7
                // at 0.35 s and cards 8 to 11 at 0.7 s.
                deal.Insert(groupStart, card);
                lastDuration = card.Duration();
            }
        }
        // Attached before the jumps below, so that a deal finished by Complete also reports its
        // end.
        deal.OnComplete([this] { OnDealCardEnd(); });
        DispatchCardDuration = deal.Duration() + deal.Delay();
        // Without animation the deal is run to its end at once, callbacks included, because it is
        // the callbacks that reveal the slots. A positive elapsed time instead joins the deal
        // where it should be by now.
        if (noAnimation)
            deal.Complete(true);
        else if (elapsedSeconds > 0)
            deal.Goto(elapsedSeconds, true);
        return deal;
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "PlayDealCardAnimation");
        return {};
    }
}

void NiuNiuBattleGame::OnDealCardStart(const platform::Sequence& cardSequence) {
    try {
        // A flight whose entry is gone, for example after a newer deal cleared the map, is
        // ignored.
        auto it = seqCardDict.find(cardSequence.node().get());
        if (it == seqCardDict.end() || !it->second || !it->second->animMovingCard) return;
        PokerCard* moving = it->second->animMovingCard;
        if (DealCardFromParent) moving->gameObject()->SetParent(DealCardFromParent, true);
        // The card that has just left the box becomes the last sibling, after those dealt before
        // it.
        moving->gameObject()->SetAsLastSibling();
        if (VORN_SoundBase* sound = VORN_SoundBase::Instance()) sound->PlayDealCardSound();
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "OnDealCardStart");
    }
}

void NiuNiuBattleGame::OnDealCardMiddle(const platform::Sequence& cardSequence) {
    try {
        auto it = seqCardDict.find(cardSequence.node().get());
        // Without a target parent the card simply finishes its flight under the parent it started
        // with.
        if (it == seqCardDict.end() || !it->second || !it->second->animMovingCard || !DealCardToParent)
            return;
        PokerCard* moving = it->second->animMovingCard;
        moving->gameObject()->SetParent(DealCardToParent, true);
        moving->gameObject()->SetAsLastSibling();
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "OnDealCardMiddle");
    }
}

void NiuNiuBattleGame::OnDealCardComplete(const platform::Sequence& cardSequence) {
    try {
        auto it = seqCardDict.find(cardSequence.node().get());
        if (it == seqCardDict.end()) return;
        PokerCard* slot = it->second;
        // The entry goes before the slot is shown, so a second completion of the same sequence
        // finds nothing and cannot hand the card to the local player twice.
        seqCardDict.erase(it);
        if (!slot) return;
        // The flying card and the slot swap visibility here; the slot shows its back, as the play
        // has yet to open it.
        SetActive(slot->animMovingCard, false);
        slot->gameObject()->SetActive(true);
        slot->SetShowBack(true);
        if (slot->IsLocal && localPlayerUI)
            localPlayerUI->DispatchCard(slot->IndexOnHand, std::make_shared<Card>(slot->GetCard()));
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "OnDealCardComplete");
    }
}

void NiuNiuBattleGame::OnDealCardEnd() {
    // The flag is lowered before the event goes out: a listener that redraws the hands would
    // otherwise be turned away by ShowPlayerCards.
    isDispatchingCards(false);
    SendLocalEvent(RoundRules::EV_DISPATCH_CARDS_OK);
}

// ---- gathering ----

void NiuNiuBattleGame::RecycleCardEnd(const std::vector<PokerCard*>&) {
    if (VORN_SoundBase* sound = VORN_SoundBase::Instance()) sound->PlayShuffleCardSound();
}

void NiuNiuBattleGame::PlayRecycleCardAnimation(const std::vector<PokerCard*>& recycleCards,
                                                std::function<void()> finishAction) {
    try {
        platform::Sequence seq = NewSequence(*this);
        for (PokerCard* card : recycleCards) {
            if (!card) continue;
            // Called before the tweens below are built, so the card is prepared before its way to
            // the fold pile is set up.
            card->ReadyToRecycle();
            auto& ct = card->transform();
            platform::Sequence one = platform::Tweens::NewSequence();
            // Without a fold holder there is nowhere to go, so the cards only shrink and turn in
            // place.
            if (FoldCardHolder)
                one.Insert(0, platform::Tweens::Move(ct, FoldCardHolder->transform().position(), 0.25f));
            one.Insert(0, platform::Tweens::Scale(ct, RecycleScale(*this, *card), 0.25f))
                .Insert(0,
                        platform::Tweens::LocalRotate(ct, {0, 0, 30}, 0.25f, platform::RotateMode::Shortest));
            // All cards are inserted at time 0 and gather together, so the length does not grow
            // with their number.
            seq.Insert(0, one);
        }
        // With cards to gather, the sound plays at 0.25 s and finishAction runs after another 0.5
        // s, at 0.75 s. An empty list still plays the sound and finishes after 0.5 s.
        seq.AppendCallback([this, recycleCards] { RecycleCardEnd(recycleCards); }).AppendInterval(0.5f);
        seq.OnComplete([finishAction = std::move(finishAction)] {
            if (finishAction) finishAction();
        });
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "PlayRecycleCardAnimation");
    }
}

// ---- showing ----

float NiuNiuBattleGame::FlipPlayerCards(std::function<platform::Sequence()> createSequence,
                                        std::function<void()> onCompletion) {
    float interval = 0;
    try {
        // The caller may supply its own sequences; by default they are registered with the table.
        PlayerHand::SequenceFactory factory =
            createSequence ? createSequence
                           : PlayerHand::SequenceFactory([this] { return NewSequence(*this); });
        for (const PlayerPtr& p : PlayingPlayers(*this)) {
            PlayerHand* hand = SeatWidget(PlayerHands, p->SeatNo);
            // Hands that have not been split on screen are not flipped and add no time to the
            // wait.
            if (!hand || !hand->DoneSplitCard()) continue;
            interval = hand->FlipShowCards("FlipPlayerCards", factory, true, -1, -1) + 0.1f;
        }
        platform::Sequence seq = factory();
        if (!seq) {
            // No tween clock to wait on: the flip is over at once.
            if (onCompletion) onCompletion();
            return interval;
        }
        if (VORN_SoundBase* sound = VORN_SoundBase::Instance()) sound->PlayFlipCardSound();
        // The callback is moved only here, after the early exit above has had its chance to call
        // it.
        seq.AppendInterval(interval).OnComplete([onCompletion = std::move(onCompletion)] {
            if (onCompletion) onCompletion();
        });
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "FlipPlayerCards");
        // A failure before the wait is set up still reports completion, so whoever waits for the
        // flip is not left hanging.
        if (onCompletion) onCompletion();
    }
    return interval;
}

void NiuNiuBattleGame::PlaySplitCardAnimation(int32_t seatNo, CardList selectedCards,
                                              CardList nonSelectedCards, std::function<void()> onCompletion,
                                              float duration) {
    // An invalid or empty seat gives null here; the callback still runs then, but no player is
    // marked or synced.
    PlayerPtr player = IsValidSeatNo(seatNo) ? GetPlayer(seatNo) : nullptr;
    // The split is marked on the player once it has been shown (or could not be). The hand's
    // animation belongs to the hand, which may outlive this game (leaving the table).
    auto finish = [self = platform::Weak<NiuNiuBattleGame>(this), player,
                   onCompletion = std::move(onCompletion)] {
        // If the game is gone by the time the hand's animation ends, neither the callback nor the
        // sync may run.
        if (!self) return;
        if (onCompletion) onCompletion();
        // The game is tested again because onCompletion may itself have closed the table. The
        // callback therefore runs while DoneSplitCard has not yet been set by this split.
        if (player && self) {
            player->DoneSplitCard = true;
            self->SyncTargetPlayer(player);
        }
    };
    try {
        if (!player) {
            finish();
            return;
        }
        const CardList& hand = player->HandCards();
        // Mend a play that does not name both groups from the hand itself.
        if (selectedCards.empty() && !nonSelectedCards.empty()) {
            // Given three of five cards, the other two become the selected group; the last branch
            // does the reverse.
            selectedCards = CardsWithout(hand, nonSelectedCards);
        } else if (selectedCards.empty() && nonSelectedCards.empty()) {
            // The best split is worked out for five-card hands alone. With another size both
            // groups stay empty and are passed on like that.
            if (hand.size() == 5) {
                NiuNiuScore best(hand);
                selectedCards = best.TwoCards();
                nonSelectedCards = best.ThreeCards();
            }
        } else if (nonSelectedCards.empty()) {
            nonSelectedCards = CardsWithout(hand, selectedCards);
        }
        PlayerHand* handUI = SeatWidget(PlayerHands, seatNo);
        // A missing widget must not hold up the round: the split counts as shown and is synced at
        // once.
        if (!handUI) {
            finish();
            return;
        }
        // The widget takes the player's current hand first, so the split works on the same cards
        // as the groups above.
        handUI->SetCards(hand);
        handUI->PlaySplitCardAnimation([this] { return NewSequence(*this); }, selectedCards,
                                       &nonSelectedCards, std::move(finish), duration);
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "PlaySplitCardAnimation");
    }
}

// ---- snapshot stages ----

void NiuNiuBattleGame::ShowSnapshot_NewGame() {
    // The players' data is kept, because the stages replayed after this one draw their bets and
    // cards from it.
    InitUI("ShowSnapshotByStage", false);
}

void NiuNiuBattleGame::ShowSnapshot_DealerIcon() {
    if (!DealerIcon) return;
    const int32_t seatNo = DealerSeatNo();
    // The holders are indexed by the seat number itself, unlike the seat widgets: seat 3 uses
    // holder 3, and 0 is a valid index. A number outside the array leaves the icon where it is.
    if (seatNo < 0 || static_cast<size_t>(seatNo) >= DealerIconHolders.size()) return;
    platform::GameObject* holder = DealerIconHolders[static_cast<size_t>(seatNo)];
    if (!holder) return;
    DealerIcon->transform().SetPosition(holder->transform().position());
    DealerIcon->SetActive(true);
}

void NiuNiuBattleGame::ShowSnapshot_PlayerBetBegin() {
    // The avatars first: binding an avatar to its player the first time resets its arc.
    RedrawPlayerBets(0);
    if (isBetting()) ShowPlayerTimer(bettingTime(), static_cast<float>(GetTimeoutForBet()), 1);
}

void NiuNiuBattleGame::ShowSnapshot_PlayerBetEnd() {
    // The arcs go first, as betting is over for all seats, including those that never bet.
    ResetProfileTimer();
    RedrawPlayerBets(0);
}

void NiuNiuBattleGame::ShowSnapshot_DispatchCardsBegin() {
    // When the deal is no longer running it is completed at once; otherwise it is joined at the
    // time already spent. In the first case EV_DISPATCH_CARDS_OK has been sent before
    // DispatchCardsSequence is assigned.
    DispatchCardsSequence = PlayDealCardAnimation(!isDispatchingCards(), dispatchingCardsTime());
}

void NiuNiuBattleGame::ShowSnapshot_DispatchCardsEnd() {
    ShowPlayerCards(0);
}

void NiuNiuBattleGame::ShowSnapshot_PlayCardsBegin() {
    // On a replay after the play phase the flag is down, so the cards are drawn without starting a
    // countdown.
    if (isPlayingCard()) ShowPlayerTimer(playingCardTime(), static_cast<float>(GetTimeoutForPlayCard()), 2);
    ShowPlayerCards(0);
}

void NiuNiuBattleGame::ShowSnapshot_PlayCardsEnd() {
    ResetProfileTimer();
    ShowPlayerCards(0);
}

void NiuNiuBattleGame::ShowSnapshot_ShowWinLoseBegin() {
    // Net wins are shown only while the result phase is running, so a replay outside it does not
    // bring old amounts back.
    if (!isPlayingResult()) return;
    for (const PlayerPtr& p : PlayingPlayers(*this))
        if (PlayerProfile* profile = SeatWidget(profiles, p->SeatNo))
            profile->ShowNetWinString(p->NetWinAmount);
}

void NiuNiuBattleGame::ShowSnapshot_ShowWinLoseEnd() {
    for (const PlayerPtr& p : PlayingPlayers(*this))
        if (PlayerProfile* profile = SeatWidget(profiles, p->SeatNo)) profile->StopShowWinning();
}

void NiuNiuBattleGame::ShowSnapshotByStage(int32_t stage) {
    try {
        switch (static_cast<GAMETABLE_SNAPSHOT_STAGE>(stage)) {
            case GAMETABLE_SNAPSHOT_STAGE::TSS_NEW_GAME:
                ShowSnapshot_NewGame();
                break;
            case GAMETABLE_SNAPSHOT_STAGE::TSS_DEALER_ICON:
                ShowSnapshot_DealerIcon();
                break;
            case GAMETABLE_SNAPSHOT_STAGE::TSS_PLAYER_BET_BEGIN:
                ShowSnapshot_PlayerBetBegin();
                break;
            case GAMETABLE_SNAPSHOT_STAGE::TSS_PLAYER_BET_END:
                ShowSnapshot_PlayerBetEnd();
                break;
            case GAMETABLE_SNAPSHOT_STAGE::TSS_DISPATCH_CARDS_BEGIN:
                ShowSnapshot_DispatchCardsBegin();
                break;
            case GAMETABLE_SNAPSHOT_STAGE::TSS_DISPATCH_CARDS_END:
                ShowSnapshot_DispatchCardsEnd();
                break;
            case GAMETABLE_SNAPSHOT_STAGE::TSS_PLAY_CARDS_BEGIN:
                ShowSnapshot_PlayCardsBegin();
                break;
            case GAMETABLE_SNAPSHOT_STAGE::TSS_PLAY_CARDS_END:
                ShowSnapshot_PlayCardsEnd();
                break;
            case GAMETABLE_SNAPSHOT_STAGE::TSS_SHOW_WINLOSE_BEGIN:
                ShowSnapshot_ShowWinLoseBegin();
                break;
            case GAMETABLE_SNAPSHOT_STAGE::TSS_SHOW_WINLOSE_END:
                ShowSnapshot_ShowWinLoseEnd();
                break;
            default:
                break;
        }
        // Checked after each stage, whichever it was, so a client that arrives while cards are
        // being gathered picks up the timer at the elapsed time.
        if (isRecyclingCards()) StartRecycleTimer(recyclingCardsTime());
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "ShowSnapshotByStage");
    }
}

void NiuNiuBattleGame::ShowSnapshotByStages(std::span<const int32_t> stages) {
    // The order of the list matters, since later stages draw over earlier ones. A stage that
    // throws is logged inside ShowSnapshotByStage and the next one still runs.
    for (int32_t stage : stages) ShowSnapshotByStage(stage);
}

void NiuNiuBattleGame::RefreshGameFlags() {
    // OnGameFlagsChanged repeats this about once a second during a synced round, so these steps
    // must bear repetition: each one sets arcs and timers from the current elapsed time instead of
    // adding to them.
    if (isBetting()) ShowSnapshot_PlayerBetBegin();
    if (isPlayingCard()) ShowSnapshot_PlayCardsBegin();
    // Arcs are cleared only when neither countdown is running; the two calls above do their own
    // clearing.
    if (!isBetting() && !isPlayingCard()) ResetProfileTimer();
    if (isPlayingResult()) StartRecycleTimer(playingResultTime());
}
