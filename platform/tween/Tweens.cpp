/*
 * Builds tweens and passes bulk operations to an engine. A maker wraps a property of a transform
 * or widget in a getter and setter; Make stores them in a ValueTweener, registers it with the
 * engine EngineFor picks and returns a handle. The lambdas hold raw pointers, and the recorded
 * target is what makes the tweener stop calling them once that object is gone. The start value is
 * not read here but at the first render once the delay is over.
 */
#include "platform/tween/Tweens.h"

#include "platform/runtime/Player.h"
#include "platform/tween/TweenNode.h"

namespace platform {

namespace {

using detail::TweenKind;
using detail::ValueTweener;

// A null target, a component without a GameObject and other kinds of object fall back to the
// current Player's engine. The casts read the object, so a non-null target must still be alive.
TweenEngine& EngineFor(const Object* target) {
    if (auto* go = dynamic_cast<const GameObject*>(target)) return TweenEngine::Of(go->player());
    if (auto* c = dynamic_cast<const Component*>(target); c && c->gameObject())
        return TweenEngine::Of(c->player());
    return TweenEngine::Current();
}

template <class T>
Tween Make(std::function<T()> getter, std::function<void(const T&)> setter, T end, float duration,
           Object* target, TweenKind kind = TweenKind::Normal) {
    auto node = std::make_shared<ValueTweener<T>>();
    node->getter = std::move(getter);
    node->setter = std::move(setter);
    node->endValue = end;
    // Negative and NaN durations fail the comparison and become 0; such a tween is at its end as
    // soon as the delay is over.
    node->duration = duration > 0 ? duration : 0;
    node->kind = kind;
    if (target) {
        node->target = Weak<Object>(target);
        // Tells a target that is gone from one that was never given; the weak pointer alone would
        // be empty in both cases.
        node->hasTarget = true;
    }
    EngineFor(target).Register(node);
    return Tween(node);
}

template <class T>
Tween MakeTo(std::function<T()> getter, std::function<void(T)> setter, T end, float duration) {
    std::function<void(const T&)> set;
    // An empty setter stays empty, which the tweener checks for; wrapped in the lambda it would
    // look callable and throw when called.
    if (setter) set = [s = std::move(setter)](const T& v) { s(v); };
    return Make<T>(std::move(getter), std::move(set), end, duration, nullptr);
}

Tween Punch(RectTransform& t, Vector3 punch, float duration, int vibrato, float elasticity,
            std::function<Vector3()> get, std::function<void(const Vector3&)> set) {
    Tween tw =
        Make<Vector3>(std::move(get), std::move(set), punch, duration, t.gameObject(), TweenKind::Punch);
    // The cast holds because Make<Vector3> has just built exactly this type. Apply reads both
    // fields at each render.
    auto* n = static_cast<ValueTweener<Vector3>*>(tw.node().get());
    n->vibrato = vibrato;
    n->elasticity = elasticity;
    return tw;
}

}  // namespace

void Tweens::Init() {
    TweenEngine::Current();
}

Sequence Tweens::NewSequence() {
    auto node = std::make_shared<detail::SequenceNode>();
    TweenEngine::Current().Register(node);
    return Sequence(node);
}

// No target is recorded, so these functions go on being called until the tween ends or is killed;
// what they capture has to live that long unless a target is set.
Tween Tweens::To(std::function<float()> getter, std::function<void(float)> setter, float end,
                 float duration) {
    return MakeTo<float>(std::move(getter), std::move(setter), end, duration);
}
Tween Tweens::To(std::function<Vector2()> getter, std::function<void(Vector2)> setter, Vector2 end,
                 float duration) {
    return MakeTo<Vector2>(std::move(getter), std::move(setter), end, duration);
}
Tween Tweens::To(std::function<Vector3()> getter, std::function<void(Vector3)> setter, Vector3 end,
                 float duration) {
    return MakeTo<Vector3>(std::move(getter), std::move(setter), end, duration);
}
Tween Tweens::To(std::function<Color()> getter, std::function<void(Color)> setter, Color end,
                 float duration) {
    return MakeTo<Color>(std::move(getter), std::move(setter), end, duration);
}

// The GameObject, not the transform, is the target; Kill(const RectTransform&) passes on the same
// object.
Tween Tweens::Move(RectTransform& t, Vector3 worldPosition, float duration) {
    RectTransform* rt = &t;
    return Make<Vector3>([rt] { return rt->position(); }, [rt](const Vector3& v) { rt->SetPosition(v); },
                         worldPosition, duration, t.gameObject());
}

Tween Tweens::LocalMove(RectTransform& t, Vector3 localPosition, float duration) {
    RectTransform* rt = &t;
    return Make<Vector3>([rt] { return rt->localPosition; },
                         [rt](const Vector3& v) { rt->localPosition = v; }, localPosition, duration,
                         t.gameObject());
}

Tween Tweens::AnchorPos(RectTransform& t, Vector2 anchoredPosition, float duration) {
    RectTransform* rt = &t;
    return Make<Vector2>([rt] { return rt->anchoredPosition(); },
                         [rt](const Vector2& v) { rt->SetAnchoredPosition(v); }, anchoredPosition, duration,
                         t.gameObject());
}

// In Shortest mode each axis takes the short way: from 350 to 10 the difference of -340 folds to
// 20, so the angle climbs towards 370 and the last write sets 10 itself.
Tween Tweens::LocalRotate(RectTransform& t, Vector3 eulerDegrees, float duration, RotateMode mode) {
    RectTransform* rt = &t;
    Tween tw = Make<Vector3>([rt] { return rt->localEulerAngles; },
                             [rt](const Vector3& v) { rt->localEulerAngles = v; }, eulerDegrees, duration,
                             t.gameObject(), TweenKind::Rotation);
    // Read once, when the start value is captured, so it has to be set before that render.
    static_cast<ValueTweener<Vector3>*>(tw.node().get())->rotateMode = mode;
    return tw;
}

Tween Tweens::Scale(RectTransform& t, Vector3 localScale, float duration) {
    RectTransform* rt = &t;
    return Make<Vector3>([rt] { return rt->localScale; }, [rt](const Vector3& v) { rt->localScale = v; },
                         localScale, duration, t.gameObject());
}

Tween Tweens::Scale(RectTransform& t, float uniform, float duration) {
    return Scale(t, Vector3(uniform, uniform, uniform), duration);
}

// The swing is added to the captured start. With punch y 20, vibrato 2 and elasticity 0.5, an
// eased time of 0.25 gives +15 and 0.75 gives -2.5; the end returns to the start.
Tween Tweens::PunchPosition(RectTransform& t, Vector3 punch, float duration, int vibrato, float elasticity) {
    RectTransform* rt = &t;
    return Punch(
        t, punch, duration, vibrato, elasticity, [rt] { return rt->localPosition; },
        [rt](const Vector3& v) { rt->localPosition = v; });
}

// The punch adds to the scale rather than multiplying it: scale 2 with punch 0.2 stays below 2.2.
Tween Tweens::PunchScale(RectTransform& t, Vector3 punch, float duration, int vibrato, float elasticity) {
    RectTransform* rt = &t;
    return Punch(
        t, punch, duration, vibrato, elasticity, [rt] { return rt->localScale; },
        [rt](const Vector3& v) { rt->localScale = v; });
}

// Degrees are added as they are, without the short-way folding of LocalRotate.
Tween Tweens::PunchRotation(RectTransform& t, Vector3 punchDegrees, float duration, int vibrato,
                            float elasticity) {
    RectTransform* rt = &t;
    return Punch(
        t, punchDegrees, duration, vibrato, elasticity, [rt] { return rt->localEulerAngles; },
        [rt](const Vector3& v) { rt->localEulerAngles = v; });
}

Tween Tweens::Fade(CanvasGroup& group, float alpha, float duration) {
    CanvasGroup* g = &group;
    return Make<float>([g] { return g->alpha; }, [g](const float& v) { g->alpha = v; }, alpha, duration, g);
}

// Writes alpha alone, so the other channels can change meanwhile. ColorTo writes all four; when
// both run on one widget, each sets alpha and the later write stays.
Tween Tweens::Fade(Image& image, float alpha, float duration) {
    Image* i = &image;
    return Make<float>([i] { return i->color.a; }, [i](const float& v) { i->color.a = v; }, alpha, duration,
                       i);
}

Tween Tweens::Fade(Text& text, float alpha, float duration) {
    Text* x = &text;
    return Make<float>([x] { return x->color.a; }, [x](const float& v) { x->color.a = v; }, alpha, duration,
                       x);
}

Tween Tweens::ColorTo(Image& image, Color color, float duration) {
    Image* i = &image;
    return Make<Color>([i] { return i->color; }, [i](const Color& v) { i->color = v; }, color, duration, i);
}

Tween Tweens::ColorTo(Text& text, Color color, float duration) {
    Text* x = &text;
    return Make<Color>([x] { return x->color; }, [x](const Color& v) { x->color = v; }, color, duration, x);
}

// Reaches the current Player's engine only, unlike the calls below that take a target.
int Tweens::KillAll(bool complete) {
    return TweenEngine::Current().KillAll(complete);
}
int Tweens::PauseAll() {
    return TweenEngine::Current().PauseAll();
}
int Tweens::PlayAll() {
    return TweenEngine::Current().PlayAll();
}
// Asks the engine of the target's own Player, whether or not that Player is current.
int Tweens::Kill(const Object* target, bool complete) {
    return EngineFor(target).Kill(target, complete);
}
int Tweens::Kill(const RectTransform& t, bool complete) {
    return Kill(t.gameObject(), complete);
}
int Tweens::Pause(const Object* target) {
    return EngineFor(target).Pause(target);
}
int Tweens::Play(const Object* target) {
    return EngineFor(target).Play(target);
}
int Tweens::Complete(const Object* target, bool withCallbacks) {
    return EngineFor(target).Complete(target, withCallbacks);
}
bool Tweens::IsTweening(const Object* target, bool alsoPaused) {
    return EngineFor(target).IsTweening(target, alsoPaused);
}
// Counts for the current Player, whereas IsTweening asks the target's.
int Tweens::ActiveCount() {
    return TweenEngine::Current().ActiveCount();
}
int Tweens::PlayingCount() {
    return TweenEngine::Current().PlayingCount();
}

}  // namespace platform
