#pragma once
// Step sequences: each step receives a continuation and calls it when it is done, which runs the
// next step. TweenSeq is a handle; copies share one sequence, and a running step keeps its
// sequence alive through the continuation it holds.
//
//     TweenSeq seq;
//     seq.Add([go](std::function<void()> next) {
//         SimpleTween::Value(go, 0.f, 1.f, 0.25f).AddCompleteCallBack(next);
//     });
//     seq.Start();

#include <functional>
#include <memory>
#include <vector>

namespace Kesh {

using TweenStep = std::function<void(std::function<void()>)>;

class TweenSeq {
public:
    TweenSeq();

    void Add(TweenStep step);
    // Runs the steps in order once; IsComplete is set after the last one.
    void Start();
    // Runs the steps over and over until Break.
    void StartCycle();
    // Stops the chain: steps already running finish, but their continuations do nothing.
    void Break();
    bool IsComplete() const;
    int Count() const;

private:
    struct State;
    std::shared_ptr<State> m_state;
};

}  // namespace Kesh
