#pragma once
// Internal: the fault rules of a client or of the whole backend, and the gate that held requests wait at.

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/cloud/CloudTypes.h"

namespace platform::cloud::detail {

class FaultInjector {
public:
    void Add(FaultRule rule);
    void Clear();

    // The first rule that matches the request (kind, and any of its paths by prefix), counted down;
    // none when no rule matches. For a Hold rule, also the gate to wait at (open once true).
    struct Hit {
        FaultRule rule;
        std::shared_ptr<std::atomic<bool>> gate;
    };
    std::optional<Hit> Take(RequestKind kind, const std::vector<std::string>& paths);

    // Blocks until the gate is released (ReleaseHeld, Interrupt, or *abort set and Wake called).
    // onHeld runs once the request counts in HeldCount, before it waits, so that whoever it tells
    // never sees the request waiting yet not counted.
    void WaitAtGate(const std::shared_ptr<std::atomic<bool>>& gate, const std::atomic<bool>* abort = nullptr,
                    const std::function<void()>& onHeld = {});
    // Sleeps for the delay, or less when interrupted or aborted.
    void Sleep(std::chrono::milliseconds delay, const std::atomic<bool>* abort = nullptr);
    // Wakes every waiter to check its abort flag.
    void Wake();
    // Releases every request held so far, and those still to reach a gate of a rule added before.
    void ReleaseHeld();
    // How many requests wait at a gate now.
    int HeldCount() const;
    // Releases every gate and wakes every sleep for good (shutdown).
    void Interrupt();

private:
    struct Entry {
        FaultRule rule;
        std::shared_ptr<std::atomic<bool>> gate;
    };
    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    std::vector<Entry> m_rules;
    std::vector<std::shared_ptr<std::atomic<bool>>> m_gates;
    int m_held = 0;
    bool m_interrupted = false;
};

}  // namespace platform::cloud::detail
