#include "foundation/core/Loom.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "foundation/core/VORN_ActionHelper.h"
#include "foundation/core/VORN_FormatHelper.h"
#include "platform/runtime/Player.h"

// Per-Player registration. `lock` guards `current` against the instance being destroyed while a
// worker enters an action: a queueing call holds it while it reaches the instance's list. It is
// never taken by the frame update, so it never nests with a list lock the other way round.
struct Loom::Statics {
    std::mutex lock;
    Loom* current = nullptr;
    std::atomic<std::thread::id> mainThread{};  // default id: none recorded yet
};

Loom::Loom() : _toRun(std::make_unique<std::function<void()>[]>(kMaxImmediatePerFrame)) {}

Loom::~Loom() = default;

Loom::Statics* Loom::CurrentStatics() {
    platform::Player* p = platform::Player::Current();
    return p ? &p->Statics<Statics>() : nullptr;
}

Loom::Statics& Loom::OwnStatics() const {
    return player().Statics<Statics>();
}

Loom* Loom::Current() {
    Statics* s = CurrentStatics();
    if (!s) return nullptr;
    std::lock_guard lock(s->lock);
    return s->current;
}

bool Loom::IsOnMainThread() {
    Statics* s = CurrentStatics();
    if (!s) return false;
    std::thread::id main = s->mainThread.load(std::memory_order_acquire);
    return main != std::thread::id() && main == std::this_thread::get_id();
}

void Loom::QueueOnMainThread(std::function<void()> action) {
    QueueOnMainThread(std::move(action), 0.0f);
}

void Loom::QueueOnMainThread(std::function<void()> action, float time) {
    try {
        if (time <= 0 && IsOnMainThread()) {
            VORN_ActionHelper::CallNextAction(action);
            return;
        }
        QueueOnMainThread(std::move(action), time, {});
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "QueueOnMainThread");
    } catch (...) {
        VORN_FormatHelper::LogException("QueueOnMainThread");
    }
}

void Loom::QueueOnMainThread(std::function<void()> action, float time, std::string_view name) {
    try {
        if (!action) return;
        // NaN would give an item that is never due; it counts as no delay.
        if (std::isnan(time)) time = 0;
        Statics* s = CurrentStatics();
        if (!s) throw std::logic_error("Loom: no current Player");
        std::lock_guard lock(s->lock);
        Loom* loom = s->current;
        if (!loom) throw std::logic_error("Loom: no queue in the scene");
        // `action` is moved from only when it is stored; a dropped one dies after the lock.
        if (time != 0 || !name.empty())
            loom->Enter(std::move(action), time, name);
        else
            loom->Append(std::move(action));
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "QueueOnMainThread");
    } catch (...) {
        VORN_FormatHelper::LogException("QueueOnMainThread");
    }
}

float Loom::FrameClockNow() const {
    if (std::this_thread::get_id() == player().MainThread()) return player().Time();
    return m_frameClock.load(std::memory_order_acquire);
}

void Loom::Append(std::function<void()>&& action) {
    std::lock_guard lock(m_actionsLock);
    _actions.push_back(std::move(action));
}

void Loom::Enter(std::function<void()>&& action, float time, std::string_view name) {
    const float due = FrameClockNow() + time;
    {
        std::lock_guard lock(m_delayedLock);
        if (!name.empty()) {
            for (auto& item : _delayed) {
                if (item.name == name) {
                    // The waiting item keeps its action; the caller drops the new one after
                    // releasing its locks (its captures may queue again when destroyed).
                    item.time = due;
                    return;
                }
            }
        }
        _delayed.push_back(DelayedQueueItem{due, std::move(action), std::string(name)});
    }
}

size_t Loom::PendingActions() const {
    std::lock_guard lock(m_actionsLock);
    return _actions.size();
}

size_t Loom::PendingDelayed() const {
    std::lock_guard lock(m_delayedLock);
    return _delayed.size();
}

void Loom::Awake() {
    m_frameClock.store(player().Time(), std::memory_order_release);
    Statics& s = OwnStatics();
    std::lock_guard lock(s.lock);
    s.current = this;  // the last one to load serves
}

void Loom::Start() {
    OwnStatics().mainThread.store(std::this_thread::get_id(), std::memory_order_release);
}

void Loom::RunBatch(size_t count) {
    for (size_t i = 0; i < count; ++i) {
        std::function<void()>& action = _toRun[i];
        try {
            action();
        } catch (const std::exception& e) {
            player().LogException(e, "Loom");
        } catch (...) {
            player().LogError("Loom: an action threw a non-standard exception");
        }
        action = nullptr;  // release what it captured now, not when the slot is reused
    }
}

void Loom::Update() {
    try {
        bool serving;
        {
            Statics& s = OwnStatics();
            std::lock_guard lock(s.lock);
            serving = s.current == this;
        }
        if (!serving) {
            player().Destroy(gameObject());
            return;
        }
        const float now = player().Time();
        m_frameClock.store(now, std::memory_order_release);

        size_t immediate = 0;
        {
            std::lock_guard lock(m_actionsLock);
            immediate = std::min(_actions.size(), kMaxImmediatePerFrame);
            for (size_t i = 0; i < immediate; ++i) _toRun[i] = std::move(_actions[i]);
            if (immediate == _actions.size())
                _actions.clear();
            else
                _actions.erase(_actions.begin(), _actions.begin() + static_cast<std::ptrdiff_t>(immediate));
        }
        RunBatch(immediate);

        size_t delayed = 0;
        {
            std::lock_guard lock(m_delayedLock);
            for (size_t i = _delayed.size(); i-- > 0 && delayed < kMaxDelayedPerFrame;) {
                DelayedQueueItem& item = _delayed[i];
                if (item.time <= now) {
                    _toRun[delayed++] = std::move(item.action);
                    item.action = nullptr;  // marks it taken; entered actions are never null
                }
            }
            if (delayed > 0) std::erase_if(_delayed, [](const DelayedQueueItem& d) { return !d.action; });
        }
        RunBatch(delayed);
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "Loom.Update");
    } catch (...) {
        VORN_FormatHelper::LogException("Loom.Update");
    }
}

void Loom::OnDestroy() {
    {
        Statics& s = OwnStatics();
        std::lock_guard lock(s.lock);
        if (s.current == this) s.current = nullptr;  // later calls are lost, not sent to a dead queue
    }
    // Waiting actions never run; they are destroyed outside the locks, since what they captured
    // may queue again from its destructor.
    std::vector<std::function<void()>> actions;
    std::vector<DelayedQueueItem> delayed;
    {
        std::lock_guard lock(m_actionsLock);
        actions.swap(_actions);
    }
    {
        std::lock_guard lock(m_delayedLock);
        delayed.swap(_delayed);
    }
}
