/*
 * Runs a list of asynchronous steps, each starting the next through the continuation it receives.
 * Start and StartCycle copy the list and enter RunStep at step 0; after the last step fullComplete
 * either marks the sequence complete or enters step 0 again. Each continuation checks the break
 * flag and its generation number, so it acts only for the run that created it.
 */
#include "foundation/kit/TweenSeq.h"

namespace Kesh {

struct TweenSeq::State : std::enable_shared_from_this<TweenSeq::State> {
    std::vector<TweenStep> seqL;
    std::function<void()> fullComplete;
    bool breakSeq = false;
    bool isComplete = false;
    // Bumped by every Start, StartCycle and Break, so that the continuations of an earlier run
    // never drive a later one.
    unsigned generation = 0;

    // Runs step k of the run `gen`; its continuation runs step k + 1, the last one fullComplete.
    using Steps = std::shared_ptr<const std::vector<TweenStep>>;

    // The steps are a shared copy, so Add or Break during a run cannot alter the list being
    // walked. With three steps, the continuations of steps 0 and 1 start the next one, and that of
    // step 2 calls fullComplete.
    void RunStep(size_t k, unsigned gen, Steps steps) {
        if (breakSeq || gen != generation || k >= steps->size()) return;
        auto self = shared_from_this();
        const TweenStep& step = (*steps)[k];
        step([self, k, gen, steps]() {
            if (self->breakSeq || gen != self->generation) return;
            if (k + 1 < steps->size()) {
                self->RunStep(k + 1, gen, steps);
            } else if (self->fullComplete) {
                // Called through a copy, because the call may lead to Start or Break, which
                // replace fullComplete while it would still be running.
                auto done = self->fullComplete;
                done();
            }
        });
    }
};

TweenSeq::TweenSeq() : m_state(std::make_shared<State>()) {}

void TweenSeq::Add(TweenStep step) {
    m_state->seqL.push_back(std::move(step));
}

void TweenSeq::Start() {
    State& s = *m_state;
    s.breakSeq = false;
    s.isComplete = false;
    const unsigned gen = ++s.generation;
    // The callback is stored in the state itself, so a strong pointer would form a cycle and keep
    // the state from being freed.
    std::weak_ptr<State> weak = m_state;
    s.fullComplete = [weak]() {
        if (auto st = weak.lock()) st->isComplete = true;
    };
    if (s.seqL.empty()) {
        s.isComplete = true;
        return;
    }
    s.RunStep(0, gen, std::make_shared<const std::vector<TweenStep>>(s.seqL));
}

void TweenSeq::StartCycle() {
    State& s = *m_state;
    s.breakSeq = false;
    s.isComplete = false;
    const unsigned gen = ++s.generation;
    // An empty cycle has nothing to run and leaves IsComplete false, whereas an empty Start
    // completes at once.
    if (s.seqL.empty()) return;
    std::weak_ptr<State> weak = m_state;
    auto steps = std::make_shared<const std::vector<TweenStep>>(s.seqL);
    s.fullComplete = [weak, gen, steps]() {
        if (auto st = weak.lock())
            if (!st->breakSeq && gen == st->generation) st->RunStep(0, gen, steps);
    };
    s.RunStep(0, gen, steps);
}

void TweenSeq::Break() {
    State& s = *m_state;
    s.breakSeq = true;
    // A later Start clears breakSeq, so the new number is what keeps old continuations dead. The
    // steps are cleared as well and must be added again before another run.
    ++s.generation;
    s.seqL.clear();
    s.fullComplete = nullptr;
    s.isComplete = true;
}

bool TweenSeq::IsComplete() const {
    return m_state->isComplete;
}

int TweenSeq::Count() const {
    return static_cast<int>(m_state->seqL.size());
}

}  // namespace Kesh
