/*
 * Turns elapsed time into a frame: the play position is kept in fractional frames, cut to a whole
 * index, then wrapped or clamped.
 */
#include "foundation/widgets/SpriteAnimation.h"

#include <cmath>

const SpriteAnimationFrame* SpriteAnimationHelper::UpdateAnimation(float dt) {
    if (!CurrentAnimation || CurrentAnimation->frames.empty()) return nullptr;
    animationTime += static_cast<float>(CurrentAnimation->fps) * dt;
    const auto count = static_cast<int64_t>(CurrentAnimation->frames.size());
    int64_t index = static_cast<int64_t>(std::trunc(animationTime));
    if (index < 0) index = 0;
    // With 4 frames, position 5.7 gives index 5, which becomes 1 when looping and 3 when played
    // once.
    if (CurrentAnimation->spriteAnimationType == SpriteAnimationType::Looping)
        index %= count;
    else if (index > count - 1)
        index = count - 1;
    return &CurrentAnimation->frames[static_cast<size_t>(index)];
}

void SpriteAnimationHelper::ChangeAnimation(SpriteAnimationPtr animation) {
    animationTime = 0;
    CurrentAnimation = std::move(animation);
}
