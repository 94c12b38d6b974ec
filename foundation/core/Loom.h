#pragma once
// The main-thread work queue. Any thread hands Loom an action, optionally with a delay, and it
// runs on the main thread of the Player: at once when the caller already is that thread and asks
// for no delay, otherwise in a later frame update. Completions of the cloud backend and the SDK
// stand-ins come back to app state only this way.
//
// Which Player: everything here that would be static in a single-app process (_current,
// mainThread) is per Player and is found through Player::Current() of the calling thread. A worker
// thread therefore queues for the Player it serves by running with that Player current: the
// services that start workers for a Player (cloud, SDKs) set it with platform::PlayerScope before
// they report. A call with no current Player, or before the Player's scene has loaded a Loom, is
// lost without a report.
//
// Each frame update runs at most 4000 immediate actions (in queue order) and then at most 3999
// due delayed actions (newest queued first); the rest wait for later frames. A throwing action is
// logged as an exception to the Player's log and the others still run. The frame update does not
// allocate: both batches move through one buffer made when the component is built.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "foundation/core/DelayedQueueItem.h"
#include "platform/runtime/Component.h"

namespace platform {
class Player;
}

class Loom : public platform::Component {
public:
    static constexpr size_t kMaxImmediatePerFrame = 4000;
    static constexpr size_t kMaxDelayedPerFrame = 3999;

    Loom();
    ~Loom() override;

    // The instance serving the current Player; null before its scene loads one.
    static Loom* Current();
    // True when the calling thread is the recorded main thread of the current Player (recorded
    // when the Loom starts); false while none is recorded or there is no current Player.
    static bool IsOnMainThread();

    // The same as QueueOnMainThread(action, 0).
    static void QueueOnMainThread(std::function<void()> action);
    // time <= 0 on the main thread: runs the action before returning (its exceptions are dropped);
    // otherwise the three-argument form without a name.
    static void QueueOnMainThread(std::function<void()> action, float time);
    // time != 0 or a non-empty name: enters a delayed item due at the frame clock now + time
    // (a waiting item of the same name only has its due time moved and keeps its action);
    // otherwise appends to the immediate list. A null action is ignored. Never throws.
    static void QueueOnMainThread(std::function<void()> action, float time, std::string_view name);

    // Waiting counts (for tests and diagnostics).
    size_t PendingActions() const;
    size_t PendingDelayed() const;

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    // Registration of the serving instance and the main thread, per Player (see Loom.cpp).
    struct Statics;
    static Statics* CurrentStatics();
    Statics& OwnStatics() const;
    // The frame clock of this Loom's Player as seen by the calling thread.
    float FrameClockNow() const;
    // Both move from `action` only when they keep it.
    void Enter(std::function<void()>&& action, float time, std::string_view name);
    void Append(std::function<void()>&& action);
    void RunBatch(size_t count);

    // _actions and _delayed each have their own lock; the frame update takes one after the other
    // and never holds one while actions run.
    mutable std::mutex m_actionsLock;
    std::vector<std::function<void()>> _actions;
    mutable std::mutex m_delayedLock;
    std::vector<DelayedQueueItem> _delayed;
    // Batch buffer of the frame update, kMaxImmediatePerFrame entries, made once.
    std::unique_ptr<std::function<void()>[]> _toRun;
    // The Player's frame clock as of this Loom's last frame update, for workers, which must not
    // read the Player's clock while the main thread advances it.
    std::atomic<float> m_frameClock{0};
};
