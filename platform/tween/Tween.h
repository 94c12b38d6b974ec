#pragma once
// The app's tweening library: a tween changes one value (a position, a scale, an alpha, any float
// or vector through a getter and a setter) over time with an ease; a sequence places tweens,
// intervals and callbacks on a timeline. Tween and Sequence are handles: copies refer to the same
// tween, and a handle stays safe to use after its tween ended (it then reads as inactive).
//
//     platform::Sequence s = platform::Tweens::NewSequence();
//     s.Append(platform::Tweens::AnchorPos(bar, {x, 0}, 0.3f))
//         .AppendInterval(2)
//         .Append(platform::Tweens::AnchorPos(bar, {x, -h}, 0.3f))
//         .AppendCallback([] { ... })
//         .OnComplete([] { ... });
//
// Time. Every tween is made playing and advances once per frame of its Player (TweenEngine),
// starting with the frame after the one it was made in: by the scaled frame time, or the unscaled
// one after SetUpdate(true). Its timeline is its delay, then its duration once per loop. A tween
// that reaches the end of its last loop completes (OnComplete) and is then killed (OnKill) unless
// SetAutoKill(false); a tween with loops -1 never completes.
//
// Start values are read when a tween starts (after its delay; inside a sequence, when the
// sequence's time first reaches it), so a tween appended after another starts from where the
// other ended.
//
// Sequences. Append places at the current end, Insert at a time, Join at the start of the last
// placed tween; AppendInterval/PrependInterval add empty time at the end/start; AppendCallback and
// InsertCallback place calls. Within one frame's advance the sequence brings its items forward in
// order of their start time (items at the same time in the order placed); a callback fires once
// each time the sequence's time passes it going forward. Set a tween's options (ease, delay, loops)
// before placing it: placing fixes its length in the sequence. A nested tween is driven by its
// sequence only: Play, Pause, Goto, Complete and Kill on it do nothing; a nested loop count of -1
// counts as 1. A sequence takes no items once it has started.
//
// Goto(t) sets the time (not counting the delay) and, going forward, fires on the way what a play
// would (nested tweens' OnStart/OnComplete and the sequences' callbacks); going back fires nothing.
// Complete(true) does the same up to the end; Complete(false) skips the nested callbacks. The
// tween's own OnComplete fires in both, once.
//
// Targets. A tween made by a shortcut of Tweens has the object it changes as its target; SetTarget
// sets one on any tween. Tweens::Kill(target) and friends act on the tweens with that target. A
// tween whose target has been destroyed is killed without callbacks at the next frame or control
// call (its callbacks may refer to the object); a nested tween whose target is gone stops changing
// anything. A getter/setter tween that refers to a component should have that component as target.
//
// Callbacks run on the main thread inside the Player's frame (or inside the control call that
// caused them); a callback may kill, pause or move any tween, its own included. An exception that
// escapes a callback goes to the Player's log and the tween goes on.

#include <functional>
#include <memory>

#include "platform/tween/Ease.h"

namespace platform {

class Object;
class Sequence;
class Tween;

namespace detail {
class TweenNode;
}

enum class LoopType {
    Restart,  // each loop plays from the start again
    Yoyo,     // every second loop plays backwards
};

// How a rotation tween reaches its target angles.
enum class RotateMode {
    Shortest,  // each angle turns the short way (at most 180 degrees) and ends on the target value
    Literal,   // from the current value to the target value as numbers (720 turns twice)
};

using TweenCallback = std::function<void()>;

// What Tween and Sequence share. The setters return the handle for chaining.
template <class Self>
class TweenHandle {
public:
    // Refers to a tween (which may have ended).
    explicit operator bool() const { return static_cast<bool>(m_node); }
    bool operator==(const TweenHandle& o) const { return m_node == o.m_node; }

    // Not killed (a completed tween kept by SetAutoKill(false) is still active).
    bool IsActive() const;
    // Active, not paused, not complete (a nested tween: its sequence plays and is inside it).
    bool IsPlaying() const;
    bool IsComplete() const;
    bool IsNested() const;
    // Seconds of one loop, or of all loops (infinity for loops -1); the delay is not counted.
    float Duration(bool includeLoops = true) const;
    // Seconds played since the delay ended, over all loops or within the current loop.
    float Elapsed(bool includeLoops = true) const;
    float Delay() const;
    int Loops() const;
    int CompletedLoops() const;
    Object* Target() const;  // null when none or destroyed

    Self& SetDelay(float seconds);
    // loops: 1 plays once, -1 forever.
    Self& SetLoops(int loops, LoopType type = LoopType::Restart);
    // true: advance on the unscaled frame time.
    Self& SetUpdate(bool unscaled);
    Self& SetAutoKill(bool autoKill);
    Self& SetTarget(Object* target);

    // Each replaces the previous callback of its kind.
    Self& OnStart(TweenCallback cb);   // when it starts (after the delay), once
    Self& OnUpdate(TweenCallback cb);  // after every advance
    Self& OnComplete(TweenCallback cb);
    Self& OnKill(TweenCallback cb);

    Self& Play();
    Self& Pause();
    Self& TogglePause();
    // Jumps to `seconds` into the timeline (delay not counted; past the end: the end) and plays on
    // when andPlay, else stays paused there.
    void Goto(float seconds, bool andPlay = false);
    // Jumps to the end (nothing for loops -1 or a completed tween), then OnComplete.
    void Complete(bool withCallbacks = true);
    // Completes first when asked; then OnKill. Nothing for a nested or ended tween.
    void Kill(bool complete = false);

    // The shared state (for the library itself).
    const std::shared_ptr<detail::TweenNode>& node() const { return m_node; }

protected:
    TweenHandle() = default;
    explicit TweenHandle(std::shared_ptr<detail::TweenNode> n) : m_node(std::move(n)) {}
    Self& self() { return static_cast<Self&>(*this); }

    std::shared_ptr<detail::TweenNode> m_node;
};

class Sequence : public TweenHandle<Sequence> {
public:
    Sequence() = default;  // refers to none: make sequences with Tweens::NewSequence()
    explicit Sequence(std::shared_ptr<detail::TweenNode> n);

    // Each throws std::logic_error when the sequence has started, or for a tween that has started,
    // is already nested, has ended or is this sequence; an empty handle is ignored.
    Sequence& Append(const Tween& t);
    Sequence& Join(const Tween& t);
    Sequence& Insert(float atSeconds, const Tween& t);
    Sequence& AppendInterval(float seconds);
    Sequence& PrependInterval(float seconds);
    Sequence& AppendCallback(TweenCallback cb);
    Sequence& InsertCallback(float atSeconds, TweenCallback cb);
};

class Tween : public TweenHandle<Tween> {
public:
    Tween() = default;  // refers to none
    explicit Tween(std::shared_ptr<detail::TweenNode> n) : TweenHandle(std::move(n)) {}
    Tween(const Sequence& s) : TweenHandle(s.node()) {}  // a sequence is a tween too

    bool IsSequence() const;
    // Nothing on a sequence (sequences run linearly).
    Tween& SetEase(Ease ease);
    // overshoot: of the Back curves, or the amplitude of the Elastic ones; period: Elastic only.
    Tween& SetEase(Ease ease, float overshoot, float period = 0);
    Ease GetEase() const;
    // The end value is an offset from the start value.
    Tween& SetRelative(bool relative = true);
};

extern template class TweenHandle<Tween>;
extern template class TweenHandle<Sequence>;

}  // namespace platform
