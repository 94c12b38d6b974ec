#pragma once
// A running state-machine graph bound to its owner. The owner offers named steps (its public flow
// steps); entering a state runs that state's steps in order.
//
// Re-entrancy: an event sent (or a state set) while a step runs is queued and handled after the
// step returns, in the order sent, against the state current at that time. An automatic
// transition without delay is taken after the steps and after whatever they queued, unless one
// of those already left the state. So a step never sees the graph change under it.
//
// An event the current state does not handle (by its own transitions or a global one) is ignored,
// as is any event while the graph is stopped. Delayed automatic transitions are checked in
// Update(), against the owner's clock.
//
// Not thread-safe: used on the owner's main thread.

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/flow/FlowDefinition.h"

namespace platform::flow {

using FlowSteps = std::unordered_map<std::string, std::function<void()>>;
using FlowClock = std::function<double()>;  // seconds

class FlowGraph {
public:
    // Throws FlowError when a state names a step that `steps` does not offer.
    FlowGraph(std::shared_ptr<const FlowDefinition> definition, FlowSteps steps, FlowClock clock);
    static std::unique_ptr<FlowGraph> Load(const std::filesystem::path& file, FlowSteps steps,
                                           FlowClock clock);

    // Enters the start state (again, when already running). Variables keep their values.
    void Start();
    // Leaves the current state without entering another; queued events are dropped.
    void Stop();
    bool IsRunning() const { return m_running; }

    void SendEvent(std::string_view name);
    // Enters the named state directly (running its steps), also on a stopped graph; false (and
    // nothing changes) when there is no such state.
    bool SetState(std::string_view name);
    // Takes a delayed automatic transition whose time has come.
    void Update();

    // Empty while stopped.
    const std::string& ActiveStateName() const;
    // Seconds since the current state was entered.
    double TimeInState() const;

    bool HasVariable(std::string_view name) const;
    std::optional<FlowVarType> VariableType(std::string_view name) const;
    // Reads by exact type: none when there is no such variable or it has another type.
    std::optional<float> GetFloat(std::string_view name) const;
    std::optional<int32_t> GetInt(std::string_view name) const;
    std::optional<bool> GetBool(std::string_view name) const;
    std::optional<std::string> GetString(std::string_view name) const;
    // Writes by exact type: false (and nothing changes) when there is no such variable or it has
    // another type.
    bool SetFloat(std::string_view name, float value);
    bool SetInt(std::string_view name, int32_t value);
    bool SetBool(std::string_view name, bool value);
    bool SetString(std::string_view name, std::string value);
    // Back to the values the graph declares.
    void ResetVariables();

    const FlowDefinition& Definition() const { return *m_def; }

private:
    struct Request {
        enum class Kind { Event, Goto, Auto } kind;
        std::string name;    // event or state
        uint64_t entry = 0;  // Auto: the state entry it belongs to
    };

    void Post(Request r);
    void Drain();
    void Enter(const FlowStateDef& state);
    const FlowValue* FindVar(std::string_view name) const;
    template <typename T>
    bool SetVar(std::string_view name, T value);

    std::shared_ptr<const FlowDefinition> m_def;
    FlowSteps m_steps;
    FlowClock m_clock;
    std::unordered_map<std::string, FlowValue> m_vars;
    bool m_running = false;
    const FlowStateDef* m_active = nullptr;
    double m_enteredAt = 0;
    uint64_t m_entry = 0;  // counts state entries
    std::deque<Request> m_queue;
    bool m_busy = false;
};

}  // namespace platform::flow
