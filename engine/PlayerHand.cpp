/*
 * Runs one seat's hand at a card table: it deals values into a row of card views, scores them,
 * lays out a split and shows the markers and texts. Card values live in the dealt views, so
 * Cards() rebuilds the list from them and SetCards() writes it back. A split fills selectedCards
 * and nonSelectedCards, DecideScore() turns those lists into a score, and the pattern text and
 * DecideResult() read that score. Reset() has to run between games, because the score, the split
 * lists and the running card moves are kept in the hand.
 */
#include "engine/PlayerHand.h"

#include <algorithm>
#include <stdexcept>

#include <fmt/format.h>

#include "cards/CardUtils.h"
#include "cards/RankOnlyComparer.h"
#include "engine/CardReceiver.h"
#include "engine/HandScoreFactory.h"
#include "engine/IBJ21Score.h"
#include "engine/IPaigowScore.h"
#include "engine/PokerCard.h"
#include "engine/PokerUtils.h"
#include "foundation/core/GameUtils.h"
#include "foundation/core/ScriptLocalization.h"
#include "foundation/core/VORN_FormatHelper.h"
#include "platform/runtime/GameObject.h"
#include "platform/runtime/Widgets.h"
#include "platform/tween/Tweens.h"

namespace {

// Signed, so that row sizes compare directly with int32_t indexes and counts, which may be
// negative.
int32_t SizeOf(const std::vector<PokerCard*>& row) {
    return static_cast<int32_t>(row.size());
}

// A sequence from the table's factory; a plain one without a factory.
platform::Sequence NewSequence(const PlayerHand::SequenceFactory& createSequence) {
    return createSequence ? createSequence() : platform::Tweens::NewSequence();
}

// Rows may hold null views, so showing or hiding a whole row goes through this check.
void SetActive(PokerCard* view, bool active) {
    if (view && view->gameObject()) view->gameObject()->SetActive(active);
}

}  // namespace

PlayerHand::PlayerHand() = default;

// Takes over the scene references and settings only. Members not listed, such as m_CardCount,
// isSaved, betChip, the scores and the split lists, start as in a newly built hand, so a clone
// carries no game in progress.
PlayerHand::PlayerHand(const PlayerHand& o)
    : Cloneable(o),
      anchorCards(o.anchorCards),
      showCards(o.showCards),
      PatternText(o.PatternText),
      PatternText2(o.PatternText2),
      TwoCardStartIndex(o.TwoCardStartIndex),
      cardReceiver(o.cardReceiver),
      GameletType(o.GameletType),
      DoubleLayer(o.DoubleLayer),
      SurrenderLayer(o.SurrenderLayer),
      PointerLayer(o.PointerLayer),
      WinLoseText(o.WinLoseText),
      InsuranceLayer(o.InsuranceLayer),
      InsuranceText(o.InsuranceText),
      NoInsuranceLayer(o.NoInsuranceLayer),
      InsuranceWinLoseText(o.InsuranceWinLoseText),
      OnSplitCardCompleteAction(o.OnSplitCardCompleteAction),
      isLocal(o.isLocal) {}

PlayerHand::~PlayerHand() = default;

// The copy constructor leaves the pointers aimed at the source's cards and widgets; this moves
// them to the clone's own. A new pointer field has to be added both there and here, or the clone
// would drive the source's view.
void PlayerHand::RemapReferences(const platform::CloneMap& map) {
    for (auto& v : anchorCards) map.RemapInPlace(v);
    for (auto& v : showCards) map.RemapInPlace(v);
    map.RemapInPlace(PatternText);
    map.RemapInPlace(PatternText2);
    map.RemapInPlace(cardReceiver);
    map.RemapInPlace(DoubleLayer);
    map.RemapInPlace(SurrenderLayer);
    map.RemapInPlace(PointerLayer);
    map.RemapInPlace(WinLoseText);
    map.RemapInPlace(InsuranceLayer);
    map.RemapInPlace(InsuranceText);
    map.RemapInPlace(NoInsuranceLayer);
    map.RemapInPlace(InsuranceWinLoseText);
}

// A hand without rows of its own is not marked as saved, so SaveLook() can still do its work after
// the rows are filled.
void PlayerHand::Awake() {
    if (!isSaved && (!anchorCards.empty() || !showCards.empty())) SaveLook();
}

// ---- properties ----

const std::vector<PokerCard*>& PlayerHand::AnchorCards() const {
    // With a card receiver its rows replace the hand's own, so other methods should ask here and
    // not read the anchorCards field.
    return cardReceiver ? cardReceiver->anchorCards : anchorCards;
}

const std::vector<PokerCard*>& PlayerHand::ShowCards() const {
    return cardReceiver ? cardReceiver->showCards : showCards;
}

// The flag is pushed once to the views of the dealt row. Show cards do not get it, nor do views
// added to the row later.
void PlayerHand::SetIsLocal(bool value) {
    isLocal = value;
    for (PokerCard* v : AnchorCards())
        if (v) v->IsLocal = value;
}

// Builds new Card objects on each call, so changing the returned cards does not change the views.
CardList PlayerHand::Cards() const {
    const auto& row = AnchorCards();
    // m_CardCount may be larger than the row, for example after the rows were changed, so the
    // shorter of the two limits the loop.
    const int32_t n = std::min(m_CardCount, SizeOf(row));
    CardList cards;
    // A negative count would become a huge size_t in reserve().
    cards.reserve(static_cast<size_t>(std::max(n, 0)));
    // An empty slot gives a back card and is not skipped, so that index i in the list stays slot i
    // in the row. SplitShowCards() relies on this.
    for (int32_t i = 0; i < n; ++i)
        cards.push_back(row[i] ? std::make_shared<::Card>(row[i]->GetCard()) : Card::MakeBack());
    return cards;
}

// Cards beyond the row are dropped: seven cards on a row of five views give m_CardCount 5. Views
// past the count keep their old value, but Cards() no longer reads them.
void PlayerHand::SetCards(const CardList& cards) {
    const auto& row = AnchorCards();
    m_CardCount = static_cast<int32_t>(std::min(cards.size(), row.size()));
    for (int32_t i = 0; i < m_CardCount; ++i) {
        PokerCard* view = row[i];
        if (!view) continue;
        // A card that names no real card (a bad value from a peer or a record) shows the back.
        const CardPtr& card = cards[i];
        if (card && Card::IsValidValue(card->ServerValue()))
            view->SetCard(*card);
        else
            view->SetCard(::Card());
        view->IndexOnHand = i;
    }
    // The receiver keeps a count of its own, which has to follow the number of cards placed here.
    if (cardReceiver) cardReceiver->SetReceivedCardCount(m_CardCount);
}

// The score object is made on first use and kept, but it gets the current cards on every call, so
// it cannot lag behind SetCards().
IBJ21Score& PlayerHand::Bj21Score() {
    if (!m_Bj21Score) m_Bj21Score = HandScoreFactory::Installed().MakeBj21Score();
    m_Bj21Score->SetCards(Cards());
    return *m_Bj21Score;
}

// Unlike Bj21Score(), this hands over no cards. The set stays unbuilt until BuildPaigowScore() has
// been given a full five and two split.
IPaigowScore& PlayerHand::PaigowScore() {
    if (!m_PaigowScore) m_PaigowScore = HandScoreFactory::Installed().MakePaigowScore();
    return *m_PaigowScore;
}

float PlayerHand::PayoutRatio() {
    switch (GameletType) {
        case ::GameletType::PAIGOW:
            return PaigowScore().PayoutRatio();
        case ::GameletType::NIU_NIU:
            return m_Score ? m_Score->PayoutRatio() : 1.0f;
        default:
            return 1.0f;
    }
}

// Blackjack is scored afresh here, while NiuNiu and pai gow read the score already made, so
// CheckScore() or DecideScore() comes first. A failure is logged and gives an empty text, which
// hides the label.
std::string PlayerHand::PatternString() {
    try {
        switch (GameletType) {
            case ::GameletType::BJ21:
            case ::GameletType::SP21:
            case ::GameletType::PT21:
                return Bj21Score().PatternString();
            case ::GameletType::PAIGOW:
                return PaigowScore().PatternString();
            case ::GameletType::NONE:
            case ::GameletType::NIU_NIU:
                return m_Score ? m_Score->PatternString() : std::string();
            default:
                return {};
        }
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "PatternString");
        return {};
    }
}

// Reads the marker's own switch, so a marker counts as visible even while a parent is hidden.
// ScreenText() also tests the parents.
bool PlayerHand::MarkerVisible(const platform::GameObject* marker) {
    return marker && marker->activeSelf();
}

void PlayerHand::SetMarkerVisible(platform::GameObject* marker, bool visible) {
    if (marker) marker->SetActive(visible);
}

bool PlayerHand::DoubleLayerVisible() const {
    return MarkerVisible(DoubleLayer);
}
void PlayerHand::SetDoubleLayerVisible(bool visible) {
    SetMarkerVisible(DoubleLayer, visible);
}
bool PlayerHand::SurrenderLayerVisible() const {
    return MarkerVisible(SurrenderLayer);
}
void PlayerHand::SetSurrenderLayerVisible(bool visible) {
    SetMarkerVisible(SurrenderLayer, visible);
}
bool PlayerHand::PointerLayerVisible() const {
    return MarkerVisible(PointerLayer);
}
void PlayerHand::SetPointerLayerVisible(bool visible) {
    SetMarkerVisible(PointerLayer, visible);
}
bool PlayerHand::WinLoseTextVisible() const {
    return WinLoseText && MarkerVisible(WinLoseText->gameObject());
}
void PlayerHand::SetWinLoseTextVisible(bool visible) {
    if (WinLoseText) SetMarkerVisible(WinLoseText->gameObject(), visible);
}

// ---- look and reset ----

void PlayerHand::SaveLook() {
    // Only the first call counts; a later one would store positions already changed by a split
    // animation as the look to return to.
    if (isSaved) return;
    // A receiver's rows are put back by the receiver's own Reset(), so nothing is stored for them
    // here.
    if (!cardReceiver) {
        PokerUtils::SaveValues(anchorCards, cardValues);
        PokerUtils::SaveValues(showCards, cardValues);
    }
    isSaved = true;
}

void PlayerHand::Reset() {
    // The count returns to the full row, not to zero: with five views Cards() gives five entries
    // even before the next SetCards().
    m_CardCount = SizeOf(AnchorCards());
    if (cardReceiver) {
        cardReceiver->Reset();
    } else if (isSaved) {
        // A dealt card keeps its z angle and loses the x and y angles a flip may leave; show cards
        // below are set straight on all three axes.
        PokerUtils::LoadValues(anchorCards, cardValues, [](PokerCard& v) {
            v.SetFlipDegree(0);
            auto& t = v.transform();
            t.localEulerAngles = {0, 0, t.localEulerAngles.z};
            v.SetShowBack(true);
        });
        PokerUtils::LoadValues(showCards, cardValues, [](PokerCard& v) {
            v.SetFlipDegree(0);
            v.transform().localEulerAngles = {0, 0, 0};
            v.SetShowBack(true);
        });
    }
    m_DoneSplitCard = false;
    betChip.Clear();
    // Nothing of the last game may decide this one: a hand that shows no split this game is scored
    // on its own cards, never on the score or the set of the hand this seat held before.
    m_Score.reset();
    // The blackjack score is not dropped, since Bj21Score() gives it the current cards at each
    // use.
    m_PaigowScore.reset();
    selectedCards.clear();
    nonSelectedCards.clear();
    // Without its entry a card move that finishes late finds nothing in OnSplitCardComplete() and
    // returns, so it cannot put an old card into the new game.
    m_seqAnchorCards.clear();
    m_seqShowCards.clear();
    HideCards();
}

// Hides without clearing: the card values stay in the views and can still be read through Cards().
void PlayerHand::HideCards() {
    for (PokerCard* v : AnchorCards()) SetActive(v, false);
    for (PokerCard* v : ShowCards()) SetActive(v, false);
    ShowTextIn(PatternText, {});
    ShowTextIn(PatternText2, {});
    SetDoubleLayerVisible(false);
    SetSurrenderLayerVisible(false);
    SetPointerLayerVisible(false);
    SetWinLoseTextVisible(false);
    SetMarkerVisible(InsuranceLayer, false);
    SetMarkerVisible(NoInsuranceLayer, false);
    if (InsuranceWinLoseText) SetMarkerVisible(InsuranceWinLoseText->gameObject(), false);
}

void PlayerHand::PlaceBet(int64_t betAmount, int64_t unitAmount) {
    betChip.BetAmount = betAmount;
    betChip.UnitAmount = unitAmount;
}

// ---- scoring ----

void PlayerHand::BuildPaigowScore() {
    // The split may name either part, so the sizes decide which list is the five and which the
    // two. With any other sizes, such as 5 and 0 before a split is complete, the set is left as it
    // was.
    IPaigowScore& set = PaigowScore();
    if (selectedCards.size() == 5 && nonSelectedCards.size() == 2)
        set.BuildHand(selectedCards, nonSelectedCards);
    else if (selectedCards.size() == 2 && nonSelectedCards.size() == 5)
        set.BuildHand(nonSelectedCards, selectedCards);
}

void PlayerHand::CheckScore() {
    try {
        switch (GameletType) {
            case ::GameletType::NIU_NIU:
                // A shown split keeps the score its player chose; without one, the best split.
                if (!m_Score) m_Score.emplace(Cards());
                break;
            case ::GameletType::BJ21:
            case ::GameletType::SP21:
            case ::GameletType::PT21:
                // Called for its effect: it makes the score if needed and hands it the current
                // cards.
                Bj21Score();
                break;
            case ::GameletType::PAIGOW:
                BuildPaigowScore();
                break;
            default:
                break;
        }
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "CheckScore");
    }
}

// Scores the split held in the two lists, so SplitShowCards() has to run first. Unlike
// CheckScore() it replaces a NiuNiu score that is already there. For pai gow the outcome goes into
// m_PaigowScore, and the returned optional is not touched.
const std::optional<NiuNiuScore>& PlayerHand::DecideScore() {
    if (GameletType == ::GameletType::PAIGOW) {
        BuildPaigowScore();
    } else if (GameletType == ::GameletType::NIU_NIU) {
        // The score takes the three cards first and the two second. If the player selected the
        // two, the lists change places; any other size keeps the present score.
        if (selectedCards.size() == 3)
            m_Score.emplace(selectedCards, nonSelectedCards);
        else if (selectedCards.size() == 2)
            m_Score.emplace(nonSelectedCards, selectedCards);
    }
    return m_Score;
}

// Compares this hand with the dealer's and gives the factors for the money. A player win at ratio
// 3 gives payoutRatio 3 with signs 1 and -1; a dealer win at ratio 2 gives payoutRatio 2 with
// signs -1 and 1; a tie gives ratio 1 and both signs 0.
NiuNiuGameResult PlayerHand::DecideResult(PlayerHand& dealerHand, float& payoutRatio, int64_t& playerSign,
                                          int64_t& dealerSign) {
    // Set before anything can return. With NN_GAME_RESULT_NONE both signs stay 1, so a caller has
    // to test the result before using them.
    payoutRatio = 1;
    playerSign = 1;
    dealerSign = 1;
    NiuNiuGameResult result = NN_GAME_RESULT_NONE;
    float winRatio = 1;
    float loseRatio = 1;
    switch (GameletType) {
        case ::GameletType::NIU_NIU:
            // A hand not scored yet is scored on the best split of its cards: no result would read
            // as a win for both sides.
            if (!m_Score) CheckScore();
            if (!dealerHand.m_Score) dealerHand.CheckScore();
            // CheckScore() logs a failure and does not pass it on, so a score may still be missing
            // at this point.
            if (!m_Score || !dealerHand.m_Score) return NN_GAME_RESULT_NONE;
            // The outcome is stored in the player's score; the dealer's score is read only for its
            // ratio, which applies when the dealer wins.
            m_Score->DecideResult(*dealerHand.m_Score);
            result = m_Score->GameResult();
            winRatio = m_Score->PayoutRatio();
            loseRatio = dealerHand.m_Score->PayoutRatio();
            break;
        case ::GameletType::BJ21:
        case ::GameletType::SP21:
        case ::GameletType::PT21: {
            IBJ21Score& mine = Bj21Score();
            mine.DecideResult(dealerHand.Bj21Score());
            result = mine.GameResult();
            winRatio = mine.PayoutRatio();
            break;  // a blackjack loss costs the bet once
        }
        case ::GameletType::PAIGOW: {
            // No set is built here, unlike the NiuNiu case: CheckScore() or DecideScore() has to
            // have run on both hands beforehand.
            IPaigowScore& mine = PaigowScore();
            IPaigowScore& dealer = dealerHand.PaigowScore();
            mine.DecideResult(dealer);
            result = mine.GameResult();
            winRatio = mine.PayoutRatio();
            loseRatio = dealer.PayoutRatio();
            break;
        }
        default:
            return NN_GAME_RESULT_NONE;
    }
    switch (result) {
        case NN_GAME_RESULT_PLAYER_WIN:
            payoutRatio = winRatio;
            playerSign = 1;
            dealerSign = -1;
            break;
        case NN_GAME_RESULT_TIE:
            playerSign = 0;
            dealerSign = 0;
            break;
        case NN_GAME_RESULT_DEALER_WIN:
            payoutRatio = loseRatio;
            playerSign = -1;
            dealerSign = 1;
            break;
        default:
            break;
    }
    return result;
}

// ---- pattern texts ----

void PlayerHand::ShowTextIn(platform::Text* widget, const std::string& text) {
    if (!widget || !widget->gameObject()) return;
    // The parent is switched and not the text alone, so whatever else sits under that parent
    // appears and vanishes with it. A text without a parent is switched itself.
    platform::GameObject* holder = widget->gameObject()->parent();
    if (!holder) holder = widget->gameObject();
    // Hiding leaves the old string in the widget, so a reader has to check that the label is
    // active before using its text.
    if (text.empty()) {
        holder->SetActive(false);
        return;
    }
    holder->SetActive(true);
    widget->text = text;
}

// An empty text hides both labels. In pai gow the second label takes the pattern of the two cards;
// in the other games a non-empty text leaves it unchanged.
void PlayerHand::ShowPatternText(const std::string& text) {
    if (text.empty())
        ShowTextIn(PatternText2, {});
    else if (GameletType == ::GameletType::PAIGOW)
        ShowTextIn(PatternText2, PaigowScore().TwoCardPatternString());
    ShowTextIn(PatternText, text);
}

void PlayerHand::ShowPatternText2(const std::string& text) {
    ShowTextIn(PatternText2, text);
}

void PlayerHand::ShowCurrentPattern(const std::string& debugTitle, bool isHide) {
    (void)debugTitle;
    ShowPatternText(isHide ? std::string() : PatternString());
}

// ---- split layout and display ----

std::vector<int32_t> PlayerHand::SplitShowCards(const std::string& debugTitle, const CardList& selected,
                                                const CardList* nonSelected) {
    (void)debugTitle;
    // The result maps each dealt card to its show slot. With cards A B C D E, TwoCardStartIndex 3
    // and B, D selected, B goes to slot 3 and D to 4, while A, C, E fill slots 0 to 2 in sorted
    // order. With A, C, E selected, those take 0 to 2 and the other two take 3 and 4.
    selectedCards = CardUtils::Copy(selected);
    nonSelectedCards = nonSelected ? CardUtils::Copy(*nonSelected) : CardList();

    const CardList cards = Cards();
    CardList named = selectedCards;
    named.insert(named.end(), nonSelectedCards.begin(), nonSelectedCards.end());
    // Dealt cards the split did not name are added to the non-selected part, so a caller may pass
    // the selected cards alone.
    CardList rest = CardUtils::RemoveCards(cards, named);
    // The sort is stable, so cards the comparer treats as equal keep their order and the same
    // split gives the same layout each time.
    std::stable_sort(rest.begin(), rest.end(), RankOnlyComparer(true));
    nonSelectedCards.insert(nonSelectedCards.end(), rest.begin(), rest.end());

    const int32_t showCount = SizeOf(ShowCards());
    // There is one entry for each show slot, not for each card. Entries past the last card keep
    // their own index, and the loop stops at showCount to stay inside the vector.
    std::vector<int32_t> layout = GetShowCardIndexes();
    const bool twoSelected = selected.size() == 2;
    for (int32_t i = 0; i < static_cast<int32_t>(cards.size()) && i < showCount; ++i) {
        int32_t slot;
        // The place within its part decides the slot, and the two-card part is the one shifted by
        // TwoCardStartIndex, whether or not it was the selected one.
        if (const int32_t p = CardUtils::FindCard(selectedCards, cards[i]); p >= 0)
            slot = twoSelected ? p + TwoCardStartIndex : p;
        else
            slot = twoSelected ? CardUtils::FindCard(nonSelectedCards, cards[i])
                               : CardUtils::FindCard(nonSelectedCards, cards[i]) + TwoCardStartIndex;
        // A split from a peer may not fit the row: such a card has no slot.
        layout[i] = slot >= 0 && slot < showCount ? slot : -1;
    }
    return layout;
}

void PlayerHand::PlaySplitCardAnimation(const SequenceFactory& createSequence, const CardList& selected,
                                        const CardList* nonSelected, std::function<void()> onCompletion,
                                        float duration) {
    // The layout call fills the split lists that DecideScore() reads, so these two lines cannot
    // change places. The score is therefore set before any card moves.
    const std::vector<int32_t> layout = SplitShowCards("PlaySplitCardAnimation", selected, nonSelected);
    DecideScore();

    platform::Sequence master = NewSequence(createSequence);
    master.SetTarget(this);
    const auto& anchors = AnchorCards();
    const auto& shows = ShowCards();
    const int32_t count = std::min(m_CardCount, SizeOf(anchors));
    for (int32_t i = 0; i < count; ++i) {
        // Caught for each card, so one that has no slot is logged and stays where it is while the
        // others still move.
        try {
            PokerCard* dealt = anchors[i];
            const int32_t slot = i < static_cast<int32_t>(layout.size()) ? layout[i] : -1;
            if (!dealt || slot < 0 || slot >= SizeOf(shows) || !shows[slot])
                throw std::out_of_range("no show slot for this card");
            PokerCard* shown = shows[slot];
            platform::Sequence seq = NewSequence(createSequence);
            // The address of the sequence's node serves as the key by which the completion
            // callback finds its pair of cards again.
            const void* key = seq.node().get();
            m_seqAnchorCards[key] = dealt;
            m_seqShowCards[key] = shown;
            auto& from = dealt->transform();
            const auto& to = shown->transform();
            // Everything starts at time 0, here and in the master, so all cards move together and
            // the whole takes one duration. The show card is only read for its place, size and
            // angle; the dealt card travels there.
            seq.Insert(0, platform::Tweens::Move(from, to.position(), duration));
            seq.Insert(0, platform::Tweens::Scale(from, to.localScale, duration));
            seq.Insert(0, platform::Tweens::LocalRotate(from, to.localEulerAngles, duration,
                                                        platform::RotateMode::Shortest));
            seq.OnComplete([this, key] { OnSplitCardComplete(key); });
            master.Insert(0, seq);
        } catch (const std::exception& e) {
            VORN_FormatHelper::LogException(
                e, fmt::format("PlaySplitCardAnimation: i={}, showCardIndexes[i]={}, ShowCards.Length={}, "
                               "selectedCards.Count={}, nonSelectedCards.Count={}",
                               i, i < static_cast<int32_t>(layout.size()) ? layout[i] : -1, shows.size(),
                               selectedCards.size(), nonSelectedCards.size()));
        }
    }
    // The callbacks hold a plain this, so the hand has to outlive its sequences.
    master.OnComplete([this, onCompletion = std::move(onCompletion)] {
        m_DoneSplitCard = true;
        if (onCompletion) onCompletion();
    });
}

void PlayerHand::OnSplitCardComplete(const void* key) {
    auto dealtIt = m_seqAnchorCards.find(key);
    auto shownIt = m_seqShowCards.find(key);
    if (dealtIt == m_seqAnchorCards.end() || shownIt == m_seqShowCards.end()) return;
    PokerCard* dealt = dealtIt->second;
    PokerCard* shown = shownIt->second;
    // The pointers are copied out and the entries erased first, so the action at the end may call
    // Reset() without upsetting iterators still in use.
    m_seqAnchorCards.erase(dealtIt);
    m_seqShowCards.erase(shownIt);
    SetActive(dealt, false);
    // The dealt card now lies where the show card is, so handing over the value and switching the
    // views makes the change hard to see.
    shown->SetCard(dealt->GetCard());
    SetActive(shown, true);
    if (OnSplitCardCompleteAction) OnSplitCardCompleteAction(*this, *dealt, *shown);
}

// Flips part of a row and returns the seconds to wait. With five slots, stIdx 3 and count -1,
// count becomes 5, end is limited to 5, cards 0 to 2 show their faces at once and cards 3 and 4
// flip.
float PlayerHand::FlipShowCards(const std::string& debugTitle, const SequenceFactory& createSequence,
                                bool showPattern, int32_t stIdx, int32_t count) {
    // showPattern also picks the row: the show cards with it, the dealt cards without. The limits
    // below come from the show row in both cases, so end is cut to the row in use.
    const auto& row = showPattern ? ShowCards() : AnchorCards();
    const int32_t slots = SizeOf(ShowCards());
    if (stIdx <= 0 || stIdx >= slots) stIdx = 0;
    if (count < 0 || count > slots) count = slots;
    const int32_t end = std::min(stIdx + count, SizeOf(row));
    for (int32_t i = 0; i < std::min(stIdx, SizeOf(row)); ++i)
        if (row[i]) row[i]->Show(true);
    float seconds = 0;
    for (int32_t i = stIdx; i < end; ++i) {
        if (!row[i]) continue;
        row[i]->Flip(debugTitle, false);
        // Overwritten and not added up, because the flips are started together: the result is the
        // last flipped card's time plus 0.1, or 0 if no card flips.
        seconds = row[i]->FlipDuration() + 0.1f;
    }
    if (showPattern) {
        platform::Sequence seq = NewSequence(createSequence);
        seq.SetTarget(this);
        // The text waits for the same time, so the pattern is not given away before the faces are
        // seen.
        seq.AppendInterval(seconds).AppendCallback([this] { ShowCurrentPattern("FlipShowCards", false); });
    }
    return seconds;
}

float PlayerHand::RecycleCards(std::vector<PokerCard*>& recycledCards, bool recycleAnchorCards) {
    ShowTextIn(PatternText, {});
    ShowTextIn(PatternText2, {});
    SetDoubleLayerVisible(false);
    SetSurrenderLayerVisible(false);
    SetWinLoseTextVisible(false);
    HideInsuranceLayer();
    const auto& row = recycleAnchorCards ? AnchorCards() : ShowCards();
    // Added at the end, so one vector can collect the cards of several hands. Null views are
    // copied along, and the vector must not be the row itself.
    recycledCards.insert(recycledCards.end(), row.begin(), row.end());
    return PokerUtils::FlipRight(row, "RecycleCards", true);
}

void PlayerHand::DisplayShowCards(int32_t cardCountPerHand, const CardList& selected,
                                  const CardList* nonSelected) {
    const int32_t selectedCount = static_cast<int32_t>(selected.size());
    // Goes on if two cards are selected or all but two. With five cards per hand, 2 or 3 selected
    // pass; 4 would return here with the view unchanged.
    if (selectedCount != 2 && cardCountPerHand != selectedCount + 2) return;
    for (PokerCard* v : AnchorCards()) SetActive(v, false);
    for (PokerCard* v : ShowCards())
        if (v) v->Show(true);
    // Uses the same layout as the animation, so a split shown at once ends in the same slots as a
    // played one. The dealt views are hidden by now but still supply the values.
    const std::vector<int32_t> layout = SplitShowCards("DisplayShowCards", selected, nonSelected);
    const CardList cards = Cards();
    const auto& shows = ShowCards();
    for (size_t i = 0; i < cards.size() && i < layout.size(); ++i) {
        const int32_t slot = layout[i];
        if (slot >= 0 && slot < SizeOf(shows) && shows[slot]) shows[slot]->SetCard(*cards[i]);
    }
    // Comes after the layout, which fills the lists, and before the pattern text, which reads the
    // score.
    DecideScore();
    ShowCurrentPattern("DisplayShowCards", false);
}

void PlayerHand::DisplaySplitCards() {
    for (PokerCard* v : AnchorCards()) SetActive(v, false);
    for (PokerCard* v : ShowCards())
        if (v) v->Show(false);
}

void PlayerHand::ShowDealtBackCards(const std::string& debugTitle, int32_t count) {
    (void)debugTitle;
    const auto& row = AnchorCards();
    // Views from count onward are left as they are, neither shown nor hidden.
    for (int32_t i = 0; i < std::min(count, SizeOf(row)); ++i)
        if (row[i]) row[i]->Show(false);
}

void PlayerHand::DisplayAnchorCards(int32_t stIdx, int32_t count) {
    const auto& row = AnchorCards();
    // A count of zero or less, or a negative start, turns the whole row to its back.
    const bool anyFace = count > 0 && stIdx >= 0;
    // With stIdx 1 and count 2, cards 1 and 2 show their faces and the rest their backs. Comparing
    // i - stIdx with count avoids a sum that would overflow for a very large count.
    for (int32_t i = 0; i < SizeOf(row); ++i)
        if (row[i]) row[i]->Show(anyFace && i >= stIdx && i - stIdx < count);
    for (PokerCard* v : ShowCards()) {
        if (!v) continue;
        v->SetShowBack(true);
        SetActive(v, false);
    }
    ShowTextIn(PatternText, {});
    ShowTextIn(PatternText2, {});
}

// Each slot maps to itself; SplitShowCards() starts from this and overwrites the entries of the
// dealt cards.
std::vector<int32_t> PlayerHand::GetShowCardIndexes() const {
    std::vector<int32_t> indexes(ShowCards().size());
    for (size_t i = 0; i < indexes.size(); ++i) indexes[i] = static_cast<int32_t>(i);
    return indexes;
}

// ---- blackjack markers ----

std::string PlayerHand::WinLoseString(int64_t amount) {
    // Only amounts from 1 up get a plus sign; zero gets none, and for a loss nothing is put in
    // front here.
    return (amount >= 1 ? "+" : "") + GameUtils::FormatGrouped(amount);
}

void PlayerHand::ShowWinLose(int64_t amount) {
    if (!WinLoseText) return;
    WinLoseText->text = WinLoseString(amount);
    SetWinLoseTextVisible(true);
}

void PlayerHand::ShowInsurance(int64_t amount) {
    try {
        if (!InsuranceLayer || !NoInsuranceLayer || !InsuranceText)
            throw std::logic_error("the hand has no insurance layers");
        // No insurance bought: the two layers exclude each other, so one is switched off whenever
        // the other comes on.
        if (amount < 1) {
            InsuranceLayer->SetActive(false);
            NoInsuranceLayer->SetActive(true);
            return;
        }
        NoInsuranceLayer->SetActive(false);
        InsuranceLayer->SetActive(true);
        InsuranceText->text = ScriptLocalization::Insurance() + " $" + GameUtils::FormatGrouped(amount);
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "ShowInsurance");
    }
}

void PlayerHand::ShowInsuranceWinLose(int64_t amount) {
    try {
        if (!InsuranceWinLoseText) throw std::logic_error("the hand has no insurance result text");
        InsuranceWinLoseText->text = WinLoseString(amount);
        SetMarkerVisible(InsuranceWinLoseText->gameObject(), true);
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "ShowInsuranceWinLose");
    }
}

void PlayerHand::HideInsuranceLayer() {
    // A hand without an insurance layer has nothing to do here, and its other insurance widgets
    // are left alone.
    if (!InsuranceLayer) return;
    InsuranceLayer->SetActive(false);
    SetMarkerVisible(NoInsuranceLayer, false);
    if (InsuranceWinLoseText) SetMarkerVisible(InsuranceWinLoseText->gameObject(), false);
}

// ---- text form ----

std::string PlayerHand::ScreenText() const {
    const auto onView = [](const std::vector<PokerCard*>& row) {
        return std::any_of(row.begin(), row.end(), [](const PokerCard* v) {
            return v && v->gameObject() && v->gameObject()->activeInHierarchy();
        });
    };
    // The show row wins as soon as one of its cards is on view; otherwise the dealt row is read.
    const auto& row = onView(ShowCards()) ? ShowCards() : AnchorCards();
    std::string out;
    for (const PokerCard* v : row) {
        if (!v || !v->gameObject() || !v->gameObject()->activeInHierarchy()) continue;
        const std::string face = v->FaceText();
        if (face.empty()) continue;
        if (!out.empty()) out += ' ';
        out += face;
    }
    // Set before the labels are added, so a pattern or an amount can still follow it.
    if (out.empty()) out = "(no cards)";
    for (const platform::Text* t : {PatternText, PatternText2})
        if (t && t->gameObject() && t->gameObject()->activeInHierarchy() && !t->text.empty())
            out += " \"" + t->text + "\"";
    // WinLoseTextVisible() comes first because it also proves that the text and its object exist,
    // which the next test needs.
    if (WinLoseTextVisible() && WinLoseText->gameObject()->activeInHierarchy() && !WinLoseText->text.empty())
        out += ' ' + WinLoseText->text;
    return out;
}
