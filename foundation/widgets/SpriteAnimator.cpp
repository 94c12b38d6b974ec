/*
 * Drives a UI image from a list of sprite animations. The Play overloads all end in the one that
 * takes an animation, which hands it to the helper; LateUpdate then advances the helper and copies
 * the resulting sprite to the image. Awake replaces the helper, so an animation chosen before it
 * runs is lost.
 */
#include "foundation/widgets/SpriteAnimator.h"

#include "platform/runtime/GameObject.h"
#include "platform/runtime/Player.h"

SpriteAnimationPtr SpriteAnimator::DefaultAnimation() const {
    return spriteAnimations.empty() ? nullptr : spriteAnimations.front();
}

void SpriteAnimator::Awake() {
    spriteRenderer = GetComponent<platform::Image>();
    spriteAnimationHelper = SpriteAnimationHelper();
}

void SpriteAnimator::Start() {
    if (playAutomatically) Play(DefaultAnimation());
}

void SpriteAnimator::Play() {
    if (!spriteAnimationHelper.CurrentAnimation) spriteAnimationHelper.CurrentAnimation = DefaultAnimation();
    Play(spriteAnimationHelper.CurrentAnimation);
}

void SpriteAnimator::Play(SpriteAnimationPtr animation) {
    state = SpriteAnimationState::Playing;
    spriteAnimationHelper.ChangeAnimation(std::move(animation));
}

void SpriteAnimator::Play(const std::string& name) {
    // An unknown name still switches: the current animation becomes null, and the image keeps the
    // last sprite it was given.
    Play(GetAnimationByName(name));
}

SpriteAnimationPtr SpriteAnimator::GetAnimationByName(const std::string& name) const {
    for (const auto& a : spriteAnimations)
        if (a && a->animationName == name) return a;
    return nullptr;
}

void SpriteAnimator::LateUpdate() {
    if (!Playing()) return;
    const SpriteAnimationFrame* frame = spriteAnimationHelper.UpdateAnimation(player().DeltaTime());
    if (frame && spriteRenderer) spriteRenderer->sprite = frame->sprite;
}

void SpriteAnimator::RemapReferences(const platform::CloneMap& map) {
    map.RemapInPlace(spriteRenderer);
}
