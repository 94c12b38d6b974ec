#pragma once
// Main-thread tasks: C++20 coroutines for the multi-step flows of the account layer, written top to
// bottom instead of as nested callbacks. A task waits on callback-style requests whose completions
// may come on any thread (the cloud backend answers on its worker); every wait ends on the main
// thread of the Player that started the task, handed over through Loom, with that Player current.
//
//     MainTask<bool> ReadUser(std::string path) {
//         MainRequest<Outcome, Snapshot> read{[path](auto done) { Db().GetValue(path, done); }};
//         auto [outcome, snapshot] = co_await read;   // on the main thread again
//         co_return outcome.Ok();
//     }
//     MainTask<> SignIn() {
//         MainTask<bool> read = ReadUser("/users/u1");
//         const bool ok = co_await read;  // a nested task; what it throws comes out here
//         ...
//     }
//     SignIn().Start();  // on the main thread: runs at once up to its first wait
//
// Requests. MainRequest<R...> wraps one request: `start` is called once, on the main thread, with the
// completion `done(R...)`, which it hands to the service. Only the first call of `done` counts, on
// any thread; co_await gives back its values (nothing, the one value, or a tuple of them). A
// completion called while `start` still runs, on the main thread or another, lets the task go on
// without waiting for a frame. Failures: what `start` throws before `done` is called comes out of the
// co_await (thrown after, it is logged and the completion counts); a completion destroyed without
// being called (the service dropped the request) makes the co_await throw MainTaskDropped.
//
// Resumption. A completion on the main thread goes on at once, as Loom does; one from another thread
// is queued on the Loom of the task's Player and runs in its next frame update. That thread must have
// the task's Player current, as the services that report from workers do (platform::PlayerScope);
// otherwise the task cannot reach its main thread and is ended there and then (see below).
//
// Owners. A task that is a member function of a scene object (a component), or whose first parameter
// is one, belongs to it. Before a task goes on after a wait, every owner of the chain of nested tasks
// is checked; when one has been destroyed, or the task's Player is not the one current, the whole
// chain ends instead: its frames are destroyed (locals' destructors run) and no code of it runs
// again. A chain whose Player goes away ends the same way: its queued resumption is dropped with the
// Player's Loom, and a service that is detached before the Player ends drops the completions it
// holds. The chain is then ended on the thread that drops the last of them, while the owner of the
// service waits for it (VORN_CloudConnection::Detach), so it must not touch main-thread state in its
// destructors.
//
// A started task that ends by an exception writes it to its Player's log. Tasks are lazy: a MainTask
// that is neither started nor awaited runs nothing and frees its frame when destroyed.
//
// g++ 12 destroys some temporaries of a co_await expression twice (see platform/runtime/Routine.h):
// give a request's start function to a named MainRequest and co_await that name, as above; awaiting a
// nested task by name, or directly as a call with named arguments, is safe.

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <tuple>
#include <type_traits>
#include <utility>

#include "platform/runtime/Object.h"

namespace platform {
class Player;
}

// What a co_await on a request throws when the request's completion was dropped without a call.
class MainTaskDropped : public std::runtime_error {
public:
    MainTaskDropped() : std::runtime_error("the request was dropped without an answer") {}
};

template <class T = void>
class MainTask;

namespace maintask_detail {

// A scene object (a component or a game object). g++ 12 hands the object of a member function over
// as a reference type and a lambda's closure while it is still incomplete, so the test takes the
// plain type and asks for completeness first.
template <class T>
concept Complete = requires {
    sizeof(T);
};
template <class T>
concept SceneObject =
    Complete<std::remove_cvref_t<T>> && std::is_base_of_v<platform::Object, std::remove_cvref_t<T>>;

// What every task frame keeps for the waits of its chain.
struct PromiseBase {
    std::coroutine_handle<> self;          // this frame
    PromiseBase* parent = nullptr;         // the task awaiting this one; null for the chain's root
    std::coroutine_handle<> continuation;  // that task's frame
    std::shared_ptr<bool> ownerAlive;      // the owner's life flag; null without an owner
    platform::Player* player = nullptr;    // set when started or awaited
    bool detached = false;                 // a started root: frees itself at its end
    std::exception_ptr exception;          // for the awaiting task

    PromiseBase() = default;
    // The coroutine's first parameter (the object, for a member function) owns it.
    template <class Owner, class... Args>
    requires SceneObject<Owner>
    explicit PromiseBase(Owner& owner, Args&...) : ownerAlive(owner.LifeFlag()) {}

    PromiseBase& Root();
    // No owner from this frame up to the root has been destroyed.
    bool ChainAlive() const;

    std::suspend_always initial_suspend() noexcept { return {}; }
    struct FinalAwaiter {
        bool await_ready() noexcept { return false; }
        template <class P>
        std::coroutine_handle<> await_suspend(std::coroutine_handle<P> h) noexcept {
            PromiseBase& p = h.promise();
            if (p.continuation) return p.continuation;
            if (p.detached) h.destroy();
            return std::noop_coroutine();
        }
        void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    void unhandled_exception();
};

template <class T>
struct Promise : PromiseBase {
    using PromiseBase::PromiseBase;
    std::optional<T> value;
    MainTask<T> get_return_object();
    template <class U>
    void return_value(U&& v) {
        value.emplace(std::forward<U>(v));
    }
};

template <>
struct Promise<void> : PromiseBase {
    using PromiseBase::PromiseBase;
    MainTask<void> get_return_object();
    void return_void() {}
};

// Starts a root: its Player is the current one (required, on its main thread).
void StartRoot(PromiseBase& root);

// The state of one wait, shared by the awaiting frame, the completion's copies and the queued
// resumption. Only the main thread resumes or ends the chain.
class WaitBase : public std::enable_shared_from_this<WaitBase> {
public:
    virtual ~WaitBase() = default;

    // Main thread, in await_suspend, after `start` returned: true when the frame stays suspended.
    bool Arm();
    // Main thread, when `start` threw: true (and the wait is over) unless the completion came first.
    bool AbandonUnlessAnswered();
    // Any thread: the completion's copies are all gone without a call.
    void Dropped();
    // Main thread, in await_resume.
    bool WasDropped();

    PromiseBase* leaf = nullptr;
    platform::Player* player = nullptr;

protected:
    // Any thread, under the lock's protection of the result: only the first answer counts.
    template <class F>
    void Answer(F&& store) {
        bool post = false;
        {
            std::lock_guard lock(m_lock);
            if (m_answered || m_dropped || m_phase == Phase::Over) return;
            store();
            m_answered = true;
            post = m_phase == Phase::Armed;
            if (post) m_phase = Phase::Posted;
        }
        if (post) Post(false);
    }
    std::mutex m_lock;

private:
    friend class Resumption;
    enum class Phase { Starting, Armed, Posted, Over };
    // Hands the resumption to the main thread (at once when this is it, unless `queueOnly`).
    void Post(bool queueOnly);
    // Main thread: goes on, or ends the chain when an owner or the Player is gone.
    void Resume();
    // Destroys the chain's frames once (any thread; see the header comment).
    void EndChain();

    Phase m_phase = Phase::Starting;
    bool m_answered = false;
    bool m_dropped = false;
};

template <class... R>
class Wait : public WaitBase {
public:
    void Deliver(R... values) {
        Answer([&] { m_values.emplace(std::move(values)...); });
    }
    std::tuple<R...> Take() {
        std::lock_guard lock(m_lock);
        return std::move(*m_values);
    }

private:
    std::optional<std::tuple<R...>> m_values;
};

// Shared by the copies of one completion; its end without a call is a dropped request.
template <class... R>
struct Completion {
    std::shared_ptr<Wait<R...>> wait;
    ~Completion() { wait->Dropped(); }
};

// What a co_await on a request gives: nothing, the one value, or a tuple of them.
template <class... R>
struct ResultOf {
    using type = std::tuple<R...>;
};
template <>
struct ResultOf<> {
    using type = void;
};
template <class R>
struct ResultOf<R> {
    using type = R;
};

// A start function threw after its completion was called: logged, the completion counts.
void ReportLateStartFailure(std::exception_ptr e);

}  // namespace maintask_detail

template <class T>
class [[nodiscard]] MainTask {
public:
    using promise_type = maintask_detail::Promise<T>;
    using Handle = std::coroutine_handle<promise_type>;

    MainTask() = default;
    MainTask(MainTask&& o) noexcept : m_h(std::exchange(o.m_h, {})) {}
    MainTask& operator=(MainTask&& o) noexcept {
        if (this != &o) {
            if (m_h) m_h.destroy();
            m_h = std::exchange(o.m_h, {});
        }
        return *this;
    }
    MainTask(const MainTask&) = delete;
    MainTask& operator=(const MainTask&) = delete;
    ~MainTask() {
        if (m_h) m_h.destroy();
    }

    bool Valid() const { return static_cast<bool>(m_h); }

    // Runs the task on the current Player's main thread, at once up to its first wait; from then on
    // it owns itself and frees itself at its end. Its result is dropped. std::logic_error without a
    // current Player or off its main thread (the task then never runs).
    void Start() && {
        if (!m_h) return;
        Handle h = m_h;
        maintask_detail::StartRoot(h.promise());
        m_h = {};
        h.resume();
    }

    // Awaiting a task from another task: it runs at once as part of the awaiting chain.
    bool await_ready() const noexcept { return !m_h || m_h.done(); }
    template <class P>
    std::coroutine_handle<> await_suspend(std::coroutine_handle<P> outer) {
        static_assert(std::is_base_of_v<maintask_detail::PromiseBase, P>,
                      "a MainTask awaits only in a MainTask");
        maintask_detail::PromiseBase& o = outer.promise();
        promise_type& inner = m_h.promise();
        inner.parent = &o;
        inner.continuation = outer;
        inner.player = o.player;
        return m_h;
    }
    T await_resume() {
        if (!m_h) throw std::logic_error("MainTask: awaiting an empty task");
        promise_type& p = m_h.promise();
        if (p.exception) std::rethrow_exception(p.exception);
        if constexpr (!std::is_void_v<T>) {
            if (!p.value) throw std::logic_error("MainTask: awaiting a task that did not finish");
            return std::move(*p.value);
        }
    }

private:
    friend promise_type;
    explicit MainTask(Handle h) : m_h(h) {}
    Handle m_h;
};

template <class T>
MainTask<T> maintask_detail::Promise<T>::get_return_object() {
    auto h = std::coroutine_handle<Promise<T>>::from_promise(*this);
    self = h;
    return MainTask<T>(h);
}

inline MainTask<void> maintask_detail::Promise<void>::get_return_object() {
    auto h = std::coroutine_handle<Promise<void>>::from_promise(*this);
    self = h;
    return MainTask<void>(h);
}

// One callback-style request inside a task (see the header comment). Awaited once.
template <class... R>
class MainRequest {
public:
    using Done = std::function<void(R...)>;
    using Result = typename maintask_detail::ResultOf<R...>::type;

    explicit MainRequest(std::function<void(Done)> start) : m_start(std::move(start)) {}
    MainRequest(const MainRequest&) = delete;
    MainRequest& operator=(const MainRequest&) = delete;

    bool await_ready() const noexcept { return false; }
    template <class P>
    bool await_suspend(std::coroutine_handle<P> h) {
        static_assert(std::is_base_of_v<maintask_detail::PromiseBase, P>,
                      "a MainRequest awaits only in a MainTask");
        maintask_detail::PromiseBase& frame = h.promise();
        m_wait = std::make_shared<maintask_detail::Wait<R...>>();
        m_wait->leaf = &frame;
        m_wait->player = frame.player;
        auto completion = std::make_shared<maintask_detail::Completion<R...>>();
        completion->wait = m_wait;
        Done done = [completion](R... values) { completion->wait->Deliver(std::move(values)...); };
        completion.reset();
        try {
            std::function<void(Done)> start = std::move(m_start);
            start(std::move(done));
        } catch (...) {
            if (m_wait->AbandonUnlessAnswered()) {
                m_failure = std::current_exception();
                return false;
            }
            maintask_detail::ReportLateStartFailure(std::current_exception());
        }
        return m_wait->Arm();
    }
    Result await_resume() {
        if (m_failure) std::rethrow_exception(m_failure);
        if (!m_wait) throw std::logic_error("MainRequest: not awaited");
        if (m_wait->WasDropped()) throw MainTaskDropped();
        if constexpr (sizeof...(R) == 1)
            return std::get<0>(m_wait->Take());
        else if constexpr (sizeof...(R) > 1)
            return m_wait->Take();
    }

private:
    std::function<void(Done)> m_start;
    std::shared_ptr<maintask_detail::Wait<R...>> m_wait;
    std::exception_ptr m_failure;
};
