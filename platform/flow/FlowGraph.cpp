/*
 * Runs a FlowDefinition: it tracks the active state, calls the owner's steps on entry and holds
 * the variables. Every change of state goes through one queue: public calls Post() a request,
 * Drain() resolves it to a target, and Enter() makes that state active. Only the outermost Post()
 * drains, so calls made from inside a step wait in the queue. Delayed transitions happen only if
 * the owner keeps calling Update().
 */
#include "platform/flow/FlowGraph.h"

namespace platform::flow {

namespace {
// ActiveStateName() returns a reference, so the empty name needs an object that outlives the call.
const std::string kNoState;
// More transitions than this in one go means the graph and its steps keep each other moving.
constexpr int kMaxTransitionsPerCall = 10000;
}  // namespace

// Every step is looked up now, and an empty function counts as missing, so a bad binding fails
// here rather than when its state is first entered. The graph is not running until Start() or
// SetState().
FlowGraph::FlowGraph(std::shared_ptr<const FlowDefinition> definition, FlowSteps steps, FlowClock clock)
    : m_def(std::move(definition)), m_steps(std::move(steps)), m_clock(std::move(clock)) {
    if (!m_def) throw FlowError("flow graph without a definition");
    if (!m_clock) throw FlowError(m_def->Source() + ": no clock given");
    for (const auto& st : m_def->States()) {
        for (const auto& step : st.Steps) {
            auto it = m_steps.find(step);
            if (it == m_steps.end() || !it->second)
                throw FlowError(m_def->Source() + ": state \"" + st.Name + "\": step \"" + step +
                                "\" is not offered by the owner");
        }
    }
    ResetVariables();
}

std::unique_ptr<FlowGraph> FlowGraph::Load(const std::filesystem::path& file, FlowSteps steps,
                                           FlowClock clock) {
    return std::make_unique<FlowGraph>(FlowDefinition::FromFile(file), std::move(steps), std::move(clock));
}

void FlowGraph::Start() {
    // Must come before Post(), because Drain() discards requests while the graph is not running.
    m_running = true;
    Post({Request::Kind::Goto, m_def->StartState()});
}

// May be called from a step: Enter() then skips the remaining steps and Drain() finds its queue
// empty. m_busy is left alone because Drain() is still on the stack and resets it itself.
void FlowGraph::Stop() {
    m_running = false;
    m_active = nullptr;
    m_queue.clear();
}

void FlowGraph::SendEvent(std::string_view name) {
    if (!m_running) return;
    Post({Request::Kind::Event, std::string(name)});
}

// True means the name exists and the request was accepted. When called from a step, the state is
// entered only later, after that step's state has finished its steps.
bool FlowGraph::SetState(std::string_view name) {
    if (!m_def->FindState(name)) return false;
    m_running = true;
    Post({Request::Kind::Goto, std::string(name)});
    return true;
}

void FlowGraph::Update() {
    if (!m_running || !m_active || m_busy || !m_active->Next || m_active->NextDelaySeconds <= 0) return;
    // Entered at 10.0 with a delay of 1.5, the state stays at 11.4 and is left at 11.5. The next
    // state's time starts at its own entry, so a long pause does not carry over to its delay.
    if (m_clock() - m_enteredAt < m_active->NextDelaySeconds) return;
    Post({Request::Kind::Goto, *m_active->Next});
}

void FlowGraph::Post(Request r) {
    m_queue.push_back(std::move(r));
    if (!m_busy) Drain();
}

// Handles requests until none are left, including those that steps add on the way.
void FlowGraph::Drain() {
    m_busy = true;
    int transitions = 0;
    try {
        while (!m_queue.empty()) {
            // Taken out of the queue before it is handled, since steps run by Enter() may append
            // to the queue or clear it.
            Request r = std::move(m_queue.front());
            m_queue.pop_front();
            if (!m_running) continue;
            const FlowStateDef* target = nullptr;
            switch (r.kind) {
                case Request::Kind::Goto:
                    target = m_def->FindState(r.name);
                    break;
                case Request::Kind::Event:
                    if (m_active) target = m_def->Target(*m_active, r.name);
                    break;
                case Request::Kind::Auto:
                    // The entry number tells whether the state that asked for this move is still
                    // the same visit. If a step in entry 5 queued an event that led to entry 6,
                    // the automatic request carrying 5 is dropped, even if the same state was
                    // entered again.
                    if (m_active && r.entry == m_entry) target = m_def->FindState(*m_active->Next);
                    break;
            }
            if (!target) continue;
            // Counts only requests that lead somewhere. Parse() refuses loops of undelayed
            // transitions, but not steps that keep sending each other events; those end here.
            if (++transitions > kMaxTransitionsPerCall)
                throw FlowError(m_def->Source() + ": state \"" + target->Name +
                                "\": the graph keeps moving without end");
            Enter(*target);
        }
    } catch (...) {
        // Without this reset m_busy would stay true and later requests would be queued but never
        // handled. The active state is kept, so after a throwing step the graph remains in that
        // step's state.
        m_queue.clear();
        m_busy = false;
        throw;
    }
    m_busy = false;
}

void FlowGraph::Enter(const FlowStateDef& state) {
    // State, time and entry number are set before the steps run, so a step that asks already sees
    // the new state.
    m_active = &state;
    m_enteredAt = m_clock();
    const uint64_t entry = ++m_entry;
    for (const auto& step : state.Steps) {
        if (!m_running || m_entry != entry) return;  // stopped by an earlier step
        m_steps.at(step)();
    }
    // Queued after the steps, so whatever they sent is handled first and may make this request
    // stale.
    if (m_running && state.Next && state.NextDelaySeconds <= 0)
        m_queue.push_back({Request::Kind::Auto, std::string(), entry});
}

const std::string& FlowGraph::ActiveStateName() const {
    return m_active ? m_active->Name : kNoState;
}

// Reads the clock anew on each call; without an active state it gives 0.
double FlowGraph::TimeInState() const {
    return m_active ? m_clock() - m_enteredAt : 0.0;
}

const FlowValue* FlowGraph::FindVar(std::string_view name) const {
    auto it = m_vars.find(std::string(name));
    return it == m_vars.end() ? nullptr : &it->second;
}

bool FlowGraph::HasVariable(std::string_view name) const {
    return FindVar(name) != nullptr;
}

std::optional<FlowVarType> FlowGraph::VariableType(std::string_view name) const {
    const FlowValue* v = FindVar(name);
    if (!v) return std::nullopt;
    return TypeOf(*v);
}

namespace {
// No conversion between types: asking for a float when the variable holds an int gives nullopt.
// The value is returned as a copy.
template <typename T>
std::optional<T> Read(const FlowValue* v) {
    if (!v) return std::nullopt;
    if (auto p = std::get_if<T>(v)) return *p;
    return std::nullopt;
}
}  // namespace

std::optional<float> FlowGraph::GetFloat(std::string_view name) const {
    return Read<float>(FindVar(name));
}
std::optional<int32_t> FlowGraph::GetInt(std::string_view name) const {
    return Read<int32_t>(FindVar(name));
}
std::optional<bool> FlowGraph::GetBool(std::string_view name) const {
    return Read<bool>(FindVar(name));
}
std::optional<std::string> FlowGraph::GetString(std::string_view name) const {
    return Read<std::string>(FindVar(name));
}

// The type check matters because assigning to a variant would otherwise switch its alternative,
// and a variable declared int could become a float.
template <typename T>
bool FlowGraph::SetVar(std::string_view name, T value) {
    auto it = m_vars.find(std::string(name));
    if (it == m_vars.end() || !std::holds_alternative<T>(it->second)) return false;
    it->second = std::move(value);
    return true;
}

bool FlowGraph::SetFloat(std::string_view name, float value) {
    return SetVar(name, value);
}
bool FlowGraph::SetInt(std::string_view name, int32_t value) {
    return SetVar(name, value);
}
bool FlowGraph::SetBool(std::string_view name, bool value) {
    return SetVar(name, value);
}
bool FlowGraph::SetString(std::string_view name, std::string value) {
    return SetVar(name, std::move(value));
}

// Start() does not call this, so a restart with fresh variables needs both calls.
void FlowGraph::ResetVariables() {
    m_vars.clear();
    for (const auto& v : m_def->Variables()) m_vars.emplace(v.Name, v.Initial);
}

}  // namespace platform::flow
