/*
 * Turns the JSON text of a state graph into an immutable FlowDefinition, or throws FlowError at
 * the first problem found. FromAssets() builds a path for FromFile(), which reads the text for
 * Parse(), where the work is done. Parse() reads events, variables and states through a Reader
 * that checks shapes and words the errors, then checks the links between them once all names are
 * known. Lookups such as FindState() and Target() rely on those checks, so a finished definition
 * has no dangling names.
 */
#include "platform/flow/FlowDefinition.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <initializer_list>
#include <limits>
#include <set>
#include <sstream>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace platform::flow {

using Json = nlohmann::ordered_json;

// Returns the same words that Parse() accepts as a variable's "type"; a value outside the enum
// gives "?".
const char* FlowVarTypeName(FlowVarType t) {
    switch (t) {
        case FlowVarType::Float:
            return "float";
        case FlowVarType::Int:
            return "int";
        case FlowVarType::Bool:
            return "bool";
        case FlowVarType::String:
            return "string";
    }
    return "?";
}

// The cast works because FlowVarType lists its members in the order of FlowValue's alternatives:
// an int32_t sits at index 1, and Int is 1. Reordering either one alone would mislabel values.
FlowVarType TypeOf(const FlowValue& v) {
    return static_cast<FlowVarType>(v.index());
}

namespace {

std::string Quote(std::string_view s) {
    return fmt::format("\"{}\"", s);
}

// Builds errors of the form "<source>: <item>: <problem>".
class Reader {
public:
    explicit Reader(const std::string& source) : m_source(source) {}

    // An empty item is left out together with its colon. Being noreturn, it lets callers go on
    // after a failed check without a return of their own.
    [[noreturn]] void Fail(const std::string& item, const std::string& problem) const {
        throw FlowError(m_source + ": " + (item.empty() ? "" : item + ": ") + problem);
    }

    // Hands back the reference it was given, so a check and the use of the element fit in one
    // expression.
    const Json& Object(const Json& j, const std::string& item) const {
        if (!j.is_object()) Fail(item, "must be an object");
        return j;
    }

    void OnlyKeys(const Json& obj, const std::string& item,
                  std::initializer_list<const char*> allowed) const {
        // A named key, not a structured binding: clang 14 cannot capture a binding in a lambda.
        for (const auto& entry : obj.items()) {
            const auto& key = entry.key();
            if (std::none_of(allowed.begin(), allowed.end(), [&](const char* a) { return key == a; }))
                Fail(item, "unknown key " + Quote(key));
        }
    }

    // An optional key that is absent yields an empty string, while one that is present but empty
    // is an error. An empty result therefore means "absent". A null value counts as present and
    // fails as a non-string.
    std::string String(const Json& obj, const char* key, const std::string& item, bool required) const {
        auto it = obj.find(key);
        if (it == obj.end()) {
            if (required) Fail(item, "missing " + Quote(key));
            return {};
        }
        if (!it->is_string()) Fail(item, Quote(key) + " must be a string");
        std::string s = it->get<std::string>();
        if (s.empty()) Fail(item, Quote(key) + " must not be empty");
        return s;
    }

    // The pointer refers into obj, so it is valid only while the parsed document lives; null means
    // the key is absent.
    const Json* Array(const Json& obj, const char* key, const std::string& item) const {
        auto it = obj.find(key);
        if (it == obj.end()) return nullptr;
        if (!it->is_array()) Fail(item, Quote(key) + " must be an array");
        return &*it;
    }

private:
    // A reference, not a copy: the source string must outlive the Reader. In Parse() it is the
    // caller's argument.
    const std::string& m_source;
};

// Converts a JSON value to the alternative that belongs to type, without conversions between
// kinds: 1 is no bool and 2.0 is no int. Null gives the type's zero value, which is how a variable
// without "value" gets its start value.
FlowValue ReadValue(const Reader& r, const Json& v, FlowVarType type, const std::string& item) {
    switch (type) {
        case FlowVarType::Float:
            if (v.is_null()) return 0.0f;
            if (!v.is_number()) r.Fail(item, "value must be a number");
            // A double beyond the float range has no float value (the conversion is undefined).
            if (!(std::fabs(v.get<double>()) <= std::numeric_limits<float>::max()))
                r.Fail(item, "value is outside the float range");
            // Integers are accepted too, so 3 becomes 3.0f. A value such as 1e39 fits a double but
            // was refused above.
            return static_cast<float>(v.get<double>());
        case FlowVarType::Int: {
            if (v.is_null()) return int32_t(0);
            if (!v.is_number_integer()) r.Fail(item, "value must be an integer");
            // The parser stores non-negative integers as unsigned. They are compared as uint64_t
            // first, because a huge one such as 18446744073709551615 would turn into -1 as int64_t
            // and pass the range check.
            if (v.is_number_unsigned()) {
                if (v.get<uint64_t>() > uint64_t(std::numeric_limits<int32_t>::max()))
                    r.Fail(item, "value is outside the 32-bit range");
                return static_cast<int32_t>(v.get<uint64_t>());
            }
            // Parsed negative numbers arrive here; -2147483648 is the lowest one accepted.
            const auto i = v.get<int64_t>();
            if (i < std::numeric_limits<int32_t>::min() || i > std::numeric_limits<int32_t>::max())
                r.Fail(item, "value is outside the 32-bit range");
            return static_cast<int32_t>(i);
        }
        case FlowVarType::Bool:
            if (v.is_null()) return false;
            if (!v.is_boolean()) r.Fail(item, "value must be true or false");
            return v.get<bool>();
        case FlowVarType::String:
            if (v.is_null()) return std::string();
            if (!v.is_string()) r.Fail(item, "value must be a string");
            return v.get<std::string>();
    }
    return 0.0f;
}

// A missing array means no transitions. Items are numbered from 1 in messages, so the first entry
// is "transition 1".
std::vector<FlowTransitionDef> ReadTransitions(const Reader& r, const Json* arr, const std::string& owner) {
    std::vector<FlowTransitionDef> out;
    if (!arr) return out;
    std::set<std::string> seen;
    for (size_t i = 0; i < arr->size(); ++i) {
        const std::string item = owner + ": transition " + std::to_string(i + 1);
        const Json& t = r.Object((*arr)[i], item);
        // Checked before the fields are read, so a misspelt key is reported as unknown rather than
        // as a missing "event" or "to".
        r.OnlyKeys(t, item, {"event", "to"});
        FlowTransitionDef def{r.String(t, "event", item, true), r.String(t, "to", item, true)};
        // Target() takes the first match, so a second transition for the same event in one list
        // could never be taken. A state and the global list may still share an event, since each
        // list is read by its own call.
        if (!seen.insert(def.Event).second)
            r.Fail(owner, "event " + Quote(def.Event) + " has two transitions");
        out.push_back(std::move(def));
    }
    return out;
}

}  // namespace

std::shared_ptr<const FlowDefinition> FlowDefinition::Parse(std::string_view jsonText,
                                                            const std::string& source) {
    Reader r(source);
    Json root;
    try {
        root = Json::parse(jsonText);
    } catch (const nlohmann::json::exception& e) {
        r.Fail("", std::string("not valid JSON: ") + e.what());
    }
    r.Object(root, "graph");
    r.OnlyKeys(root, "graph", {"graph", "start", "events", "variables", "global", "states"});

    // The constructor is private, so std::make_shared cannot reach it. The object is filled
    // through this non-const pointer and handed out as const.
    std::shared_ptr<FlowDefinition> def(new FlowDefinition());
    def->m_source = source;
    def->m_name = r.String(root, "graph", "graph", false);
    if (def->m_name.empty()) {
        // Cuts at the first dot, not the last: "flows/Table.flow.json" gives "Table".
        std::string stem = std::filesystem::path(source).filename().string();
        def->m_name = stem.substr(0, stem.find('.'));
    }
    def->m_start = r.String(root, "start", "graph", true);

    if (const Json* events = r.Array(root, "events", "graph")) {
        for (const auto& e : *events) {
            if (!e.is_string() || e.get<std::string>().empty())
                r.Fail("events", "every event must be a non-empty string");
            const auto name = e.get<std::string>();
            // HasEvent() sees the events read so far, so the list and the lookup set must grow
            // together.
            if (def->HasEvent(name)) r.Fail("events", "event " + Quote(name) + " is declared twice");
            def->m_events.push_back(name);
            def->m_eventNames.insert(name);
        }
    }

    if (const Json* vars = r.Array(root, "variables", "graph")) {
        std::set<std::string> seen;
        for (size_t i = 0; i < vars->size(); ++i) {
            std::string item = "variable " + std::to_string(i + 1);
            const Json& v = r.Object((*vars)[i], item);
            FlowVariableDef var;
            var.Name = r.String(v, "name", item, true);
            // From here on messages use the name instead of the position, which is easier to find
            // in the file.
            item = "variable " + Quote(var.Name);
            r.OnlyKeys(v, item, {"name", "type", "value"});
            if (!seen.insert(var.Name).second) r.Fail(item, "is declared twice");
            const std::string type = r.String(v, "type", item, true);
            FlowVarType t;
            if (type == "float")
                t = FlowVarType::Float;
            else if (type == "int")
                t = FlowVarType::Int;
            else if (type == "bool")
                t = FlowVarType::Bool;
            else if (type == "string")
                t = FlowVarType::String;
            else
                r.Fail(item, "unknown type " + Quote(type) + " (float, int, bool or string)");
            auto it = v.find("value");
            // A missing "value" is passed as JSON null and becomes the zero of the type. The type
            // itself is not stored; it lives on as the alternative held by Initial.
            var.Initial = ReadValue(r, it == v.end() ? Json() : *it, t, item);
            def->m_variables.push_back(std::move(var));
        }
    }

    const Json* states = r.Array(root, "states", "graph");
    if (!states || states->empty()) r.Fail("graph", "has no states");
    for (size_t i = 0; i < states->size(); ++i) {
        std::string item = "state " + std::to_string(i + 1);
        const Json& s = r.Object((*states)[i], item);
        FlowStateDef st;
        st.Name = r.String(s, "name", item, true);
        item = "state " + Quote(st.Name);
        r.OnlyKeys(s, item, {"name", "step", "transitions", "next"});
        if (def->m_stateIndex.count(st.Name)) r.Fail(item, "is declared twice");
        // One name and a list of names end up in the same vector; an absent key or an empty list
        // gives a state without steps.
        if (auto step = s.find("step"); step != s.end()) {
            if (step->is_string()) {
                st.Steps.push_back(step->get<std::string>());
            } else if (step->is_array()) {
                for (const auto& x : *step) {
                    if (!x.is_string()) r.Fail(item, "\"step\" must be a name or a list of names");
                    st.Steps.push_back(x.get<std::string>());
                }
            } else {
                r.Fail(item, "\"step\" must be a name or a list of names");
            }
            for (const auto& name : st.Steps)
                if (name.empty()) r.Fail(item, "a step name must not be empty");
        }
        st.Transitions = ReadTransitions(r, r.Array(s, "transitions", item), item);
        if (auto next = s.find("next"); next != s.end()) {
            const std::string nitem = item + ": next";
            r.Object(*next, nitem);
            r.OnlyKeys(*next, nitem, {"to", "delay"});
            st.Next = r.String(*next, "to", nitem, true);
            // A delay of 0 equals no delay at all: the transition then follows directly after the
            // steps.
            if (auto delay = next->find("delay"); delay != next->end()) {
                if (!delay->is_number() || delay->get<double>() < 0)
                    r.Fail(nitem, "\"delay\" must be a number of seconds, 0 or more");
                st.NextDelaySeconds = delay->get<double>();
            }
        }
        // The size before the push is the position the state is about to take. The index holds
        // positions because pointers would dangle when the vector grows, and it is filled first
        // because st is moved from on the next line.
        def->m_stateIndex.emplace(st.Name, def->m_states.size());
        def->m_states.push_back(std::move(st));
    }
    def->m_global = ReadTransitions(r, r.Array(root, "global", "graph"), "global");

    // Every name must point at something declared.
    if (!def->FindState(def->m_start))
        r.Fail("graph", "start state " + Quote(def->m_start) + " does not exist");
    auto check = [&](const std::vector<FlowTransitionDef>& ts, const std::string& owner) {
        for (const auto& t : ts) {
            if (!def->HasEvent(t.Event))
                r.Fail(owner, "event " + Quote(t.Event) + " is not declared in \"events\"");
            if (!def->FindState(t.Target))
                r.Fail(owner, "event " + Quote(t.Event) + " leads to unknown state " + Quote(t.Target));
        }
    };
    check(def->m_global, "global");
    for (const auto& st : def->m_states) {
        check(st.Transitions, "state " + Quote(st.Name));
        if (st.Next && !def->FindState(*st.Next))
            r.Fail("state " + Quote(st.Name), "next leads to unknown state " + Quote(*st.Next));
    }

    // Undelayed automatic transitions must not run in a circle (they would never stop).
    for (const auto& st : def->m_states) {
        std::vector<std::string> path{st.Name};
        const FlowStateDef* cur = &st;
        while (cur->Next && cur->NextDelaySeconds <= 0) {
            cur = def->FindState(*cur->Next);
            path.push_back(cur->Name);
            if (cur == &st) {
                std::string loop;
                for (const auto& p : path) loop += (loop.empty() ? "" : " -> ") + Quote(p);
                r.Fail("state " + Quote(st.Name), "automatic transitions without delay loop: " + loop);
            }
            // A loop through st itself returns within as many moves as there are states, so a
            // longer path is caught in a loop that does not contain st. Without this exit, C
            // leading into A and B would circle forever.
            if (path.size() > def->m_states.size() + 1)
                break;  // a loop elsewhere; reported from its own state
        }
    }
    return def;
}

// The path becomes the source, so it appears in errors and supplies the default graph name. An
// empty file opens fine and then fails in Parse() as invalid JSON.
std::shared_ptr<const FlowDefinition> FlowDefinition::FromFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw FlowError(path.string() + ": cannot be read");
    std::ostringstream text;
    text << in.rdbuf();
    return Parse(text.str(), path.string());
}

std::shared_ptr<const FlowDefinition> FlowDefinition::FromAssets(const std::filesystem::path& assetsRoot,
                                                                 std::string_view graphName) {
    // With dots and separators refused, the name cannot climb out of the flows folder: "../x"
    // fails, "Table" becomes flows/Table.flow.json.
    const bool safe = !graphName.empty() && std::all_of(graphName.begin(), graphName.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
               c == '-';
    });
    if (!safe) throw FlowError("flow graph name " + Quote(graphName) + " is not a plain name");
    return FromFile(assetsRoot / "flows" / (std::string(graphName) + ".flow.json"));
}

// The pointer refers into m_states and is valid as long as the definition lives, so holders must
// keep the shared_ptr too.
const FlowStateDef* FlowDefinition::FindState(std::string_view name) const {
    auto it = m_stateIndex.find(std::string(name));
    return it == m_stateIndex.end() ? nullptr : &m_states[it->second];
}

bool FlowDefinition::HasEvent(std::string_view name) const {
    return m_eventNames.count(std::string(name)) != 0;
}

// A state's own transition hides a global one for the same event. For a state of this definition,
// null can only mean "not handled", as Parse() has verified the targets.
const FlowStateDef* FlowDefinition::Target(const FlowStateDef& state, std::string_view event) const {
    for (const auto& t : state.Transitions)
        if (t.Event == event) return FindState(t.Target);
    for (const auto& t : m_global)
        if (t.Event == event) return FindState(t.Target);
    return nullptr;
}

}  // namespace platform::flow
