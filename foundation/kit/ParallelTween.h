#pragma once
// Steps started together; the completion runs once every step has reported its end. A group
// completes once: the count of ended steps is never reset.

#include <functional>
#include <memory>

#include "foundation/kit/TweenSeq.h"

namespace Kesh {

class ParallelTween {
public:
    ParallelTween();

    void Add(TweenStep step);
    // Runs every step in order, each with the same continuation; with no steps, completes at once.
    void Start(std::function<void()> completeAction);
    int count() const;
    int ended() const;

private:
    struct State;
    std::shared_ptr<State> m_state;
};

}  // namespace Kesh
