/*
 * Lays out one hand's card views in a row of slots, hands the slots out one at a time and runs the
 * timed flips and reveals. Layout moves the slot object, not the view inside it.
 * m_NextReceiveIndex is the shared cursor: NextCardHolder advances it, Reset and ShowCards rewind
 * it, and ReceivedViews turns it into the number of views that the flips and shows cover. The view
 * values have to be saved, as Awake does, before Reset can restore them. m_CardAligned records
 * that an active card was moved by closing the row up, and ShowFirstCard slides only in that case.
 */
#include "engine/CardReceiver.h"

#include <algorithm>
#include <exception>

#include "engine/PokerCard.h"
#include "foundation/audio/VORN_SoundBase.h"
#include "foundation/core/VORN_ActionHelper.h"
#include "foundation/core/VORN_FormatHelper.h"
#include "platform/runtime/GameObject.h"
#include "platform/tween/Tweens.h"

platform::GameObject* CardReceiver::SlotOf(PokerCard* view) {
    if (!view) return nullptr;
    platform::GameObject* o = view->gameObject();
    return o->parent() ? o->parent() : o;
}

void CardReceiver::Awake() {
    ApplyCardSizeSpan();
    SaveOriginalValues();
}

// Spaces the slots evenly from the first one, whose own position is the origin and stays put: with
// CardSize 120 and CardSpan 10, slot 3 goes to origin.x + 390. The offset comes from the index, so
// a null entry leaves its gap open. Without a first anchor view neither row is touched.
void CardReceiver::ApplyCardSizeSpan() {
    if (anchorCards.empty() || !anchorCards.front()) return;
    platform::GameObject* first = SlotOf(anchorCards.front());
    const platform::Vector3 origin = first->transform().localPosition;
    for (size_t i = 1; i < anchorCards.size(); ++i) {
        platform::GameObject* slot = SlotOf(anchorCards[i]);
        if (!slot) continue;
        platform::Vector3 p = origin;
        p.x += static_cast<float>(i) * (CardSize + CardSpan);
        platform::Tweens::Kill(slot->transform());  // a running close-up would move it again
        slot->transform().localPosition = p;
    }
    if (showCards.empty() || !showCards.front()) return;
    platform::GameObject* showFirst = SlotOf(showCards.front());
    // The rows may hang under different parents, so the start is matched in world space; the
    // spacing after it is local again.
    showFirst->transform().SetPosition(first->transform().position());
    const platform::Vector3 showOrigin = showFirst->transform().localPosition;
    for (size_t i = 1; i < showCards.size(); ++i) {
        platform::GameObject* slot = SlotOf(showCards[i]);
        if (!slot) continue;
        platform::Vector3 p = showOrigin;
        p.x += static_cast<float>(i) * (CardSize + CardSpan);
        slot->transform().localPosition = p;
    }
}

void CardReceiver::SaveOriginalValues() {
    // A later call keeps the first snapshot instead of replacing it with the values of views
    // already in play.
    if (isSaved) return;
    PokerUtils::SaveValues(anchorCards, cardValues);
    PokerUtils::SaveValues(showCards, cardValues);
    isSaved = true;
}

void CardReceiver::Reset() {
    ApplyCardSizeSpan();
    if (isSaved) {
        PokerUtils::LoadValues(anchorCards, cardValues, [](PokerCard& view) {
            // The first row keeps its tilt about z and loses only the x and y turns; the second
            // row below is set fully straight.
            view.transform().localEulerAngles = {0, 0, view.transform().localEulerAngles.z};
            view.flipDegree = 0;
            view.SetShowBack(true);
        });
        PokerUtils::LoadValues(showCards, cardValues, [](PokerCard& view) {
            view.transform().localEulerAngles = {0, 0, 0};
            view.flipDegree = 0;
            view.SetShowBack(true);
        });
    }
    // Runs with or without saved values, so hand indexes and flips are put in order in both cases.
    for (auto* row : {&anchorCards, &showCards})
        for (size_t i = 0; i < row->size(); ++i)
            if (PokerCard* view = (*row)[i]) {
                view->IndexOnHand = static_cast<int32_t>(i);
                view->ClearFlip();
            }
    m_NextReceiveIndex = 0;
    m_CardAligned = false;
}

void CardReceiver::SetReceivedCardCount(int32_t count) {
    // An empty row gives 0 here instead of -1, which keeps the clamp's bounds in order. With 5
    // slots a count of 7 becomes 4.
    const int32_t last = std::max<int32_t>(0, static_cast<int32_t>(anchorCards.size()) - 1);
    m_NextReceiveIndex = std::clamp(count, 0, last);
}

PokerCard* CardReceiver::NextCardHolder() {
    if (anchorCards.empty()) return nullptr;
    // The index is clamped again before use, so one set directly, or a row that has shrunk, cannot
    // lead past the end. With 5 slots successive calls give slots 0, 1, 2, 3, 4 and then 4 again.
    SetReceivedCardCount(m_NextReceiveIndex);
    const int32_t n = m_NextReceiveIndex;
    AlignCards(n);
    if (n < static_cast<int32_t>(anchorCards.size()) - 1) ++m_NextReceiveIndex;
    return anchorCards[static_cast<size_t>(n)];
}

void CardReceiver::AlignCards(int32_t n) {
    // n is the index of the slot about to be filled, so the row stays at full width for the first
    // three cards. Indexes 3 to 5 use CompactSpan and higher ones MoreCompactSpan; a span of zero
    // or less turns closing up off.
    if (n < 3) return;
    const float step = n <= 5 ? CompactSpan : MoreCompactSpan;
    if (step <= 0) return;
    AlignRow(anchorCards, n, step);
    AlignRow(showCards, n, step);
}

void CardReceiver::AlignRow(const std::vector<PokerCard*>& row, int32_t n, float step) {
    if (row.empty() || !row.front()) return;
    const float x0 = SlotOf(row.front())->transform().localPosition.x;
    const int32_t last = std::min<int32_t>(n, static_cast<int32_t>(row.size()) - 1);
    for (int32_t i = 1; i <= last; ++i) {
        float x = x0 + step * static_cast<float>(i);
        // The newest card gets a full card width and gap after its neighbour, so it lies
        // uncovered. With n = 3, step 60, size 120 and span 10 the slots sit at 60, 120 and 180 +
        // 120 - 60 + 10 = 250 from the first.
        if (i == n) x += CardSize - step + CardSpan;
        AlignCard(row[static_cast<size_t>(i)], x);
    }
}

void CardReceiver::AlignCard(PokerCard* view, float x) {
    platform::GameObject* slot = SlotOf(view);
    if (!slot) return;
    platform::Vector3 to = slot->transform().localPosition;
    to.x = x;
    // A move still running from the previous card would keep overwriting the new position.
    platform::Tweens::Kill(slot->transform());
    // An active card marks the row as closed up and glides to its place; the slot of an inactive
    // one jumps there unseen.
    if (view->gameObject()->activeSelf()) {
        m_CardAligned = true;
        if (!DisableAnimation) {
            platform::Tweens::LocalMove(slot->transform(), to, kAlignDuration);
            return;
        }
    }
    slot->transform().localPosition = to;
}

platform::Sequence CardReceiver::NewSequence(const SequenceFactory& CreateSequence) const {
    platform::Sequence seq = CreateSequence ? CreateSequence() : platform::Tweens::NewSequence();
    // The steps call back into this row: they end with it.
    if (seq && !seq.Target()) seq.SetTarget(const_cast<CardReceiver*>(this));
    return seq;
}

void CardReceiver::ReceiveCard(const std::string& debugTitle, const SequenceFactory& CreateSequence,
                               PokerCard* card) {
    if (!card || !AutoFlipOnReceiveCard) return;
    // The hidden card is recognised by its view, the one in the first slot, and is left for
    // ShowFirstCard to turn.
    if (HideFirstDealtCard && !anchorCards.empty() && card == anchorCards.front()) return;
    FlipCard(debugTitle, CreateSequence, card, true, nullptr);
}

platform::Sequence CardReceiver::FlipCard(const std::string& debugTitle,
                                          const SequenceFactory& CreateSequence, PokerCard* card,
                                          bool playSound, const Action& finishAction) {
    if (!card) return {};
    // The flip is called at once, outside the sequence, which times only the sound and
    // finishAction: the action comes FlipDuration plus 0.15 s after the sequence starts.
    card->Flip(debugTitle);
    platform::Sequence seq = NewSequence(CreateSequence);
    seq.AppendCallback([playSound] {
        if (!playSound) return;
        if (VORN_SoundBase* sound = VORN_SoundBase::Instance()) sound->PlayFlipCardSound();
    });
    seq.AppendInterval(card->FlipDuration() + FLIP_DELAY);
    seq.AppendCallback([finishAction] { VORN_ActionHelper::CallNextAction(finishAction); });
    return seq;
}

int32_t CardReceiver::ReceivedViews() const {
    const auto slots = static_cast<int32_t>(anchorCards.size());
    // With 5 slots the index is 4 both after the fourth card and after the fifth, so the active
    // state of the last view tells the two apart.
    int32_t count = std::clamp(m_NextReceiveIndex, 0, slots);
    // The index stays on the last slot once it is handed out: a filled last slot is received too.
    if (slots > 0 && count == slots - 1 && anchorCards.back() &&
        anchorCards.back()->gameObject()->activeSelf())
        count = slots;
    return count;
}

void CardReceiver::FlipReceivedCards(const std::string& debugTitle, const SequenceFactory& CreateSequence,
                                     bool isDealer, const Action& finishAction) {
    // A dealer's hand reveals just its first card. For other hands all received views flip
    // together, and the first one alone carries the sound and finishAction, so both happen once
    // per hand.
    if (isDealer) {
        ShowFirstCard(debugTitle, CreateSequence, finishAction);
        return;
    }
    const int32_t count = ReceivedViews();
    // With nothing to flip the action is passed on straight away, so the caller's chain does not
    // stall.
    if (count == 0) {
        VORN_ActionHelper::CallNextAction(finishAction);
        return;
    }
    for (int32_t i = 0; i < count; ++i)
        FlipCard(debugTitle, CreateSequence, anchorCards[static_cast<size_t>(i)], i == 0,
                 i == 0 ? finishAction : Action());
}

void CardReceiver::ShowFirstCard(const std::string& debugTitle, const SequenceFactory& CreateSequence,
                                 const Action& finishAction) {
    try {
        PokerCard* first = anchorCards.empty() ? nullptr : anchorCards.front();
        // A missing, inactive or already open first card needs no reveal, and the chain goes on at
        // once.
        if (!first || !first->gameObject()->activeSelf() || !first->ShowBack()) {
            VORN_ActionHelper::CallNextAction(finishAction);
            return;
        }
        platform::GameObject* slot = SlotOf(first);
        // Read while the sequence is built: the slide back returns to this place even if the slot
        // is moved in the meantime.
        const platform::Vector3 home = slot->transform().localPosition;
        // In a closed-up row the next card overlaps the first, so the first is moved out by one
        // card width before it turns. In a full-width row it turns where it lies.
        const bool slide = m_CardAligned;
        platform::Sequence seq = NewSequence(CreateSequence);
        if (slide) {
            platform::Vector3 out = home;
            out.x -= CardSize;
            seq.Append(platform::Tweens::LocalMove(slot->transform(), out, kSlideDuration));
        }
        seq.AppendCallback([this, debugTitle, CreateSequence, first] {
            FlipCard(debugTitle, CreateSequence, first, true, nullptr);
        });
        // FlipCard runs in a sequence of its own, so this one has to wait out the turn before it
        // slides back. The whole reveal takes FlipDuration + 0.15 s without the slide and
        // FlipDuration + 0.45 s with it.
        seq.AppendInterval(first->FlipDuration());
        if (slide) seq.Append(platform::Tweens::LocalMove(slot->transform(), home, kSlideDuration));
        seq.AppendInterval(kSlideDuration);
        seq.AppendCallback([finishAction] { VORN_ActionHelper::CallNextAction(finishAction); });
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "CardReceiver.ShowFirstCard");
    }
}

void CardReceiver::ShowReceivedCards() {
    const int32_t count = ReceivedViews();
    for (int32_t i = 0; i < count; ++i)
        if (PokerCard* view = anchorCards[static_cast<size_t>(i)]) view->Show(true);
}

void CardReceiver::ShowReceivedCards(const SequenceFactory& CreateSequence, bool withDelay) {
    if (!withDelay || ReceivedViews() == 0 || !anchorCards.front()) {
        ShowReceivedCards();
        return;
    }
    platform::Sequence seq = NewSequence(CreateSequence);
    seq.AppendInterval(anchorCards.front()->FlipDuration() + FLIP_DELAY);
    // The received views are counted again when this runs, so cards that arrived during the delay
    // are shown as well.
    seq.AppendCallback([this] { ShowReceivedCards(); });
}

void CardReceiver::ShowCards(const CardList& cards, bool showBack, bool hideFirstCard) {
    m_NextReceiveIndex = 0;
    for (size_t i = 0; i < cards.size(); ++i) {
        // Going through NextCardHolder closes the row up just as live dealing does. When there are
        // more cards than slots, the extra ones land on the last slot and the final card stays
        // there.
        PokerCard* view = NextCardHolder();
        if (!view) return;
        view->SetCard(cards[i]);
        view->gameObject()->SetActive(true);
        view->Show(!(showBack || (hideFirstCard && i == 0)));
    }
}

void CardReceiver::ReceiveLocalCard(const CardPtr& card) {
    PokerCard* view = NextCardHolder();
    if (!view) return;
    view->SetCard(card);
    view->Show(true);
}

// Tries out a spacing without touching CardSize and CardSpan, so the next ApplyCardSizeSpan brings
// the regular layout back. It moves the slots of the first row only.
void CardReceiver::DoTestCardSize() {
    if (TestCardSize <= 0 || anchorCards.empty() || !anchorCards.front()) return;
    const platform::Vector3 origin = SlotOf(anchorCards.front())->transform().localPosition;
    for (size_t i = 1; i < anchorCards.size(); ++i) {
        platform::GameObject* slot = SlotOf(anchorCards[i]);
        if (!slot) continue;
        platform::Vector3 p = origin;
        p.x += static_cast<float>(i) * (TestCardSize + TestCardSpan);
        slot->transform().localPosition = p;
    }
}

void CardReceiver::RemapReferences(const platform::CloneMap& map) {
    for (auto*& v : anchorCards) map.RemapInPlace(v);
    for (auto*& v : showCards) map.RemapInPlace(v);
    // The saved values are keyed by view pointer. The keys of a map cannot be changed in place, so
    // a new map is built; otherwise the clone's entries would still name the original's views.
    PokerCardValues remapped;
    for (const auto& [view, state] : cardValues) remapped[map.Remap(view)] = state;
    cardValues = std::move(remapped);
}
