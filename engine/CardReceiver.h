#pragma once
// The row of card views of one hand whose cards arrive one by one (a blackjack hand grows with every
// hit): hands out the next free slot, closes the row up from the fourth card so it keeps its width,
// turns received cards face up and reveals the dealer's hole card with a short slide. Timed steps run
// in sequences from the factory the caller passes in (the table game's, so it can stop them).
// Slot indexes are checked against the rows: a row never reads past its views.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "cards/Card.h"
#include "engine/PokerUtils.h"
#include "platform/runtime/Component.h"
#include "platform/tween/Tween.h"

class PokerCard;

class CardReceiver : public platform::Cloneable<CardReceiver> {
public:
    // Makes the sequences of the timed steps; an empty factory makes plain ones.
    using SequenceFactory = std::function<platform::Sequence()>;
    using Action = std::function<void()>;

    static constexpr float FLIP_DELAY = 0.15f;
    static constexpr float kAlignDuration = 0.25f;
    static constexpr float kSlideDuration = 0.15f;

    std::vector<PokerCard*> anchorCards;  // each view sits in a slot object (its parent)
    std::vector<PokerCard*> showCards;    // a second row over the first; may be empty
    float CardSize = 120;
    float CardSpan = 10;
    float CompactSpan = 60;
    float MoreCompactSpan = 49;
    float TestCardSize = 0;
    float TestCardSpan = 0;
    PokerCardValues cardValues;
    bool isSaved = false;
    int32_t m_NextReceiveIndex = 0;
    bool HideFirstDealtCard = false;
    bool AutoFlipOnReceiveCard = false;
    bool m_CardAligned = false;
    bool DisableAnimation = false;

    void ApplyCardSizeSpan();
    void SaveOriginalValues();
    // Back to the full layout with every view hidden and face down, ready for a new game.
    void Reset();
    // The view of the next slot, after closing the row up for it; the index stays on the last slot.
    // Null for a row without slots.
    PokerCard* NextCardHolder();
    int32_t ReceivedCardCount() const { return m_NextReceiveIndex; }
    void SetReceivedCardCount(int32_t count);  // clamped to 0 .. slots - 1

    void ReceiveCard(const std::string& debugTitle, const SequenceFactory& CreateSequence, PokerCard* card);
    platform::Sequence FlipCard(const std::string& debugTitle, const SequenceFactory& CreateSequence,
                                PokerCard* card, bool playSound, const Action& finishAction);
    void FlipReceivedCards(const std::string& debugTitle, const SequenceFactory& CreateSequence,
                           bool isDealer, const Action& finishAction);
    void ShowFirstCard(const std::string& debugTitle, const SequenceFactory& CreateSequence,
                       const Action& finishAction);
    void ShowReceivedCards();
    void ShowReceivedCards(const SequenceFactory& CreateSequence, bool withDelay);
    // Redraws the hand at once from slot 0.
    void ShowCards(const CardList& cards, bool showBack, bool hideFirstCard);
    void ReceiveLocalCard(const CardPtr& card);
    void DoTestCardSize();

    // The slot object of a view (its parent, or the view's own object when it has none).
    static platform::GameObject* SlotOf(PokerCard* view);

    void Awake() override;
    void RemapReferences(const platform::CloneMap& map) override;
    std::string TypeName() const override { return "CardReceiver"; }

private:
    void AlignCards(int32_t n);
    void AlignRow(const std::vector<PokerCard*>& row, int32_t n, float step);
    void AlignCard(PokerCard* view, float x);
    // The views that hold a received card (the last slot counts once it is filled).
    int32_t ReceivedViews() const;
    platform::Sequence NewSequence(const SequenceFactory& CreateSequence) const;
};
