/*
 * Runs one arranging turn from the deal to the play. Showing a hand copies the cards, fills the
 * slots, marks the hinted ones, reveals the buttons and starts the turn's cues. Moving a card
 * rewrites the selection flags and sends an event to the flow graph, whose steps redraw the
 * pattern and decide whether the play button may be pressed. Card slots, hint flags, selection
 * flags and the copied hand all share one index, so their order must stay the same. Awake has to
 * run first, since it builds the graph and sizes the flags.
 */
#include "engine/LocalPlayerUI.h"

#include <algorithm>
#include <exception>

#include "cards/NiuNiuScore.h"
#include "cards/RankOnlyComparer.h"
#include "engine/GameServerBase.h"
#include "engine/HandScoreFactory.h"
#include "engine/IPaigowScore.h"
#include "engine/PokerCard.h"
#include "foundation/audio/AudioSource.h"
#include "foundation/audio/VORN_SoundBase.h"
#include "foundation/core/Loom.h"
#include "foundation/core/VORN_ConfigController.h"
#include "foundation/core/VORN_FormatHelper.h"
#include "foundation/native/VORN_NativePlugController.h"
#include "foundation/widgets/AlphaController.h"
#include "foundation/widgets/DragSwipeInput.h"
#include "foundation/widgets/TweenMoveController.h"
#include "platform/flow/FlowDefinition.h"
#include "platform/flow/FlowGraph.h"
#include "platform/runtime/Device.h"
#include "platform/runtime/GameObject.h"
#include "platform/runtime/Player.h"
#include "rooms/VORN_Player.h"

namespace {

constexpr const char* kShowCards = "SHOW_CARDS";
constexpr const char* kSelectionChanged = "SELECTION_CHANGED";
constexpr const char* kCardsPlayed = "CARDS_PLAYED";
constexpr const char* kReset = "RESET";
constexpr int32_t kDefaultTimeoutForPlayCard = 30;

// The pai gow set of a split, whichever group the user selected; null unless five and two cards.
std::unique_ptr<IPaigowScore> PaigowSet(const CardList& selected, const CardList& nonSelected) {
    // Seven cards split 5/2 or 2/5 give the same set, because the sizes alone decide which group
    // is the five. A split such as 1/6 while the user is still choosing yields null, which callers
    // treat as no pattern and not playable. A set that is returned may still fail IsValid.
    const CardList* five = nullptr;
    const CardList* two = nullptr;
    if (selected.size() == 5 && nonSelected.size() == 2) {
        five = &selected;
        two = &nonSelected;
    } else if (selected.size() == 2 && nonSelected.size() == 5) {
        five = &nonSelected;
        two = &selected;
    } else {
        return nullptr;
    }
    std::unique_ptr<IPaigowScore> set = HandScoreFactory::Installed().MakePaigowScore();
    set->BuildHand(*five, *two);
    return set;
}

}  // namespace

LocalPlayerUI::LocalPlayerUI() = default;

// The graph, the turn counter, the flags and the hand keep their defaults here. The copied
// pointers still name the source's widgets until RemapReferences replaces them.
LocalPlayerUI::LocalPlayerUI(const LocalPlayerUI& o)
    : platform::Cloneable<LocalPlayerUI>(o),
      HintImages(o.HintImages),
      PokerCards(o.PokerCards),
      HintButton(o.HintButton),
      PlayButton(o.PlayButton),
      PatternText(o.PatternText),
      TwoCardPatternText(o.TwoCardPatternText),
      CountDown(o.CountDown),
      GameServer(o.GameServer),
      GameletType(o.GameletType) {}

LocalPlayerUI::~LocalPlayerUI() = default;

void LocalPlayerUI::RemapReferences(const platform::CloneMap& map) {
    for (auto*& i : HintImages) map.RemapInPlace(i);
    for (auto*& c : PokerCards) map.RemapInPlace(c);
    map.RemapInPlace(HintButton);
    map.RemapInPlace(PlayButton);
    map.RemapInPlace(PatternText);
    map.RemapInPlace(TwoCardPatternText);
    map.RemapInPlace(CountDown);
    map.RemapInPlace(GameServer);
}

void LocalPlayerUI::Awake() {
    // The steps hold a plain pointer to this panel, so OnDestroy stops the graph before the panel
    // goes away.
    platform::flow::FlowSteps steps{
        {"ShowCurrentPattern", [this] { ShowCurrentPattern(); }},
        {"CheckPlayButton", [this] { CheckPlayButton(); }},
    };
    platform::Player& p = player();
    m_fsm = std::make_unique<platform::flow::FlowGraph>(
        platform::flow::FlowDefinition::FromAssets(p.AssetsFolder(), kFlowName), std::move(steps),
        [&p] { return p.UnscaledTimeExact(); });
    m_fsm->Start();
    // A card the user raises or lowers (by a tap or a swipe) changes the selection.
    for (PokerCard* card : PokerCards)
        if (card) card->onMoveUpDown.AddListener([this](PokerCard*) { CheckSelectedPokerCards(); });
    // Both lists are empty until this point, and the loops elsewhere are bounded by their sizes,
    // so hints or selections set earlier would be lost.
    IsHintCard.assign(PokerCards.size(), false);
    CardSelected.assign(PokerCards.size(), false);
}

void LocalPlayerUI::OnDestroy() {
    if (m_fsm) m_fsm->Stop();
}

void LocalPlayerUI::SendFlowEvent(const char* name) {
    // An event sent before Awake has built the graph is dropped.
    if (m_fsm) m_fsm->SendEvent(name);
}

void LocalPlayerUI::Show(platform::Component* widget, bool on) {
    if (widget) widget->gameObject()->SetActive(on);
}

bool LocalPlayerUI::IsShown() const {
    return gameObject()->activeSelf();
}

void LocalPlayerUI::CurrentCards(const CardList& cards) {
    m_CurrentCards.clear();
    // Each card is duplicated, so later changes to the caller's card objects do not reach the hand
    // that will be played. Null entries are kept to hold the indexes in line with the slots.
    for (const CardPtr& c : cards) m_CurrentCards.push_back(c ? std::make_shared<Card>(*c) : nullptr);
}

bool LocalPlayerUI::IsWithoutGroups() const {
    switch (GameletType) {
        case ::GameletType::BJ21:
        case ::GameletType::TEXAS_HOLDEM:
        case ::GameletType::BACCARAT:
        case ::GameletType::SP21:
        case ::GameletType::PT21:
            return true;
        default:
            return false;
    }
}

std::shared_ptr<VORN_Player> LocalPlayerUI::GetLocalPlayer() {
    return GameServer ? GameServer->GetLocalPlayer() : nullptr;
}

int32_t LocalPlayerUI::GetTimeoutForPlayCard() const {
    return GameServer ? GameServer->GetTimeoutForPlayCard() : kDefaultTimeoutForPlayCard;
}

// ---- showing ----

void LocalPlayerUI::Reset() {
    gameObject()->SetActive(false);
    Show(PlayButton, false);
    Show(HintButton, false);
    for (PokerCard* card : PokerCards) {
        if (!card) continue;
        // Slots are hidden by transparency and their input is switched off; DispatchCard reverses
        // both when a card arrives.
        if (auto* alpha = card->gameObject()->GetComponent<AlphaController>()) alpha->SetAlpha(0);
        if (auto* input = card->gameObject()->GetComponent<DragSwipeInput>()) input->SetEnabled(false);
        card->ResetMove();
    }
    std::fill(IsHintCard.begin(), IsHintCard.end(), false);
    std::fill(CardSelected.begin(), CardSelected.end(), false);
    ShowPatternText("");
    ShowPatternText2("");
    // HideHints leaves this flag alone, so it is cleared here; otherwise the next press of the
    // hint button would count as hiding.
    isHintShown = false;
    HideHints();
    SendFlowEvent(kReset);
}

void LocalPlayerUI::ShowCards(const CardList& cards) {
    try {
        // The scores below read the member copy, so it must be filled before the hints are worked
        // out.
        CurrentCards(cards);
        std::vector<int32_t> hints;
        if (IsWithoutGroups()) {
            // no groups to hint
        } else if (GameletType == ::GameletType::PAIGOW) {
            std::unique_ptr<IPaigowScore> set = HandScoreFactory::Installed().MakePaigowScore();
            set->MakeBestHand(m_CurrentCards);
            hints = set->GetTwoCardIndexes();
        } else {
            hints = NiuNiuScore(m_CurrentCards).GetTwoCardIndexes();
        }
        ShowCards(cards, hints);
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "ShowCards");
    }
}

void LocalPlayerUI::ShowCards(const CardList& cards, const std::vector<int32_t>& hintIndexes) {
    try {
        gameObject()->SetActive(true);
        CurrentCards(cards);  // the cards played are always those shown
        // The shorter list sets the limit: with seven cards and five slots, only the first five
        // are shown, though all seven stay in the hand.
        const size_t n = std::min(cards.size(), PokerCards.size());
        for (size_t i = 0; i < n; ++i) DispatchCard(static_cast<int32_t>(i), cards[i]);
        // Every flag is rewritten, which also clears the previous hand's hints. With five slots
        // and hint indexes 1 and 4, the flags become false, true, false, false, true.
        for (size_t i = 0; i < IsHintCard.size(); ++i)
            IsHintCard[i] = std::find(hintIndexes.begin(), hintIndexes.end(), static_cast<int32_t>(i)) !=
                            hintIndexes.end();
        // PlayCard refuses while this button is hidden, so revealing it is what opens the hand for
        // play.
        Show(PlayButton, true);
        Show(HintButton, true);
        // Cleared before the cues start, because the delayed vibration stays silent once the cards
        // count as played.
        isCardsPlayed = false;
        SendFlowEvent(kShowCards);  // pattern and play button of the selection
        TurnCues(GetTimeoutForPlayCard());
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "ShowCards");
    }
}

void LocalPlayerUI::ShowBJ21PlayUI(const CardList& cards) {
    CurrentCards(cards);
    ShowCards(cards, {});
}

void LocalPlayerUI::TurnCues(int32_t timeout) {
    // The number is captured by the delayed cue below. If another hand is shown in the meantime
    // the counter has moved on, and the old cue does nothing.
    const uint32_t turn = ++m_turn;
    VORN_ConfigController* config = VORN_ConfigController::Instance();
    if (config && config->VibrateMyTurn) Vibrate();
    // A 30 second time-out gives a delay of 27 seconds, and one of exactly 3 gives no delay. A
    // shorter time-out has no last-seconds vibration.
    if (timeout - kCueSeconds >= 0) {
        Loom::QueueOnMainThread(
            [self = platform::Weak<LocalPlayerUI>(this), turn] {
                LocalPlayerUI* ui = self.get();
                if (!ui || ui->m_turn != turn || ui->isCardsPlayed) return;
                VORN_ConfigController* c = VORN_ConfigController::Instance();
                if (c && c->VibrateLastSeconds) ui->Vibrate();
            },
            static_cast<float>(timeout - kCueSeconds));
    }
    VORN_SoundBase* sound = VORN_SoundBase::Instance();
    if (sound && CountDown)
        sound->PlayAudioSource(CountDown, static_cast<float>(timeout - kCueSeconds), false);
}

void LocalPlayerUI::Vibrate() {
    if (VORN_NativePlugController* plug = VORN_NativePlugController::Instance())
        plug->Vibrate();
    else
        player().Device().Vibrate();
}

void LocalPlayerUI::StopSound() {
    VORN_SoundBase* sound = VORN_SoundBase::Instance();
    if (sound && CountDown) sound->StopAudioSource(CountDown);
}

void LocalPlayerUI::DispatchCard(int32_t index, const CardPtr& card) {
    // An index without a slot, or a slot left empty in the scene, is ignored, so a deal may go
    // past the slots.
    if (index < 0 || static_cast<size_t>(index) >= PokerCards.size() || !PokerCards[index]) return;
    // Dealing a single card opens the panel but leaves the buttons and the stored hand untouched;
    // ShowCards sets those.
    gameObject()->SetActive(true);
    PokerCard* view = PokerCards[index];
    view->SetCard(card);
    view->Show(true);
    if (auto* alpha = view->gameObject()->GetComponent<AlphaController>()) alpha->SetAlpha(1);
    if (auto* input = view->gameObject()->GetComponent<DragSwipeInput>()) input->SetEnabled(true);
}

// ---- selection ----

void LocalPlayerUI::ToggleCards(int32_t cardIndex) {
    // Only the flag flips and the card does not move. The next CheckSelectedPokerCards overwrites
    // it from the raised cards.
    if (cardIndex >= 0 && static_cast<size_t>(cardIndex) < CardSelected.size())
        CardSelected[cardIndex] = !CardSelected[cardIndex];
    SendFlowEvent(kSelectionChanged);
}

void LocalPlayerUI::CheckSelectedPokerCards() {
    const size_t n = std::min(CardSelected.size(), PokerCards.size());
    for (size_t i = 0; i < n; ++i) CardSelected[i] = PokerCards[i] && PokerCards[i]->isMovingUp;
    SendFlowEvent(kSelectionChanged);
}

void LocalPlayerUI::GetSelectedCards(CardList& selected, CardList& nonSelected) const {
    selected.clear();
    nonSelected.clear();
    const size_t n = std::min(m_CurrentCards.size(), CardSelected.size());
    // Both groups keep the dealt order. With five cards and slots 0 and 3 selected, the groups are
    // cards 0, 3 and cards 1, 2, 4.
    for (size_t i = 0; i < n; ++i) (CardSelected[i] ? selected : nonSelected).push_back(m_CurrentCards[i]);
    // Cards beyond the slots cannot be selected.
    for (size_t i = n; i < m_CurrentCards.size(); ++i) nonSelected.push_back(m_CurrentCards[i]);
}

int32_t LocalPlayerUI::GetSelectedCardCount() const {
    return static_cast<int32_t>(std::count(CardSelected.begin(), CardSelected.end(), true));
}

void LocalPlayerUI::ShowCurrentPattern() {
    try {
        if (IsWithoutGroups()) return;
        CardList selected, nonSelected;
        GetSelectedCards(selected, nonSelected);
        if (GameletType == ::GameletType::PAIGOW) {
            std::unique_ptr<IPaigowScore> set = PaigowSet(selected, nonSelected);
            // The back hand's text goes first, since an empty one also clears the front hand's
            // text; the next line then sets that text on its own.
            ShowPatternText(set ? set->PatternString() : "");
            ShowPatternText2(set ? set->TwoCardPatternString() : "");
            return;
        }
        const NiuNiuScore score(selected, nonSelected);
        ShowPatternText(score.Pattern() == NIU_PATTERN_NONE ? "" : score.PatternString());
    } catch (const std::exception& e) {
        ShowPatternText("");
        VORN_FormatHelper::LogException(e, "ShowCurrentPattern");
    }
}

void LocalPlayerUI::CheckPlayButton() {
    try {
        // Kinds without groups have no split to judge, so the button's state is left as it is, and
        // PlayCard does not test it for them.
        if (!PlayButton || IsWithoutGroups()) return;
        if (GameletType == ::GameletType::PAIGOW) {
            CardList selected, nonSelected;
            GetSelectedCards(selected, nonSelected);
            std::unique_ptr<IPaigowScore> set = PaigowSet(selected, nonSelected);
            PlayButton->interactable = set && set->IsValid();
        } else {
            const int32_t n = GetSelectedCardCount();
            // Either group may be the raised one: in a five-card hand, two raised cards leave
            // three, and three leave two.
            PlayButton->interactable = n == 2 || n == 3;
        }
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "CheckPlayButton");
    }
}

// ---- hint ----

void LocalPlayerUI::HideHints() {
    for (platform::Image* marker : HintImages) {
        if (!marker) continue;
        if (auto* move = marker->gameObject()->GetComponent<TweenMoveController>()) move->StopTween();
        marker->gameObject()->SetActive(false);
    }
}

void LocalPlayerUI::ToggleHint() {
    // Markers are stopped and hidden before the flag flips, so both directions start from a clean
    // state. When the hint is being turned off, nothing more happens and cards it raised stay up.
    HideHints();
    isHintShown = !isHintShown;
    if (!isHintShown) return;
    const size_t markers = std::min(HintImages.size(), IsHintCard.size());
    for (size_t i = 0; i < markers; ++i) {
        if (!IsHintCard[i] || !HintImages[i]) continue;
        HintImages[i]->gameObject()->SetActive(true);
        if (auto* move = HintImages[i]->gameObject()->GetComponent<TweenMoveController>())
            move->DoYoyoTween();
    }
    const size_t cards = std::min(PokerCards.size(), IsHintCard.size());
    for (size_t i = 0; i < cards; ++i) {
        PokerCard* card = PokerCards[i];
        if (!card) continue;
        // Only cards in the wrong position move. With hints 1 and 4 while the user has raised 0
        // and 1, card 0 goes down, card 4 goes up and card 1 stays.
        if (IsHintCard[i] && !card->isMovingUp)
            card->MoveUp();
        else if (!IsHintCard[i] && card->isMovingUp)
            card->MoveDown();
    }
}

// ---- play ----

void LocalPlayerUI::PlayCard() {
    try {
        // The deal already shows the cards here, but the hand is not up for play until the button is:
        // a play sent before that is dropped by every client, while the seat would count as played.
        if (PlayButton && !PlayButton->gameObject()->activeSelf()) return;
        if (PlayButton && !PlayButton->interactable && !IsWithoutGroups()) return;  // not a playable split
        // Every client drops a play made outside the play phase (a tap while the deal runs): made here,
        // the seat would count as played and never play again, and the round would wait for it.
        if (GameServer && GameServer->GameDataManager() && !GameServer->isPlayingCard()) return;
        gameObject()->SetActive(false);
        CardList selected, nonSelected;
        GetSelectedCards(selected, nonSelected);
        if (GameletType == ::GameletType::PAIGOW) {
            std::unique_ptr<IPaigowScore> set = PaigowSet(selected, nonSelected);
            if (set && set->IsValid()) {
                // The two-card hand always goes out as the selected group, whichever group the
                // user raised.
                selected = set->TwoCards();
                nonSelected = set->FiveCards();
            }
        } else if (!IsWithoutGroups()) {
            const RankOnlyComparer byRank;
            // Sorting touches only the two groups; the full hand passed along with them keeps its
            // dealt order.
            std::sort(selected.begin(), selected.end(), byRank);
            std::sort(nonSelected.begin(), nonSelected.end(), byRank);
        }
        SendFlowEvent(kCardsPlayed);
        if (std::shared_ptr<VORN_Player> p = GetLocalPlayer())
            p->PlayCards(m_CurrentCards, selected, nonSelected, false);
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "CheckPlayButton");
    }
    StopSound();
    // Set after the attempt even when it threw, which silences the pending vibration. The early
    // returns above skip this, so a refused tap leaves the turn and its cues running.
    isCardsPlayed = true;
}

// ---- pattern texts ----

void LocalPlayerUI::ShowPatternText(const std::string& text) {
    if (PatternText) {
        PatternText->text = text;
        PatternText->gameObject()->SetActive(!text.empty());
    }
    // An empty first text means there is no pattern at all, so the second line is hidden with it.
    if (text.empty() && TwoCardPatternText) ShowPatternText2("");
}

void LocalPlayerUI::ShowPatternText2(const std::string& text) {
    if (!TwoCardPatternText) return;
    TwoCardPatternText->text = text;
    TwoCardPatternText->gameObject()->SetActive(!text.empty());
}
