#include "foundation/core/MainTask.h"

#include "foundation/core/Loom.h"
#include "foundation/core/VORN_FormatHelper.h"
#include "platform/runtime/Player.h"

namespace maintask_detail {

// ---- frames

PromiseBase& PromiseBase::Root() {
    PromiseBase* p = this;
    while (p->parent) p = p->parent;
    return *p;
}

bool PromiseBase::ChainAlive() const {
    for (const PromiseBase* p = this; p; p = p->parent)
        if (p->ownerAlive && !*p->ownerAlive) return false;
    return true;
}

void PromiseBase::unhandled_exception() {
    exception = std::current_exception();
    if (continuation || !detached) return;  // the awaiting task rethrows it
    if (!player) return;
    try {
        throw;
    } catch (const std::exception& e) {
        player->LogException(e, "MainTask");
    } catch (...) {
        player->LogError("MainTask: a task ended by a non-standard exception");
    }
}

void StartRoot(PromiseBase& root) {
    platform::Player* p = platform::Player::Current();
    if (!p) throw std::logic_error("MainTask: no current Player");
    if (!p->IsMainThread()) throw std::logic_error("MainTask: started off the main thread");
    root.player = p;
    root.detached = true;
}

void ReportLateStartFailure(std::exception_ptr e) {
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& ex) {
        VORN_FormatHelper::LogException(ex, "MainRequest: start failed after its answer");
    } catch (...) {
        VORN_FormatHelper::LogException("MainRequest: start failed after its answer");
    }
}

// ---- waits

// The queued hand-over of one wait to the main thread. Dropped without running (the Player's Loom
// went away, or there was no Loom to take it), it ends the chain.
class Resumption {
public:
    explicit Resumption(std::shared_ptr<WaitBase> wait) : m_wait(std::move(wait)) {}
    Resumption(const Resumption&) = delete;
    Resumption& operator=(const Resumption&) = delete;
    ~Resumption() {
        if (!m_ran) m_wait->EndChain();
    }
    void Run() {
        m_ran = true;
        m_wait->Resume();
    }

private:
    std::shared_ptr<WaitBase> m_wait;
    bool m_ran = false;
};

bool WaitBase::Arm() {
    bool goOn = false;
    {
        std::lock_guard lock(m_lock);
        if (!m_answered && !m_dropped) {
            m_phase = Phase::Armed;
            return true;
        }
        // Answered (or dropped) while the request started: no frame to wait for.
        goOn = leaf->ChainAlive();
        m_phase = goOn ? Phase::Over : Phase::Posted;
    }
    if (goOn) return false;
    Post(true);  // ends the chain from the queue, outside this suspension
    return true;
}

bool WaitBase::AbandonUnlessAnswered() {
    std::lock_guard lock(m_lock);
    if (m_answered) return false;
    m_phase = Phase::Over;
    return true;
}

void WaitBase::Dropped() {
    bool post = false;
    {
        std::lock_guard lock(m_lock);
        if (m_answered || m_dropped || m_phase == Phase::Over) return;
        m_dropped = true;
        post = m_phase == Phase::Armed;
        if (post) m_phase = Phase::Posted;
    }
    // Never at once: the last copy may die inside the service's own teardown.
    if (post) Post(true);
}

bool WaitBase::WasDropped() {
    std::lock_guard lock(m_lock);
    return m_dropped && !m_answered;
}

void WaitBase::Post(bool queueOnly) {
    auto resumption = std::make_shared<Resumption>(shared_from_this());
    if (platform::Player::Current() != player) {
        // No way to this task's main thread from here: it ends on this thread.
        if (!queueOnly)
            VORN_FormatHelper::LogException(
                "MainTask: an answer came where the task's Player is not current");
        return;
    }
    auto run = [resumption] { resumption->Run(); };
    if (queueOnly)
        Loom::QueueOnMainThread(std::move(run), 0.0f, {});
    else
        Loom::QueueOnMainThread(std::move(run));
}

void WaitBase::Resume() {
    PromiseBase* frame = nullptr;
    {
        std::lock_guard lock(m_lock);
        if (m_phase != Phase::Posted) return;
        frame = leaf;
    }
    platform::Player* current = platform::Player::Current();
    if (!frame || current != player || !current->IsMainThread() || !frame->ChainAlive()) {
        EndChain();
        return;
    }
    {
        std::lock_guard lock(m_lock);
        m_phase = Phase::Over;
    }
    frame->self.resume();
}

void WaitBase::EndChain() {
    PromiseBase* root = nullptr;
    {
        std::lock_guard lock(m_lock);
        if (m_phase == Phase::Over || !leaf) return;
        m_phase = Phase::Over;
        root = &leaf->Root();
        leaf = nullptr;
    }
    root->self.destroy();
}

}  // namespace maintask_detail
