#pragma once
// The tween engine of one Player: it holds every tween that is not nested in a sequence and
// advances them once per frame, in the Player's dispatch step (before Start and Update, so the
// frame's updates see the values of this frame). Scaled tweens advance by DeltaTime, unscaled ones
// by UnscaledDeltaTime; a tween made during a frame first advances in the next one. Paused tweens
// stay where they are; a tween whose target has been destroyed is killed without callbacks.
//
// Made on first use for a Player and ended with it (the tweens left are then dropped without
// callbacks). Main thread only.

#include <memory>
#include <vector>

#include "platform/runtime/Player.h"
#include "platform/tween/Tween.h"

namespace platform {

class TweenEngine final : public IFrameDispatcher {
public:
    explicit TweenEngine(Player& player);
    ~TweenEngine() override;
    TweenEngine(const TweenEngine&) = delete;
    TweenEngine& operator=(const TweenEngine&) = delete;

    // The engine of `player`, made on first use.
    static TweenEngine& Of(Player& player);
    // The engine of the current Player (throws std::logic_error without one).
    static TweenEngine& Current();

    Player& player() const { return m_player; }

    // The frame step (called by the Player).
    void Dispatch() override;

    // All return the number of tweens they acted on (nested tweens are not counted: they go with
    // their sequence).
    int KillAll(bool complete = false);
    int PauseAll();
    int PlayAll();
    // The tweens whose target is `target`.
    int Kill(const Object* target, bool complete = false);
    int Pause(const Object* target);
    int Play(const Object* target);
    int Complete(const Object* target, bool withCallbacks = true);
    // A live tween with that target exists (playing, or also paused ones).
    bool IsTweening(const Object* target, bool alsoPaused = false) const;

    int ActiveCount() const;   // live tweens not nested
    int PlayingCount() const;  // of those, playing

    // ---- for the library ----
    void Register(const std::shared_ptr<detail::TweenNode>& node);
    // Takes a tween off the list (it became nested).
    void Unregister(const detail::TweenNode* node);
    // Runs a callback; what it throws goes to the Player's log.
    void Invoke(const TweenCallback& cb);
    // Ends a tween: OnKill when `callbacks`, then its callbacks are dropped.
    void KillNode(detail::TweenNode& node, bool callbacks);

private:
    void Compact();
    template <class F>
    int ForEachRoot(F&& f);

    Player& m_player;
    std::vector<std::shared_ptr<detail::TweenNode>> m_roots;
    int m_walking = 0;  // nested walks over m_roots; compaction waits for 0
    bool m_dirty = false;
};

}  // namespace platform
