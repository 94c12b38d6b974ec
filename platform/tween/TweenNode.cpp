/*
 * Works out what a tween shows at a given timeline position and plays the items of a sequence.
 * SequenceNode::RenderTo clamps the new time, has LoopAt split it into loop and local time, and
 * hands both to Advance, which breaks the jump into straight runs for MoveItems; that renders the
 * nested nodes. A false from Fire passes back up through these calls and stops the render, because
 * a callback has killed or moved the root.
 */
#include "platform/tween/TweenNode.h"

#include <algorithm>
#include <numbers>

#include "platform/tween/TweenEngine.h"

namespace platform::detail {

// Duration is tested before the loop count, so an endless tween of no length is 0 long, not
// infinite. Duration 0.5 with 3 loops gives 1.5.
double TweenNode::PlayLength() const {
    const int l = EffectiveLoops();
    if (duration <= 0) return 0;
    if (l < 0) return std::numeric_limits<double>::infinity();
    return duration * std::max(l, 0);
}

TweenNode& TweenNode::Root() {
    TweenNode* n = this;
    while (n->nested && n->parent) n = n->parent;
    return *n;
}

// With duration 2 and 3 loops, elapsed 5 gives loop 2 and local 1; elapsed 6 gives loop 2 and
// local 2, not the start of a loop 3.
void TweenNode::LoopAt(double elapsed, int64_t& loop, double& local) const {
    const int l = EffectiveLoops();
    if (duration <= 0) {
        loop = l > 0 ? l - 1 : 0;
        local = 0;
        return;
    }
    if (elapsed < 0) elapsed = 0;
    const double whole = std::floor(elapsed / duration);
    if (l > 0 && whole >= l) {
        // The very end reads as the end of the last loop.
        loop = l - 1;
        local = duration;
        return;
    }
    loop = static_cast<int64_t>(whole);
    local = std::clamp(elapsed - whole * duration, 0.0, duration);
}

double TweenNode::Elapsed(bool includeLoops) const {
    const double e = std::clamp(t - delay, 0.0, PlayLength());
    if (includeLoops) return e;
    int64_t loop = 0;
    double local = 0;
    LoopAt(e, loop, local);
    return local;
}

int TweenNode::CompletedLoops() const {
    if (duration <= 0) return complete ? std::max(EffectiveLoops(), 1) : 0;
    const double e = std::clamp(t - delay, 0.0, PlayLength());
    const double whole = std::floor(e / duration + kTimeEpsilon);
    const int l = EffectiveLoops();
    const double capped = l > 0 ? std::min<double>(whole, l) : whole;
    return static_cast<int>(std::min<double>(capped, std::numeric_limits<int>::max()));
}

double TweenNode::ClampTime(double newT) const {
    const double total = Total();
    if (newT < 0) newT = 0;
    // Snapping to the exact total lets RenderTo detect the end with a plain t >= Total(). A finite
    // time does not reach an infinite total.
    if (newT >= total - kTimeEpsilon) newT = total;
    return newT;
}

bool TweenNode::Fire(const TweenCallback& cb) {
    if (!cb) return true;
    TweenNode& root = Root();
    // Taken before the call: a callback that controls the root changes it, and the comparison
    // below then fails.
    const uint64_t gen = root.generation;
    if (engine) {
        engine->Invoke(cb);
    } else {
        TweenCallback copy = cb;
        copy();
    }
    return !root.killed && root.generation == gen;
}

void TweenNode::ReleaseCallbacks() {
    onStart = nullptr;
    onUpdate = nullptr;
    onComplete = nullptr;
    onKill = nullptr;
}

void TweenNode::DetachEngine() {
    engine = nullptr;
}

// With vibrato 2, x 0.25 has sine 1 and decay 0.75, giving 0.75; x 0.75 gives -0.25, which
// elasticity 0.5 halves to -0.125.
double PunchWave(double x, int vibrato, float elasticity) {
    x = std::clamp(x, 0.0, 1.0);
    const double swings = std::max(vibrato, 1);
    double w = std::sin(std::numbers::pi * swings * x) * (1 - x);
    if (w < 0) w *= std::clamp(elasticity, 0.0f, 1.0f);
    return w;
}

// ---- sequence ----

SequenceNode::~SequenceNode() {
    // Nested nodes are shared and may outlive the sequence, so their back pointers are cleared;
    // Root() then stops at the node itself.
    for (auto& item : m_items)
        if (item.node && item.node->parent == this) item.node->parent = nullptr;
}

void SequenceNode::Place(double start, std::shared_ptr<TweenNode> node) {
    start = std::max(0.0, start);
    // Must come before Total() below: a nested endless node counts as one loop, so placed at 1
    // with duration 2 it extends the sequence to 3 instead of infinity.
    node->nested = true;
    node->parent = this;
    node->playing = true;
    m_lastStart = start;
    duration = std::max(duration, start + node->Total());
    m_items.push_back({start, std::move(node), nullptr});
}

// Leaves m_lastStart alone, so LastStart() still refers to the last placed tween.
void SequenceNode::PlaceCallback(double start, TweenCallback cb) {
    start = std::max(0.0, start);
    duration = std::max(duration, start);
    m_items.push_back({start, nullptr, std::move(cb)});
}

void SequenceNode::Prepend(double seconds) {
    if (seconds <= 0) return;
    for (auto& item : m_items) item.start += seconds;
    m_lastStart += seconds;
    duration += seconds;
}

// MoveItems stops at the first item past its goal and needs this order. The stable sort keeps
// items with equal starts in the order they were added.
void SequenceNode::Lock() {
    std::stable_sort(m_items.begin(), m_items.end(),
                     [](const Item& a, const Item& b) { return a.start < b.start; });
}

double SequenceNode::LoopStartLocal(int64_t loop) const {
    return loopType == LoopType::Yoyo && (loop % 2) == 1 ? duration : 0;
}

double SequenceNode::LoopEndLocal(int64_t loop) const {
    return loopType == LoopType::Yoyo && (loop % 2) == 1 ? 0 : duration;
}

bool SequenceNode::RenderTo(double newT, bool nestedCallbacks) {
    t = ClampTime(newT);
    touched = true;
    const bool own = OwnCallbacks(nestedCallbacks);
    if (t < delay && !startupDone) return true;
    if (!startupDone) {
        startupDone = true;
        Lock();
    }
    if (!started && t >= delay) {
        started = true;
        if (own && !Fire(onStart)) return false;
    }
    int64_t loop = 0;
    double local = 0;
    if (t >= delay) {
        LoopAt(t - delay, loop, local);
        // Odd yoyo loops run backwards: with duration 4, local 1 becomes 3.
        if (loopType == LoopType::Yoyo && (loop % 2) == 1) local = duration - local;
    }
    if (!Advance(loop, local, nestedCallbacks)) return false;
    if (own && !Fire(onUpdate)) return false;
    const bool atEnd = !std::isinf(Total()) && t >= Total();
    if (atEnd) {
        // The flag is set before onComplete runs and holds until the timeline leaves the end, so
        // repeated renders there do not fire it again.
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

bool SequenceNode::Advance(int64_t loop, double local, bool cbs) {
    if (loop == m_lastLoop) {
        if (!MoveItems(m_lastLocal, local, cbs, !m_entered)) return false;
    } else if (loop > m_lastLoop) {
        // Finish the loop in progress, then play the later ones (loops that fit whole into one
        // advance beyond the last two are skipped).
        double pos = LoopEndLocal(m_lastLoop);
        if (!MoveItems(m_lastLocal, pos, cbs, !m_entered)) return false;
        // Going from loop 2 to loop 10 finishes 2, then plays 9 and 10.
        const int64_t first = std::max(m_lastLoop + 1, loop - 1);
        for (int64_t k = first; k <= loop; ++k) {
            const double target = k == loop ? local : LoopEndLocal(k);
            if (loopType == LoopType::Restart) {
                if (!MoveItems(pos, 0, false, false)) return false;
                // A restarted loop counts as a first entry, so callbacks placed at 0 fire again;
                // the rewind above is silent.
                if (!MoveItems(0, target, cbs, true)) return false;
            } else {
                // Begins at the loop's own start, as skipped loops can leave pos at the other end.
                if (!MoveItems(LoopStartLocal(k), target, cbs, false)) return false;
            }
            pos = target;
        }
    } else {
        // Back to an earlier loop: rewind, then place silently.
        if (!MoveItems(m_lastLocal, 0, false, false)) return false;
        if (!MoveItems(0, local, false, false)) return false;
    }
    m_lastLoop = loop;
    m_lastLocal = local;
    m_entered = true;
    return true;
}

bool SequenceNode::MoveItems(double from, double to, bool cbs, bool firstEntry) {
    if (to >= from) {
        for (size_t i = 0; i < m_items.size(); ++i) {
            Item& item = m_items[i];
            if (item.start > to + kTimeEpsilon) break;
            if (!item.node) {
                // A run excludes its start and includes its end: from 1 to 2, a callback at 2
                // fires and one at 1 does not, as the run before covered it. A first entry
                // includes its start.
                const bool passed =
                    firstEntry ? item.start >= from - kTimeEpsilon : item.start > from + kTimeEpsilon;
                if (passed && cbs && item.callback && !Fire(item.callback)) return false;
                continue;
            }
            TweenNode& n = *item.node;
            const double target = std::clamp(to - item.start, 0.0, n.Total());
            // An untouched node is rendered even at time 0, so that it starts.
            if (n.touched && target == n.t) continue;
            if (!n.RenderTo(target, cbs)) return false;
        }
    } else {
        // Going back runs from last to first, so where several tweens write one value the earliest
        // item writes last. Callbacks stay silent, and nodes not yet rendered are left alone.
        for (size_t i = m_items.size(); i-- > 0;) {
            Item& item = m_items[i];
            if (!item.node || !item.node->touched) continue;
            TweenNode& n = *item.node;
            const double target = std::clamp(to - item.start, 0.0, n.Total());
            if (target == n.t) continue;
            if (!n.RenderTo(target, false)) return false;
        }
    }
    return true;
}

// Nested value tweeners also drop their getter and setter here, so a later render writes nothing.
void SequenceNode::ReleaseCallbacks() {
    TweenNode::ReleaseCallbacks();
    for (auto& item : m_items) {
        item.callback = nullptr;
        if (item.node) item.node->ReleaseCallbacks();
    }
}

void SequenceNode::DetachEngine() {
    TweenNode::DetachEngine();
    for (auto& item : m_items)
        if (item.node) item.node->DetachEngine();
}

}  // namespace platform::detail
