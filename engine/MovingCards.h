#pragma once
// A small decorative animation of card images. Its cards are a fixed set made with the scene: a
// replay moves the same objects again and nothing is created per card.

#include <string>
#include <vector>

#include "platform/runtime/Component.h"

class MovingCards : public platform::Cloneable<MovingCards> {
public:
    static constexpr float kAnimatorDelay = 2;  // seconds after start
    static constexpr const char* kReplayState = "MoveCard4";

    std::vector<platform::GameObject*> Cards;        // the card images
    std::vector<platform::GameObject*> CardLayouts;  // one layout object per card

    // Plays the animator state "MoveCard4" from its start.
    void Replay();

    // At start every card is hidden and put at its layout's anchored position; the animator is
    // enabled two seconds later.
    void Start() override;
    void RemapReferences(const platform::CloneMap& map) override;
    std::string TypeName() const override { return "MovingCards"; }

private:
    platform::Routine EnableAnimatorLater();
};
