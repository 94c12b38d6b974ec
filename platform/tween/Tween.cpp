/*
 * Implements the handles callers hold on a tween: each wraps a shared node, so copies see the same
 * state and calls on an empty handle do nothing or read as zero, except the sequence builders,
 * which throw. Play, Pause, Goto, Complete and Kill first pass through Controllable, which turns
 * away nested and ended nodes. Jumps run the node's RenderTo and then settle its playing flag or
 * hand it to the engine to be killed. Building a sequence moves a tween from the engine's list
 * into the sequence's timeline, which must happen before either has started.
 */
#include "platform/tween/Tween.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "platform/tween/TweenEngine.h"
#include "platform/tween/TweenNode.h"

namespace platform {

namespace {

using detail::TweenNode;

// A nested tween lives as long as its sequence does.
bool NodeActive(const TweenNode& n) {
    // Climbs to the outermost sequence, so only the root's own state and target decide; a nested
    // tween whose own target is gone still counts as active here.
    if (n.nested) return n.parent && NodeActive(*n.parent);
    return n.Alive() && !n.TargetGone();
}

bool NodePlaying(const TweenNode& n) {
    if (!NodeActive(n) || n.complete) return false;
    // A nested tween also needs every sequence above it to be playing, so pausing the root stops
    // the whole tree from reading as playing.
    if (n.nested) return n.started && NodePlaying(*n.parent);
    return n.playing;
}

// A root tween that may take control calls; kills one whose target has gone.
TweenNode* Controllable(const std::shared_ptr<TweenNode>& n) {
    if (!n || n->nested || !n->Alive()) return nullptr;
    if (n->TargetGone()) {
        // Killed without OnKill, since that callback may refer to the destroyed object.
        n->engine->KillNode(*n, false);
        return nullptr;
    }
    return n.get();
}

}  // namespace

// ---- TweenHandle ----

template <class Self>
bool TweenHandle<Self>::IsActive() const {
    return m_node && NodeActive(*m_node);
}

template <class Self>
bool TweenHandle<Self>::IsPlaying() const {
    return m_node && NodePlaying(*m_node);
}

template <class Self>
bool TweenHandle<Self>::IsComplete() const {
    return m_node && m_node->complete;
}

template <class Self>
bool TweenHandle<Self>::IsNested() const {
    return m_node && m_node->nested;
}

template <class Self>
float TweenHandle<Self>::Duration(bool includeLoops) const {
    if (!m_node) return 0;
    return static_cast<float>(includeLoops ? m_node->PlayLength() : m_node->duration);
}

template <class Self>
float TweenHandle<Self>::Elapsed(bool includeLoops) const {
    return m_node ? static_cast<float>(m_node->Elapsed(includeLoops)) : 0.0f;
}

template <class Self>
float TweenHandle<Self>::Delay() const {
    return m_node ? static_cast<float>(m_node->delay) : 0.0f;
}

template <class Self>
int TweenHandle<Self>::Loops() const {
    return m_node ? m_node->loops : 0;
}

template <class Self>
int TweenHandle<Self>::CompletedLoops() const {
    return m_node ? m_node->CompletedLoops() : 0;
}

template <class Self>
Object* TweenHandle<Self>::Target() const {
    return m_node ? m_node->target.get() : nullptr;
}

template <class Self>
Self& TweenHandle<Self>::SetDelay(float seconds) {
    // Timing is fixed once the tween has started or sits in a sequence.
    if (m_node && !m_node->nested && !m_node->touched) m_node->delay = std::max(0.0f, seconds);
    return self();
}

template <class Self>
Self& TweenHandle<Self>::SetLoops(int loops, LoopType type) {
    if (m_node && !m_node->nested && !m_node->touched) {
        // Any negative count is stored as -1, so -5 also means forever; 0 is kept as given.
        m_node->loops = loops < 0 ? -1 : loops;
        m_node->loopType = type;
    }
    return self();
}

template <class Self>
Self& TweenHandle<Self>::SetUpdate(bool unscaled) {
    if (m_node) m_node->unscaled = unscaled;
    return self();
}

template <class Self>
Self& TweenHandle<Self>::SetAutoKill(bool autoKill) {
    if (m_node) m_node->autoKill = autoKill;
    return self();
}

template <class Self>
Self& TweenHandle<Self>::SetTarget(Object* target) {
    if (m_node) {
        m_node->target = Weak<Object>(target);
        // Kept beside the weak reference because an empty reference alone cannot tell "never had a
        // target" from "the target was destroyed".
        m_node->hasTarget = target != nullptr;
    }
    return self();
}

template <class Self>
Self& TweenHandle<Self>::OnStart(TweenCallback cb) {
    // An ended tween takes no new callback; its callbacks were released when it was killed, and a
    // late one would only keep its captures alive.
    if (m_node && NodeActive(*m_node)) m_node->onStart = std::move(cb);
    return self();
}

template <class Self>
Self& TweenHandle<Self>::OnUpdate(TweenCallback cb) {
    if (m_node && NodeActive(*m_node)) m_node->onUpdate = std::move(cb);
    return self();
}

template <class Self>
Self& TweenHandle<Self>::OnComplete(TweenCallback cb) {
    if (m_node && NodeActive(*m_node)) m_node->onComplete = std::move(cb);
    return self();
}

template <class Self>
Self& TweenHandle<Self>::OnKill(TweenCallback cb) {
    if (m_node && NodeActive(*m_node)) m_node->onKill = std::move(cb);
    return self();
}

template <class Self>
Self& TweenHandle<Self>::Play() {
    // A completed tween is not set playing again here; Goto can move it back first.
    if (TweenNode* n = Controllable(m_node); n && !n->complete) n->playing = true;
    return self();
}

template <class Self>
Self& TweenHandle<Self>::Pause() {
    if (TweenNode* n = Controllable(m_node)) n->playing = false;
    return self();
}

template <class Self>
Self& TweenHandle<Self>::TogglePause() {
    if (TweenNode* n = Controllable(m_node); n && !n->complete) n->playing = !n->playing;
    return self();
}

template <class Self>
void TweenHandle<Self>::Goto(float seconds, bool andPlay) {
    std::shared_ptr<TweenNode> keep = m_node;  // a callback may drop this handle
    TweenNode* n = Controllable(keep);
    if (!n) return;
    // Every jump made by a control call raises generation before RenderTo, and KillNode raises it
    // too; the plain frame advance does not.
    ++n->generation;
    // RenderTo counts time from before the delay: with a delay of 0.5, Goto(2) renders to 2.5, and
    // a negative time lands on 0.5, where the delay ends. Callbacks run inside it may kill the
    // tween, in which case the flags below must stay untouched.
    if (!n->RenderTo(n->delay + std::max(0.0f, seconds), true) || n->killed) return;
    // Landing on the end leaves it stopped even with andPlay, because it is complete by then.
    n->playing = andPlay && !n->complete;
    if (n->complete && n->autoKill) n->engine->KillNode(*n, true);
}

template <class Self>
void TweenHandle<Self>::Complete(bool withCallbacks) {
    std::shared_ptr<TweenNode> keep = m_node;
    TweenNode* n = Controllable(keep);
    // A tween that loops forever has no end to jump to, and a completed one must not complete
    // twice.
    if (!n || n->complete || n->Infinite()) return;
    ++n->generation;
    // withCallbacks reaches only this render; the automatic kill below runs OnKill either way.
    if (!n->RenderTo(n->Total(), withCallbacks) || n->killed) return;
    n->playing = false;
    if (n->autoKill) n->engine->KillNode(*n, true);
}

template <class Self>
void TweenHandle<Self>::Kill(bool complete) {
    std::shared_ptr<TweenNode> keep = m_node;
    TweenNode* n = Controllable(keep);
    if (!n) return;
    // When there is no end to reach, or it was already reached, the request to complete is skipped
    // and the tween is simply killed.
    if (complete && !n->complete && !n->Infinite()) {
        ++n->generation;
        // The result is not checked, so the kill below goes ahead unless a callback has already
        // done it.
        n->RenderTo(n->Total(), true);
        if (n->killed) return;
    }
    if (n->engine) n->engine->KillNode(*n, true);
}

// The member bodies live in this .cpp, so both instantiations must be made here; the header
// declares them extern, and other files link against these.
template class TweenHandle<Tween>;
template class TweenHandle<Sequence>;

// ---- Tween ----

bool Tween::IsSequence() const {
    return m_node && m_node->IsSequence();
}

Tween& Tween::SetEase(Ease ease) {
    return SetEase(ease, kDefaultOvershoot, 0);
}

Tween& Tween::SetEase(Ease ease, float overshoot, float period) {
    if (m_node && !m_node->IsSequence()) {
        m_node->ease = ease;
        m_node->overshoot = overshoot;
        m_node->period = period;
    }
    return *this;
}

Ease Tween::GetEase() const {
    // Linear is also the answer for an empty handle.
    return m_node && !m_node->IsSequence() ? m_node->ease : Ease::Linear;
}

Tween& Tween::SetRelative(bool relative) {
    if (m_node && !m_node->touched) m_node->relative = relative;
    return *this;
}

// ---- Sequence ----

namespace {

// Gate for every builder call: returns the node as a sequence or throws. The type check comes
// first because the static_cast at the end relies on it.
detail::SequenceNode& OpenSequence(const std::shared_ptr<TweenNode>& n) {
    if (!n || !n->IsSequence()) throw std::logic_error("tween sequence: empty handle");
    if (!n->Alive()) throw std::logic_error("tween sequence: it has ended");
    if (n->touched) throw std::logic_error("tween sequence: it has started and takes no more items");
    return static_cast<detail::SequenceNode&>(*n);
}

// Checks that `child` may be placed in `seq`, then takes it off the engine's list.
void Adopt(detail::SequenceNode& seq, const std::shared_ptr<TweenNode>& child) {
    // All checks run before Unregister, so a throw leaves the child on the engine's list and still
    // playing by itself.
    if (child.get() == &seq) throw std::logic_error("tween sequence: cannot hold itself");
    if (child->nested) throw std::logic_error("tween sequence: the tween is already in a sequence");
    if (!child->Alive()) throw std::logic_error("tween sequence: the tween has ended");
    if (child->touched) throw std::logic_error("tween sequence: the tween has started");
    if (child->engine != seq.engine)
        throw std::logic_error("tween sequence: the tween belongs to another Player");
    // Walks from seq up through its parents. If A already holds B, placing A into B finds A as B's
    // parent and throws; otherwise the two would own and drive each other.
    for (TweenNode* p = &seq; p; p = p->nested ? p->parent : nullptr)
        if (p == child.get()) throw std::logic_error("tween sequence: cannot hold a sequence that holds it");
    // From here the engine no longer advances the child, so the caller must place it in the
    // sequence straight away.
    child->engine->Unregister(child.get());
}

}  // namespace

Sequence::Sequence(std::shared_ptr<detail::TweenNode> n) : TweenHandle(std::move(n)) {}

Sequence& Sequence::Append(const Tween& t) {
    // The empty handle is tested before the sequence, so passing one never throws, even if the
    // sequence has started.
    if (!t) return *this;
    auto& seq = OpenSequence(m_node);
    Adopt(seq, t.node());
    // duration is the current end: after a 0.3 second tween and AppendInterval(2), the next tween
    // starts at 2.3.
    seq.Place(seq.duration, t.node());
    return *this;
}

Sequence& Sequence::Join(const Tween& t) {
    if (!t) return *this;
    auto& seq = OpenSequence(m_node);
    Adopt(seq, t.node());
    // Starts together with the last placed tween and not at the end: if that one was appended at
    // 2.3, this one starts at 2.3 too.
    seq.Place(seq.LastStart(), t.node());
    return *this;
}

Sequence& Sequence::Insert(float atSeconds, const Tween& t) {
    if (!t) return *this;
    auto& seq = OpenSequence(m_node);
    Adopt(seq, t.node());
    seq.Place(atSeconds, t.node());
    return *this;
}

Sequence& Sequence::AppendInterval(float seconds) {
    auto& seq = OpenSequence(m_node);
    // An interval is no item, only a later end for the next Append. Zero and negative lengths
    // change nothing, though a started sequence has already thrown above.
    if (seconds > 0) seq.duration += seconds;
    return *this;
}

Sequence& Sequence::PrependInterval(float seconds) {
    OpenSequence(m_node).Prepend(seconds);
    return *this;
}

Sequence& Sequence::AppendCallback(TweenCallback cb) {
    auto& seq = OpenSequence(m_node);
    // Sits at the current end and adds no length, so a tween appended next starts at the same
    // time.
    seq.PlaceCallback(seq.duration, std::move(cb));
    return *this;
}

Sequence& Sequence::InsertCallback(float atSeconds, TweenCallback cb) {
    OpenSequence(m_node).PlaceCallback(atSeconds, std::move(cb));
    return *this;
}

}  // namespace platform
