/*
 * Runs a group of steps and joins their ends through a counter in shared state. The continuations
 * hold that state too, so steps may finish after the group object is gone.
 */
#include "foundation/kit/ParallelTween.h"

#include <vector>

namespace Kesh {

struct ParallelTween::State {
    std::vector<TweenStep> seqL;
    int count = 0;
    int ended = 0;
};

ParallelTween::ParallelTween() : m_state(std::make_shared<State>()) {}

void ParallelTween::Add(TweenStep step) {
    m_state->seqL.push_back(std::move(step));
    ++m_state->count;
}

void ParallelTween::Start(std::function<void()> completeAction) {
    if (m_state->seqL.empty()) {
        if (completeAction) completeAction();
        return;
    }
    auto state = m_state;
    auto done = std::make_shared<std::function<void()>>(std::move(completeAction));
    // Calls are counted, not steps, so a step must call its continuation exactly once. With three
    // steps the third call completes the group; a fourth makes 4 and no longer matches.
    std::function<void()> next = [state, done]() {
        ++state->ended;
        if (state->ended == state->count && *done) (*done)();
    };
    auto steps = m_state->seqL;  // a step may add to the group while it runs
    for (auto& step : steps) step(next);
}

int ParallelTween::count() const {
    return m_state->count;
}
int ParallelTween::ended() const {
    return m_state->ended;
}

}  // namespace Kesh
