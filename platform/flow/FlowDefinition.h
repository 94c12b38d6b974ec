#pragma once
// A state-machine graph as data, read from a JSON file (assets/flows/<graph>.flow.json):
//
//   {
//     "graph": "Table",                          optional; the file name when absent
//     "start": "Waiting for Players",            the state Start() enters
//     "events": ["CMD_NEW_GAME", ...],           every event a transition may name
//     "variables": [{"name": "round", "type": "int", "value": 0}, ...],
//                                                types: float, int, bool, string
//     "global": [{"event": "RESET", "to": "New Game"}],   from any state
//     "states": [
//       {"name": "New Game",
//        "step": "NewGame",                      or ["SaveFsmState", "NewGame"], or absent
//        "transitions": [{"event": "CMD_NEW_GAME_OK", "to": "Shuffle Cards"}],
//        "next": {"to": "Shuffle Cards", "delay": 1.5}}   optional; taken after the steps, or
//     ]                                                    delay seconds after entering
//   }
//
// Loading checks the whole graph: unknown keys, states and events that are named but not
// declared, duplicates, wrong value types, and loops of undelayed automatic transitions. Errors
// throw FlowError with a message that names the file and the item.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <variant>
#include <vector>

namespace platform::flow {

class FlowError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class FlowVarType { Float, Int, Bool, String };
const char* FlowVarTypeName(FlowVarType t);

// Holds exactly one of the four variable types (float, int32_t, bool, std::string).
using FlowValue = std::variant<float, int32_t, bool, std::string>;
FlowVarType TypeOf(const FlowValue& v);

struct FlowVariableDef {
    std::string Name;
    FlowValue Initial;
};

struct FlowTransitionDef {
    std::string Event;
    std::string Target;
};

struct FlowStateDef {
    std::string Name;
    std::vector<std::string> Steps;  // run in this order on entry
    std::vector<FlowTransitionDef> Transitions;
    std::optional<std::string> Next;  // automatic transition
    double NextDelaySeconds = 0;      // 0: right after the steps
};

class FlowDefinition {
public:
    static std::shared_ptr<const FlowDefinition> FromFile(const std::filesystem::path& path);
    // assetsRoot/flows/<graphName>.flow.json; the name must be letters, digits, '_' or '-'.
    static std::shared_ptr<const FlowDefinition> FromAssets(const std::filesystem::path& assetsRoot,
                                                            std::string_view graphName);
    // source names the text in error messages (usually its file).
    static std::shared_ptr<const FlowDefinition> Parse(std::string_view jsonText, const std::string& source);

    const std::string& Name() const { return m_name; }
    const std::string& Source() const { return m_source; }
    const std::string& StartState() const { return m_start; }
    const std::vector<std::string>& Events() const { return m_events; }
    const std::vector<FlowVariableDef>& Variables() const { return m_variables; }
    const std::vector<FlowTransitionDef>& GlobalTransitions() const { return m_global; }
    const std::vector<FlowStateDef>& States() const { return m_states; }

    const FlowStateDef* FindState(std::string_view name) const;
    bool HasEvent(std::string_view name) const;
    // The state an event leads to from `state` (its own transitions first, then the global ones);
    // null when the event is not handled there.
    const FlowStateDef* Target(const FlowStateDef& state, std::string_view event) const;

private:
    FlowDefinition() = default;

    std::string m_name;
    std::string m_source;
    std::string m_start;
    std::vector<std::string> m_events;
    std::unordered_set<std::string> m_eventNames;  // m_events, for lookups
    std::vector<FlowVariableDef> m_variables;
    std::vector<FlowTransitionDef> m_global;
    std::vector<FlowStateDef> m_states;
    std::unordered_map<std::string, size_t> m_stateIndex;
};

}  // namespace platform::flow
