#pragma once
// Inside the tweening library: the shared state behind Tween and Sequence handles, the value
// tweener and the sequence timeline. Only the library's own sources include this header.

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "platform/runtime/Math.h"
#include "platform/runtime/Object.h"
#include "platform/tween/Ease.h"
#include "platform/tween/Tween.h"

namespace platform {
class TweenEngine;
}

namespace platform::detail {

// Times within this distance of an end count as that end (frame times are floats).
inline constexpr double kTimeEpsilon = 1e-6;

class TweenNode {
public:
    TweenNode() = default;
    TweenNode(const TweenNode&) = delete;
    TweenNode& operator=(const TweenNode&) = delete;
    virtual ~TweenNode() = default;

    virtual bool IsSequence() const { return false; }

    // ---- settings ----
    TweenEngine* engine = nullptr;  // null once the engine has gone
    TweenNode* parent = nullptr;    // the sequence holding it (null once that is freed)
    bool nested = false;
    double duration = 0;  // one loop
    double delay = 0;
    int loops = 1;
    LoopType loopType = LoopType::Restart;
    Ease ease = kDefaultEase;
    float overshoot = kDefaultOvershoot;
    float period = 0;
    bool relative = false;
    bool unscaled = false;
    bool autoKill = true;
    bool hasTarget = false;
    Weak<Object> target;
    TweenCallback onStart, onUpdate, onComplete, onKill;

    // ---- state ----
    double t = 0;              // timeline position, delay included
    bool touched = false;      // rendered at least once
    bool startupDone = false;  // start values read / items fixed
    bool started = false;      // OnStart has been due
    bool playing = true;
    bool complete = false;
    bool killed = false;
    int64_t createdFrame = 0;
    uint64_t generation = 0;  // moves on every control call, so a render can tell it was overtaken

    int EffectiveLoops() const { return nested && loops < 0 ? 1 : loops; }
    bool Infinite() const { return EffectiveLoops() < 0 && duration > 0; }
    // Seconds of all loops (infinity for endless loops), without the delay.
    double PlayLength() const;
    double Total() const { return delay + PlayLength(); }
    bool TargetGone() const { return hasTarget && !target.get(); }
    bool Alive() const { return engine && !killed; }
    TweenNode& Root();
    // Loop index and the time inside that loop at `elapsed` seconds after the delay.
    void LoopAt(double elapsed, int64_t& loop, double& local) const;
    double Elapsed(bool includeLoops) const;
    int CompletedLoops() const;

    // Moves the timeline to newT and applies what lies there. nestedCallbacks: nested tweens'
    // callbacks and the sequences' placed callbacks fire (a root's own callbacks always do).
    // False when a callback killed or moved the root tween meanwhile (the render stops there).
    virtual bool RenderTo(double newT, bool nestedCallbacks) = 0;
    // Drops every callback, nested ones too (breaks handle cycles once a tween has ended).
    virtual void ReleaseCallbacks();
    virtual void DetachEngine();

protected:
    // Runs a callback (a copy, so it may replace itself); false when the root was overtaken.
    bool Fire(const TweenCallback& cb);
    // The common prologue of RenderTo: clamps and stores newT; true when this node fires its own
    // callbacks.
    bool OwnCallbacks(bool nestedCallbacks) const { return !nested || nestedCallbacks; }
    double ClampTime(double newT) const;
};

// ---- value arithmetic for the tweener ----
inline float VAdd(float a, float b) {
    return a + b;
}
inline float VSub(float a, float b) {
    return a - b;
}
inline float VMul(float a, double s) {
    return static_cast<float>(a * s);
}
inline Vector2 VAdd(Vector2 a, Vector2 b) {
    return a + b;
}
inline Vector2 VSub(Vector2 a, Vector2 b) {
    return a - b;
}
inline Vector2 VMul(Vector2 a, double s) {
    return {VMul(a.x, s), VMul(a.y, s)};
}
inline Vector3 VAdd(Vector3 a, Vector3 b) {
    return a + b;
}
inline Vector3 VSub(Vector3 a, Vector3 b) {
    return a - b;
}
inline Vector3 VMul(Vector3 a, double s) {
    return {VMul(a.x, s), VMul(a.y, s), VMul(a.z, s)};
}
inline Color VAdd(Color a, Color b) {
    return {a.r + b.r, a.g + b.g, a.b + b.b, a.a + b.a};
}
inline Color VSub(Color a, Color b) {
    return {a.r - b.r, a.g - b.g, a.b - b.b, a.a - b.a};
}
inline Color VMul(Color a, double s) {
    return {VMul(a.r, s), VMul(a.g, s), VMul(a.b, s), VMul(a.a, s)};
}
// The short way from 0 to an angle difference: into -180..180.
inline float ShortAngle(float d) {
    d = std::fmod(d, 360.0f);
    if (d > 180) d -= 360;
    if (d < -180) d += 360;
    return d;
}
inline float VShortest(float d) {
    return ShortAngle(d);
}
inline Vector2 VShortest(Vector2 d) {
    return {ShortAngle(d.x), ShortAngle(d.y)};
}
inline Vector3 VShortest(Vector3 d) {
    return {ShortAngle(d.x), ShortAngle(d.y), ShortAngle(d.z)};
}
inline Color VShortest(Color d) {
    return d;
}

// A decaying swing for punch tweens: 0 at both ends, `vibrato` half-swings in between; the swings
// to the far side are scaled by elasticity (0: only towards the punch, 1: as far each way).
double PunchWave(double x, int vibrato, float elasticity);

enum class TweenKind { Normal, Rotation, Punch };

template <class T>
class ValueTweener final : public TweenNode {
public:
    std::function<T()> getter;
    std::function<void(const T&)> setter;
    T endValue{};  // the target, or the offset when relative, or the punch
    TweenKind kind = TweenKind::Normal;
    RotateMode rotateMode = RotateMode::Shortest;
    int vibrato = 10;
    float elasticity = 1;

    bool RenderTo(double newT, bool nestedCallbacks) override {
        t = ClampTime(newT);
        touched = true;
        const bool own = OwnCallbacks(nestedCallbacks);
        if (t < delay) {
            // Back inside the delay: show the start again.
            if (startupDone) Apply(0, false);
            complete = false;
            return true;
        }
        if (!startupDone) {
            startupDone = true;
            Capture();
        }
        if (!started) {
            started = true;
            if (own && !Fire(onStart)) return false;
        }
        int64_t loop = 0;
        double local = 0;
        LoopAt(t - delay, loop, local);
        double frac = duration > 0 ? local / duration : 1;
        if (loopType == LoopType::Yoyo && (loop % 2) == 1) frac = 1 - frac;
        const bool atEnd = !std::isinf(Total()) && t >= Total();
        Apply(frac, atEnd && frac >= 1);
        if (own && !Fire(onUpdate)) return false;
        if (atEnd) {
            if (!complete) {
                complete = true;
                if (!nested) playing = false;
                if (own && !Fire(onComplete)) return false;
            }
        } else {
            complete = false;
        }
        return true;
    }

    void ReleaseCallbacks() override {
        TweenNode::ReleaseCallbacks();
        getter = nullptr;
        setter = nullptr;
    }

private:
    void Capture() {
        if (TargetGone() || !getter) return;
        m_start = getter();
        T end = relative ? VAdd(m_start, endValue) : endValue;
        m_change = VSub(end, m_start);
        if (kind == TweenKind::Rotation && rotateMode == RotateMode::Shortest) m_change = VShortest(m_change);
        m_end = kind == TweenKind::Punch ? m_start : end;
        m_captured = true;
    }
    void Apply(double frac, bool exactEnd) {
        if (!m_captured || TargetGone() || !setter) return;
        if (kind == TweenKind::Punch) {
            const double e = EaseValue(ease, static_cast<float>(frac), overshoot, period);
            setter(exactEnd ? m_start : VAdd(m_start, VMul(endValue, PunchWave(e, vibrato, elasticity))));
            return;
        }
        if (exactEnd) {
            setter(m_end);
            return;
        }
        const double e = EaseValue(ease, static_cast<float>(frac), overshoot, period);
        setter(VAdd(m_start, VMul(m_change, e)));
    }

    bool m_captured = false;
    T m_start{}, m_change{}, m_end{};
};

class SequenceNode final : public TweenNode {
public:
    struct Item {
        double start = 0;
        std::shared_ptr<TweenNode> node;  // null for a callback
        TweenCallback callback;
    };

    ~SequenceNode() override;
    bool IsSequence() const override { return true; }

    // Places `node` (already checked) at `start`; the sequence grows to cover it.
    void Place(double start, std::shared_ptr<TweenNode> node);
    void PlaceCallback(double start, TweenCallback cb);
    void Prepend(double seconds);
    double LastStart() const { return m_lastStart; }

    bool RenderTo(double newT, bool nestedCallbacks) override;
    void ReleaseCallbacks() override;
    void DetachEngine() override;

private:
    void Lock();
    bool Advance(int64_t loop, double local, bool nestedCallbacks);
    // Brings the items from `from` to `to` on the sequence's own timeline.
    bool MoveItems(double from, double to, bool nestedCallbacks, bool firstEntry);
    double LoopStartLocal(int64_t loop) const;
    double LoopEndLocal(int64_t loop) const;

    std::vector<Item> m_items;
    double m_lastStart = 0;
    int64_t m_lastLoop = 0;
    double m_lastLocal = 0;
    bool m_entered = false;
};

}  // namespace platform::detail
