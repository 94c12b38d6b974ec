/*
 * Runs coroutines on a frame-driven scheduler. Start takes over a coroutine frame and runs it at
 * once up to its first wait; the wait awaitables note in the shared RoutineState what they wait
 * for, and RunWaiting or RunEndOfFrame later resumes the routines that are due. In that state,
 * root is the outermost frame, the one to destroy, and leaf the innermost, the one to resume.
 * Routines may start and stop others during a pass, so Finish destroys the frame but leaves the
 * record, which Compact erases once m_depth is back to zero.
 */
#include "platform/runtime/Routine.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "platform/runtime/Player.h"
#include "platform/runtime/ThreadCheck.h"

namespace platform {

using detail::RoutineState;
using detail::WaitKind;

// ---- Routine ----

Routine& Routine::operator=(Routine&& o) noexcept {
    if (this != &o) {
        if (m_h) m_h.destroy();
        m_h = o.m_h;
        o.m_h = {};
    }
    return *this;
}

Routine::~Routine() {
    if (m_h) m_h.destroy();
}

// The nested routine shares its caller's state and becomes the leaf. If A awaits B and B awaits C,
// the leaf is C and the scheduler resumes C directly; when C ends, the leaf goes back to B.
std::coroutine_handle<> Routine::await_suspend(Handle outer) {
    auto& p = m_h.promise();
    p.state = outer.promise().state;
    p.continuation = outer;
    if (p.state) p.state->leaf = m_h;
    return m_h;  // run the nested routine now
}

void Routine::await_resume() {
    if (m_h && m_h.promise().exception) std::rethrow_exception(m_h.promise().exception);
}

// A nested routine passes control straight back to its caller. A root only marks itself done and
// returns to whoever called resume(); its frame is still alive here, and Resume then has Finish
// destroy it.
std::coroutine_handle<> Routine::FinalAwaiter::await_suspend(Handle h) noexcept {
    auto& p = h.promise();
    if (p.continuation) {
        if (p.state) p.state->leaf = p.continuation;
        return p.continuation;
    }
    if (p.state) p.state->done = true;
    return std::noop_coroutine();
}

void Routine::promise_type::unhandled_exception() {
    if (continuation) {
        exception = std::current_exception();  // rethrown at the outer co_await
        return;
    }
    // An exception in a root routine has no outer co_await to go to, so it is logged and the
    // routine ends. The bare throw below re-raises it only to sort it by type.
    Player* player = state ? state->player : Player::Current();
    try {
        throw;
    } catch (const std::exception& e) {
        if (player) player->LogException(e, "routine");
    } catch (...) {
        if (player) player->LogError("routine: unknown exception");
    }
}

// ---- awaitables ----

namespace {
// The frame number stamped here keeps RunWaiting from resuming a routine in the same frame in
// which it began to wait.
RoutineState& StateOf(Routine::Handle h) {
    RoutineState* s = h.promise().state;
    if (!s) throw std::logic_error("a routine wait outside a started routine");
    s->leaf = h;
    s->frame = s->player->FrameCount();
    return *s;
}

// No clock ever reads >= NaN: such a wait would never end, so it counts as no wait.
double WaitSeconds(float seconds) {
    return std::isnan(seconds) ? 0.0 : static_cast<double>(seconds);
}
}  // namespace

void WaitForSeconds::await_suspend(Routine::Handle h) const {
    RoutineState& s = StateOf(h);
    s.wait = WaitKind::ScaledTime;
    // At time 10.0 a wait of 0.5 gives 10.5. A zero or negative wait is already due by the clock,
    // but the frame stamp still holds it until a later frame.
    s.resumeAt = s.player->TimeExact() + WaitSeconds(seconds);
}

void WaitForSecondsRealtime::await_suspend(Routine::Handle h) const {
    RoutineState& s = StateOf(h);
    s.wait = WaitKind::RealTime;
    s.resumeAt = s.player->RealtimeExact() + WaitSeconds(seconds);
}

void NextFrame::await_suspend(Routine::Handle h) const {
    StateOf(h).wait = WaitKind::NextFrame;
}

void WaitForEndOfFrame::await_suspend(Routine::Handle h) const {
    RoutineState& s = StateOf(h);
    s.wait = WaitKind::EndOfFrame;
    // RunEndOfFrame raises the epoch before it compares: a wait that noted 4 is resumed by pass 5,
    // while one begun during pass 5 notes 5 and is left for pass 6.
    s.epoch = s.player->Routines().m_endOfFrameEpoch;
}

void WaitUntil::await_suspend(Routine::Handle h) {
    RoutineState& s = StateOf(h);
    s.wait = WaitKind::Until;
    s.predicate = std::move(predicate);
}

void WaitWhile::await_suspend(Routine::Handle h) {
    RoutineState& s = StateOf(h);
    s.wait = WaitKind::While;
    s.predicate = std::move(predicate);
}

// Resume sees this wait kind and destroys the root frame, so no statement after the co_await runs,
// neither in a nested routine nor in its callers.
void StopSelf::await_suspend(Routine::Handle h) const {
    StateOf(h).wait = WaitKind::Stop;
}

// ---- scheduler ----

RoutineScheduler::RoutineScheduler(Player& player) : m_player(player) {}

RoutineScheduler::~RoutineScheduler() {
    // Destroying a frame runs the destructors of its locals, which may stop other routines.
    ++m_depth;
    // The size is read again on each turn, so a routine started by such a destructor is finished
    // too.
    for (size_t i = 0; i < m_list.size(); ++i)
        if (m_list[i]->root) Finish(*m_list[i]);
    --m_depth;
}

RoutineState* RoutineScheduler::Find(uint64_t id) const {
    for (auto& s : m_list)
        if (s->id == id) return s.get();
    return nullptr;
}

RoutineHandle RoutineScheduler::Start(Routine routine, Component* owner) {
    VORN_MAIN_THREAD_ONLY(m_player, "RoutineScheduler::Start");
    if (!routine.Valid()) return {};
    auto state = std::make_unique<RoutineState>();
    RoutineState& s = *state;
    s.id = m_nextId++;
    s.player = &m_player;
    s.owner = owner;
    s.root = s.leaf = routine.Release();
    s.root.promise().state = &s;
    // Copied because Compact may free the state before the return, as when the routine ended
    // without waiting.
    const uint64_t id = s.id;
    m_list.push_back(std::move(state));
    PlayerScope scope(m_player);
    ++m_depth;
    Resume(s);
    --m_depth;
    Compact();
    return {id};
}

void RoutineScheduler::Stop(RoutineHandle h) {
    VORN_MAIN_THREAD_ONLY(m_player, "RoutineScheduler::Stop");
    if (!h) return;
    RoutineState* s = Find(h.id);
    if (!s || s->done) return;
    // A running frame is still on the call stack and must not be destroyed; the flag makes Resume
    // finish it when it next suspends.
    if (s->running)
        s->stopRequested = true;
    else
        Finish(*s);
    Compact();
}

void RoutineScheduler::StopAll(Component* owner) {
    VORN_MAIN_THREAD_ONLY(m_player, "RoutineScheduler::StopAll");
    for (size_t i = 0; i < m_list.size(); ++i) {
        RoutineState& s = *m_list[i];
        if (s.owner != owner || s.done) continue;
        if (s.running)
            s.stopRequested = true;
        else
            Finish(s);
    }
    Compact();
}

bool RoutineScheduler::IsRunning(RoutineHandle h) const {
    if (!h) return false;
    RoutineState* s = Find(h.id);
    return s && !s->done && !s->stopRequested;
}

size_t RoutineScheduler::Count() const {
    return std::count_if(m_list.begin(), m_list.end(), [](auto& s) { return !s->done; });
}

size_t RoutineScheduler::CountOwnedBy(const Component* owner) const {
    return std::count_if(m_list.begin(), m_list.end(),
                         [owner](auto& s) { return !s->done && s->owner == owner; });
}

void RoutineScheduler::Resume(RoutineState& s) {
    s.running = true;
    s.wait = WaitKind::None;
    s.leaf.resume();
    s.running = false;
    if (s.done || s.stopRequested || s.wait == WaitKind::Stop) Finish(s);
}

void RoutineScheduler::Finish(RoutineState& s) {
    // The handles are cleared and the record marked done before anything is destroyed, so a
    // destructor that stops this same routine finds it done and does not destroy the frame twice.
    Routine::Handle root = s.root;
    s.root = s.leaf = {};
    s.done = true;
    s.wait = WaitKind::None;
    m_dirty = true;
    // The predicate and the frame may hold captures whose destructors call back into us.
    auto pred = std::move(s.predicate);
    s.predicate = nullptr;
    if (root) root.destroy();
}

void RoutineScheduler::Compact() {
    if (m_depth != 0 || !m_dirty) return;
    m_dirty = false;
    std::erase_if(m_list, [](const std::unique_ptr<RoutineState>& s) { return s->done && !s->root; });
}

void RoutineScheduler::RunWaiting() {
    VORN_MAIN_THREAD_ONLY(m_player, "RoutineScheduler::RunWaiting");
    ++m_depth;
    const int64_t frame = m_player.FrameCount();
    const double now = m_player.TimeExact();
    // The count is fixed on entry, so routines started during this pass are not visited by it.
    for (size_t i = 0, n = m_list.size(); i < n && i < m_list.size(); ++i) {
        RoutineState& s = *m_list[i];
        if (s.done || s.running || s.frame >= frame) continue;
        bool due = false;
        switch (s.wait) {
            case WaitKind::NextFrame:
                due = true;
                break;
            case WaitKind::ScaledTime:
                due = now >= s.resumeAt;
                break;
            case WaitKind::RealTime:
                due = m_player.RealtimeExact() >= s.resumeAt;
                break;
            case WaitKind::Until:
            case WaitKind::While: {
                // Held here while it runs: a condition that ends its own routine (by deactivating
                // its object, say) must not be destroyed under its own call.
                const bool until = s.wait == WaitKind::Until;
                std::function<bool()> predicate = std::move(s.predicate);
                s.predicate = nullptr;
                try {
                    // WaitUntil is due when the condition gives true, WaitWhile when it gives
                    // false; an empty condition counts as due.
                    due = !predicate || predicate() == until;
                } catch (const std::exception& e) {
                    m_player.LogException(e, "routine wait condition");
                    if (!s.done) Finish(s);
                    continue;
                }
                if (s.done) continue;  // its condition ended it
                if (!due) s.predicate = std::move(predicate);
                break;
            }
            default:
                break;
        }
        if (!due) continue;
        if (s.predicate) s.predicate = nullptr;
        Resume(s);
    }
    --m_depth;
    Compact();
}

void RoutineScheduler::RunEndOfFrame() {
    VORN_MAIN_THREAD_ONLY(m_player, "RoutineScheduler::RunEndOfFrame");
    ++m_depth;
    const uint64_t epoch = ++m_endOfFrameEpoch;
    for (size_t i = 0, n = m_list.size(); i < n && i < m_list.size(); ++i) {
        RoutineState& s = *m_list[i];
        // The frame number is not compared here, so a wait begun earlier in the same frame can end
        // in it.
        if (s.done || s.running || s.wait != WaitKind::EndOfFrame || s.epoch >= epoch) continue;
        Resume(s);
    }
    --m_depth;
    Compact();
}

}  // namespace platform
