#pragma once
// Making tweens, and acting on all tweens of the current Player at once.
//
// Every maker returns a playing tween of the default ease (OutQuad, kDefaultEase), one loop, no
// delay, killed when it completes. The shortcuts take their start value from the object when the
// tween starts and have the object as target: the GameObject for transform tweens, the widget for
// fades and colours. A tween belongs to the Player of its target (of the current Player when it has
// none).

#include <functional>

#include "platform/runtime/GameObject.h"
#include "platform/runtime/Math.h"
#include "platform/runtime/Widgets.h"
#include "platform/tween/Ease.h"
#include "platform/tween/Tween.h"
#include "platform/tween/TweenEngine.h"

namespace platform {

class Tweens {
public:
    Tweens() = delete;

    // Makes the current Player's engine (the default settings above are fixed).
    static void Init();

    static Sequence NewSequence();

    // Getter/setter tweens of a value; SetTarget the component the setter writes to.
    static Tween To(std::function<float()> getter, std::function<void(float)> setter, float end,
                    float duration);
    static Tween To(std::function<Vector2()> getter, std::function<void(Vector2)> setter, Vector2 end,
                    float duration);
    static Tween To(std::function<Vector3()> getter, std::function<void(Vector3)> setter, Vector3 end,
                    float duration);
    static Tween To(std::function<Color()> getter, std::function<void(Color)> setter, Color end,
                    float duration);

    // ---- transforms ----
    static Tween Move(RectTransform& t, Vector3 worldPosition, float duration);
    static Tween LocalMove(RectTransform& t, Vector3 localPosition, float duration);
    static Tween AnchorPos(RectTransform& t, Vector2 anchoredPosition, float duration);
    static Tween LocalRotate(RectTransform& t, Vector3 eulerDegrees, float duration,
                             RotateMode mode = RotateMode::Shortest);
    static Tween Scale(RectTransform& t, Vector3 localScale, float duration);
    static Tween Scale(RectTransform& t, float uniform, float duration);  // x, y and z
    // Swings away by `punch` and back `vibrato` half-swings over the duration, ending where it
    // began; elasticity (0..1) scales the swings to the far side.
    static Tween PunchPosition(RectTransform& t, Vector3 punch, float duration, int vibrato = 10,
                               float elasticity = 1);
    static Tween PunchScale(RectTransform& t, Vector3 punch, float duration, int vibrato = 10,
                            float elasticity = 1);
    static Tween PunchRotation(RectTransform& t, Vector3 punchDegrees, float duration, int vibrato = 10,
                               float elasticity = 1);

    // ---- widgets ----
    static Tween Fade(CanvasGroup& group, float alpha, float duration);
    static Tween Fade(Image& image, float alpha, float duration);
    static Tween Fade(Text& text, float alpha, float duration);
    static Tween ColorTo(Image& image, Color color, float duration);
    static Tween ColorTo(Text& text, Color color, float duration);

    // ---- every tween of the current Player (see TweenEngine) ----
    static int KillAll(bool complete = false);
    static int PauseAll();
    static int PlayAll();
    static int Kill(const Object* target, bool complete = false);
    static int Kill(const RectTransform& t, bool complete = false);  // the object's tweens
    static int Pause(const Object* target);
    static int Play(const Object* target);
    static int Complete(const Object* target, bool withCallbacks = true);
    static bool IsTweening(const Object* target, bool alsoPaused = false);
    static int ActiveCount();
    static int PlayingCount();
};

}  // namespace platform
