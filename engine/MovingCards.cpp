/*
 * Hides the card images at their layout positions, then enables the animator after a delay; Replay
 * restarts the move on the same objects.
 */
#include "engine/MovingCards.h"

#include "platform/runtime/GameObject.h"
#include "platform/runtime/Widgets.h"

void MovingCards::Start() {
    for (size_t i = 0; i < Cards.size(); ++i) {
        platform::GameObject* card = Cards[i];
        if (!card) continue;
        card->SetActive(false);
        // A card without a matching layout keeps its own position.
        if (i < CardLayouts.size() && CardLayouts[i])
            card->transform().SetAnchoredPosition(CardLayouts[i]->transform().anchoredPosition());
    }
    StartCoroutine(EnableAnimatorLater());
}

platform::Routine MovingCards::EnableAnimatorLater() {
    co_await platform::WaitForSeconds{kAnimatorDelay};
    // The animator is looked up after the wait, and a missing one is skipped.
    if (auto* animator = GetComponent<platform::Animator>()) animator->SetEnabled(true);
}

void MovingCards::Replay() {
    if (auto* animator = GetComponent<platform::Animator>()) animator->Play(kReplayState, 0);
}

void MovingCards::RemapReferences(const platform::CloneMap& map) {
    for (auto*& c : Cards) map.RemapInPlace(c);
    for (auto*& c : CardLayouts) map.RemapInPlace(c);
}
