#pragma once
// Counts an integer display up (or down) to a new value with a float tween on its owner object.
// The update callback receives every whole value on the way; the tween is cancelled (as it stands)
// when a new count starts or the counter is destroyed.

#include <functional>
#include <memory>

namespace platform {
class GameObject;
}

namespace Kesh {

class TweenIntValue {
public:
    TweenIntValue(platform::GameObject* g, int initValue, float minTweenTime, float maxTweenTime,
                  bool onlyPositive, std::function<void(int)> onUpdate);
    ~TweenIntValue();
    TweenIntValue(const TweenIntValue&) = delete;
    TweenIntValue& operator=(const TweenIntValue&) = delete;

    // Counts to newValue at valuePerSecond (at least 1), the time kept within the min and max times.
    // With onlyPositive a value not above the current one is shown at once.
    void Tween(int newValue, float valuePerSecond);

    int value() const;
    int tweenId() const;
    float minTweenTime() const;
    float maxTweenTime() const;

private:
    struct State;
    std::shared_ptr<State> m_state;
};

}  // namespace Kesh
