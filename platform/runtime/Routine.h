#pragma once
// Timed routines: C++20 coroutines that belong to a component and run on the Player's frame clock.
//
//     platform::Routine Blink(float s) {
//         co_await platform::WaitForSeconds{s};      // scaled time
//         co_await platform::NextFrame{};            // the next frame's routine step
//         co_await Fade();                           // nested routine: resumes when Fade ends
//         co_await platform::StopSelf{};             // ends this routine here (or co_return)
//     }
//     RoutineHandle h = StartCoroutine(Blink(1.5f));
//
// StartCoroutine runs the routine at once, up to its first suspension. Later resumptions happen in
// the Player's frame step: time waits, next-frame waits and wait-until/while checks in the routine
// step (after Update, before LateUpdate), end-of-frame waits after LateUpdate. A time wait started at
// time t for s seconds resumes in the first frame whose clock reads >= t + s (scaled waits use
// Time(), realtime waits RealtimeSinceStartup()). Every wait suspends for at least one frame.
//
// A routine is stopped (its frame destroyed, locals released, nested routines with it) when its
// component is disabled, deactivated or destroyed, on StopCoroutine/StopAllCoroutines, or when it
// awaits StopSelf. An exception that escapes a routine is written to the engine log and ends that
// routine only; an exception in a nested routine is rethrown at the co_await in the outer one.
// Routines do not allocate in the frame step while they wait.
//
// A routine keeps its parameters (copied into its frame) but not a lambda's captures: write routines
// as member functions or capture-less lambdas that take what they need as parameters.
//
// g++ 12 destroys some temporaries of a co_await expression twice: a lambda written inside it
// (also as an argument of a nested routine) and the members of a braced awaiter. So a WaitUntil or
// WaitWhile whose condition captures anything with a destructor (a string, a shared or weak
// pointer) must be a named local, and a nested routine gets such a function object by name:
//     platform::WaitUntil ready{[weak] { return !weak || weak->IsReady(); }};
//     co_await ready;
// Awaiters of plain numbers (WaitForSeconds{s}) and nested routines given named values are safe.

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

namespace platform {

class Component;
class Player;

namespace detail {
struct RoutineState;
}

// Identifies a started routine; a default handle refers to none.
struct RoutineHandle {
    uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
    bool operator==(const RoutineHandle&) const = default;
};

// Return type of every routine coroutine. Lazy: nothing runs until it is started with
// StartCoroutine or awaited from another routine. Move-only; destroying an unstarted Routine frees it.
class Routine {
public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    struct FinalAwaiter {
        bool await_ready() noexcept { return false; }
        std::coroutine_handle<> await_suspend(Handle h) noexcept;
        void await_resume() noexcept {}
    };

    struct promise_type {
        detail::RoutineState* state = nullptr;  // the started routine this frame runs in
        Handle continuation;                    // the routine awaiting this one, if nested
        std::exception_ptr exception;           // kept for the awaiting routine

        Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };

    Routine() = default;
    Routine(Routine&& o) noexcept : m_h(o.m_h) { o.m_h = {}; }
    Routine& operator=(Routine&& o) noexcept;
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine();

    bool Valid() const { return static_cast<bool>(m_h); }
    // Gives up ownership of the coroutine frame.
    Handle Release() {
        Handle h = m_h;
        m_h = {};
        return h;
    }

    // Awaiting a nested routine (only from inside another Routine).
    bool await_ready() const noexcept { return !m_h || m_h.done(); }
    std::coroutine_handle<> await_suspend(Handle outer);
    void await_resume();

private:
    explicit Routine(Handle h) : m_h(h) {}
    Handle m_h;
};

// Resume once the scaled clock (Player::Time) has advanced by `seconds` (NaN counts as 0).
struct WaitForSeconds {
    float seconds = 0;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};

// Resume once RealtimeSinceStartup has advanced by `seconds` (ignores the time scale; NaN counts
// as 0).
struct WaitForSecondsRealtime {
    float seconds = 0;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};

// Resume in the routine step of the next frame.
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};

// Resume after this frame's LateUpdate (in this frame when awaited before that point, else the next).
struct WaitForEndOfFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};

// Resume in the first routine step (from the next frame on) in which the predicate is true.
struct WaitUntil {
    std::function<bool()> predicate;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h);
    void await_resume() const noexcept {}
};

// Resume in the first routine step (from the next frame on) in which the predicate is false.
struct WaitWhile {
    std::function<bool()> predicate;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h);
    void await_resume() const noexcept {}
};

// Ends the awaiting routine (and the routines that await it) at once; nothing after it runs.
struct StopSelf {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};

namespace detail {

enum class WaitKind : uint8_t { None, NextFrame, EndOfFrame, ScaledTime, RealTime, Until, While, Stop };

// One started routine (internal to the runtime).
struct RoutineState {
    uint64_t id = 0;
    Player* player = nullptr;
    Component* owner = nullptr;  // null for Player-owned routines
    Routine::Handle root;        // owned
    Routine::Handle leaf;        // the innermost frame that is suspended
    WaitKind wait = WaitKind::None;
    double resumeAt = 0;  // for time waits
    int64_t frame = 0;    // frame in which the wait began
    uint64_t epoch = 0;   // end-of-frame steps run when an end-of-frame wait began
    std::function<bool()> predicate;
    bool running = false;        // inside resume()
    bool stopRequested = false;  // stop once it suspends
    bool done = false;           // the root frame has finished
};

}  // namespace detail

// The Player's list of started routines. Components reach it through StartCoroutine.
class RoutineScheduler {
public:
    explicit RoutineScheduler(Player& player);
    ~RoutineScheduler();  // destroys every routine left
    RoutineScheduler(const RoutineScheduler&) = delete;
    RoutineScheduler& operator=(const RoutineScheduler&) = delete;

    // Runs the routine up to its first suspension; an invalid handle when it ended at once.
    RoutineHandle Start(Routine routine, Component* owner);
    void Stop(RoutineHandle h);
    void StopAll(Component* owner);
    bool IsRunning(RoutineHandle h) const;
    size_t Count() const;  // routines not ended
    size_t CountOwnedBy(const Component* owner) const;

    // Frame steps, called by the Player.
    void RunWaiting();     // next-frame, time and condition waits
    void RunEndOfFrame();  // end-of-frame waits

private:
    friend struct WaitForEndOfFrame;
    detail::RoutineState* Find(uint64_t id) const;
    void Resume(detail::RoutineState& s);
    void Finish(detail::RoutineState& s);
    void Compact();

    Player& m_player;
    std::vector<std::unique_ptr<detail::RoutineState>> m_list;
    uint64_t m_nextId = 1;
    uint64_t m_endOfFrameEpoch = 0;
    int m_depth = 0;  // nested Run* / Start calls; compaction waits for 0
    bool m_dirty = false;
};

}  // namespace platform
