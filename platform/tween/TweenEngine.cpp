/*
 * Keeps the root tweens of one Player and advances them each frame. Nearly all work goes through
 * ForEachRoot, which walks the list while callbacks may add, nest or kill tweens; removals
 * therefore only mark entries, and Compact erases them once no walk is running. Ending a tween
 * goes through KillNode, except in the destructor, which drops what is left without callbacks.
 */
#include "platform/tween/TweenEngine.h"

#include <exception>
#include <stdexcept>

#include "platform/tween/TweenNode.h"

namespace platform {

namespace {

// Per-Player holder; the pointer starts empty because the engine needs its Player to be
// constructed.
struct TweenEngineSlot {
    std::unique_ptr<TweenEngine> engine;
};

}  // namespace

TweenEngine::TweenEngine(Player& player) : m_player(player) {
    m_player.AddDispatcher(this);
}

TweenEngine::~TweenEngine() {
    // Leaves the Player's frame step first, so no dispatch can reach an engine that is being torn
    // down.
    m_player.RemoveDispatcher(this);
    for (auto& n : m_roots) {
        if (!n) continue;
        // Handles may outlive the engine, so their nodes are marked ended before they are detached
        // from it.
        n->killed = true;
        n->playing = false;
        n->ReleaseCallbacks();
        n->DetachEngine();
    }
    m_roots.clear();
}

TweenEngine& TweenEngine::Of(Player& player) {
    auto& slot = player.Statics<TweenEngineSlot>();
    if (!slot.engine) slot.engine = std::make_unique<TweenEngine>(player);
    return *slot.engine;
}

TweenEngine& TweenEngine::Current() {
    return Of(Player::Require());
}

void TweenEngine::Register(const std::shared_ptr<detail::TweenNode>& node) {
    node->engine = this;
    node->createdFrame = m_player.FrameCount();
    m_roots.push_back(node);
}

void TweenEngine::Unregister(const detail::TweenNode* node) {
    for (auto& n : m_roots)
        if (n.get() == node) {
            // Emptied and not erased: a walk may be in progress, and erasing would shift the
            // entries it has yet to visit.
            n.reset();
            m_dirty = true;
        }
    Compact();
}

void TweenEngine::Invoke(const TweenCallback& cb) {
    if (!cb) return;
    TweenCallback copy = cb;  // the callback may replace or drop the stored one
    try {
        copy();
    } catch (const std::exception& e) {
        // Logged and swallowed, so a throwing callback ends neither the tween's advance nor the
        // walk over the others.
        m_player.LogException(e, "tween callback");
    } catch (...) {
        m_player.LogError("tween callback: unknown exception");
    }
}

void TweenEngine::KillNode(detail::TweenNode& node, bool callbacks) {
    if (node.killed) return;
    // Set before OnKill runs, so a Kill made from inside that callback returns at the check above
    // instead of recursing.
    node.killed = true;
    node.playing = false;
    ++node.generation;
    m_dirty = true;
    if (callbacks && node.onKill) Invoke(node.onKill);
    node.ReleaseCallbacks();
    // Comes last because it may drop the list's reference to the node; callers hold their own
    // reference across this call.
    Compact();
}

void TweenEngine::Compact() {
    // Walks can nest, for example when a callback in Dispatch calls KillAll; only the outermost
    // one to finish lets the list shrink.
    if (m_walking > 0 || !m_dirty) return;
    std::erase_if(m_roots,
                  [](const std::shared_ptr<detail::TweenNode>& n) { return !n || n->killed || n->nested; });
    m_dirty = false;
}

template <class F>
int TweenEngine::ForEachRoot(F&& f) {
    int count = 0;
    ++m_walking;
    try {
        // Goes by index and rereads the size, since a callback may register a tween and reallocate
        // the vector. Tweens added this way are visited by the same walk.
        for (size_t i = 0; i < m_roots.size(); ++i) {
            // The copy keeps the node alive while f and its callbacks run.
            std::shared_ptr<detail::TweenNode> n = m_roots[i];
            if (!n || n->killed || n->nested) continue;
            if (n->TargetGone()) {
                KillNode(*n, false);
                continue;
            }
            if (f(*n)) ++count;
        }
    } catch (...) {
        // Without this, a throw from f would leave the count above zero and the list would never
        // be compacted again.
        --m_walking;
        throw;
    }
    --m_walking;
    Compact();
    return count;
}

void TweenEngine::Dispatch() {
    const int64_t frame = m_player.FrameCount();
    const double scaled = m_player.DeltaTime();
    const double unscaled = m_player.UnscaledDeltaTime();
    ForEachRoot([&](detail::TweenNode& n) {
        if (!n.playing || n.complete) return false;
        // A tween made by a callback in frame 10 joins the list being walked, but is skipped here
        // and first advances in frame 11.
        if (n.createdFrame == frame) return false;  // made during this frame's dispatch
        try {
            n.RenderTo(n.t + (n.unscaled ? unscaled : scaled), true);
        } catch (const std::exception& e) {
            // A getter or setter failed: the tween cannot go on.
            m_player.LogException(e, "tween update");
            // No OnKill here, and the remaining tweens still get their advance.
            KillNode(n, false);
            return true;
        }
        // A callback during the render may already have killed it.
        if (n.complete && n.autoKill && !n.killed) KillNode(n, true);
        return true;
    });
}

int TweenEngine::KillAll(bool complete) {
    return ForEachRoot([&](detail::TweenNode& n) {
        if (complete && !n.complete && !n.Infinite()) {
            ++n.generation;
            n.RenderTo(n.Total(), true);
        }
        // Does nothing if a callback killed the tween while it was completing.
        KillNode(n, true);
        return true;
    });
}

int TweenEngine::PauseAll() {
    return ForEachRoot([](detail::TweenNode& n) {
        if (!n.playing) return false;
        n.playing = false;
        return true;
    });
}

int TweenEngine::PlayAll() {
    return ForEachRoot([](detail::TweenNode& n) {
        if (n.playing || n.complete) return false;
        n.playing = true;
        return true;
    });
}

int TweenEngine::Kill(const Object* target, bool complete) {
    // Tweens without a target also yield null from target.get(), so a null argument would
    // otherwise match all of them.
    if (!target) return 0;
    return ForEachRoot([&](detail::TweenNode& n) {
        if (n.target.get() != target) return false;
        if (complete && !n.complete && !n.Infinite()) {
            ++n.generation;
            n.RenderTo(n.Total(), true);
        }
        KillNode(n, true);
        return true;
    });
}

int TweenEngine::Pause(const Object* target) {
    if (!target) return 0;
    return ForEachRoot([&](detail::TweenNode& n) {
        if (n.target.get() != target || !n.playing) return false;
        n.playing = false;
        return true;
    });
}

int TweenEngine::Play(const Object* target) {
    if (!target) return 0;
    return ForEachRoot([&](detail::TweenNode& n) {
        if (n.target.get() != target || n.playing || n.complete) return false;
        n.playing = true;
        return true;
    });
}

int TweenEngine::Complete(const Object* target, bool withCallbacks) {
    if (!target) return 0;
    return ForEachRoot([&](detail::TweenNode& n) {
        if (n.target.get() != target || n.complete || n.Infinite()) return false;
        ++n.generation;
        // Still counted as acted on, but its flags are left alone.
        if (!n.RenderTo(n.Total(), withCallbacks) || n.killed) return true;
        n.playing = false;
        if (n.autoKill) KillNode(n, true);
        return true;
    });
}

bool TweenEngine::IsTweening(const Object* target, bool alsoPaused) const {
    if (!target) return false;
    // A plain loop is enough, as nothing here runs callbacks or changes the list.
    for (auto& n : m_roots)
        if (n && !n->killed && !n->nested && !n->TargetGone() && n->target.get() == target &&
            (alsoPaused || (n->playing && !n->complete)))
            return true;
    return false;
}

int TweenEngine::ActiveCount() const {
    int c = 0;
    for (auto& n : m_roots)
        if (n && !n->killed && !n->nested) ++c;
    return c;
}

int TweenEngine::PlayingCount() const {
    int c = 0;
    for (auto& n : m_roots)
        if (n && !n->killed && !n->nested && n->playing && !n->complete) ++c;
    return c;
}

}  // namespace platform
