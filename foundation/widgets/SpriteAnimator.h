#pragma once
// Plays sprite-frame animations on the UI image of its object: after each frame's updates, while
// playing, the image shows the frame the play position has reached.

#include <string>
#include <vector>

#include "foundation/widgets/SpriteAnimation.h"
#include "platform/runtime/Component.h"
#include "platform/runtime/Widgets.h"

enum class SpriteAnimationState : int32_t { Playing = 0, Paused = 1 };

class SpriteAnimator : public platform::Cloneable<SpriteAnimator> {
public:
    std::vector<SpriteAnimationPtr> spriteAnimations;
    bool playAutomatically = true;
    platform::Image* spriteRenderer = nullptr;  // its own image, taken when it loads
    SpriteAnimationHelper spriteAnimationHelper;
    SpriteAnimationState state = SpriteAnimationState::Playing;

    // The first animation of the list, or none.
    SpriteAnimationPtr DefaultAnimation() const;
    const SpriteAnimationPtr& CurrentAnimation() const { return spriteAnimationHelper.CurrentAnimation; }
    bool Playing() const { return state == SpriteAnimationState::Playing; }
    bool Paused() const { return state == SpriteAnimationState::Paused; }

    // The current animation (the default one when there is none) from its start.
    void Play();
    void Play(SpriteAnimationPtr animation);
    // The first animation of that name, or none.
    void Play(const std::string& name);
    SpriteAnimationPtr GetAnimationByName(const std::string& name) const;

    void Awake() override;
    void Start() override;
    void LateUpdate() override;
    void RemapReferences(const platform::CloneMap& map) override;
    std::string TypeName() const override { return "SpriteAnimator"; }
};
