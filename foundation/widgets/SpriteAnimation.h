#pragma once
// A sprite-frame animation (an asset shared by the animators that play it): named frames played
// at a frame rate, looping or once. The helper keeps the play position of one animator.

#include <memory>
#include <string>
#include <vector>

#include "platform/runtime/Widgets.h"

enum class SpriteAnimationType : int32_t { Looping = 0, PlayOnce = 1 };

class SpriteAnimationFrame {
public:
    platform::Sprite sprite;

    SpriteAnimationFrame() = default;
    explicit SpriteAnimationFrame(platform::Sprite s) : sprite(std::move(s)) {}
    const platform::Sprite& Sprite() const { return sprite; }
};

class SpriteAnimation {
public:
    std::string animationName = "animation";
    int fps = 30;
    std::vector<SpriteAnimationFrame> frames;  // at least one
    SpriteAnimationType spriteAnimationType = SpriteAnimationType::Looping;

    const std::string& Name() const { return animationName; }
    int FPS() const { return fps; }
    const std::vector<SpriteAnimationFrame>& Frames() const { return frames; }
    SpriteAnimationType Type() const { return spriteAnimationType; }
};

using SpriteAnimationPtr = std::shared_ptr<const SpriteAnimation>;

class SpriteAnimationHelper {
public:
    float animationTime = 0;  // in frames
    SpriteAnimationPtr CurrentAnimation;

    // Advances by dt seconds; the frame to show, or null without an animation (or frames).
    const SpriteAnimationFrame* UpdateAnimation(float dt);
    // Switches to `animation` from its first frame.
    void ChangeAnimation(SpriteAnimationPtr animation);
};
