/*
 * Matches requests against fault rules in the order they were added, and blocks threads at gates
 * or for delays. Take returns a copy of the rule and its gate, which WaitAtGate can then wait on.
 * One mutex guards the rules, gates and counters, and one condition variable serves both kinds of
 * wait, so each waiter rechecks its own condition when woken.
 */
#include "platform/cloud/FaultInjector.h"

#include "platform/cloud/CloudPath.h"

namespace platform::cloud::detail {

void FaultInjector::Add(FaultRule rule) {
    std::lock_guard lock(m_mutex);
    Entry e{std::move(rule), nullptr};
    if (e.rule.action == FaultAction::Hold) {
        e.gate = std::make_shared<std::atomic<bool>>(false);
        // Listed apart from the rule, so ReleaseHeld still reaches the gate once the rule is used
        // up or cleared.
        m_gates.push_back(e.gate);
    }
    m_rules.push_back(std::move(e));
}

void FaultInjector::Clear() {
    std::lock_guard lock(m_mutex);
    m_rules.clear();
}

std::optional<FaultInjector::Hit> FaultInjector::Take(RequestKind kind,
                                                      const std::vector<std::string>& paths) {
    std::lock_guard lock(m_mutex);
    for (auto it = m_rules.begin(); it != m_rules.end(); ++it) {
        if (it->rule.kind != RequestKind::Any && it->rule.kind != kind) continue;
        bool match = false;
        for (const auto& p : paths) {
            if (PathHasPrefix(p, it->rule.pathPrefix)) {
                match = true;
                break;
            }
        }
        if (!match) continue;
        Hit hit{it->rule, it->gate};
        // The hit was copied first because erase destroys the entry. With times 2, the first hit
        // leaves 1 and the second erases the rule; zero or less never runs out.
        if (it->rule.times > 0 && --it->rule.times == 0) m_rules.erase(it);
        return hit;
    }
    return std::nullopt;
}

void FaultInjector::WaitAtGate(const std::shared_ptr<std::atomic<bool>>& gate, const std::atomic<bool>* abort,
                               const std::function<void()>& onHeld) {
    std::unique_lock lock(m_mutex);
    ++m_held;
    // Runs with the mutex held, so onHeld must not call back into this injector.
    if (onHeld) onHeld();
    m_cv.wait(lock, [&] { return gate->load() || m_interrupted || (abort && *abort); });
    --m_held;
}

void FaultInjector::Sleep(std::chrono::milliseconds delay, const std::atomic<bool>* abort) {
    std::unique_lock lock(m_mutex);
    m_cv.wait_for(lock, delay, [&] { return m_interrupted || (abort && *abort); });
}

// The abort flag changes outside the mutex; passing through the lock keeps a waiter from missing
// the notify between its check and its sleep.
void FaultInjector::Wake() {
    { std::lock_guard lock(m_mutex); }
    m_cv.notify_all();
}

void FaultInjector::ReleaseHeld() {
    {
        std::lock_guard lock(m_mutex);
        for (auto& g : m_gates) g->store(true);
        m_gates.clear();
    }
    m_cv.notify_all();
}

int FaultInjector::HeldCount() const {
    std::lock_guard lock(m_mutex);
    return m_held;
}

void FaultInjector::Interrupt() {
    {
        std::lock_guard lock(m_mutex);
        // Never reset, so later waits return at once.
        m_interrupted = true;
    }
    m_cv.notify_all();
}

}  // namespace platform::cloud::detail
