/*
 * Counts an integer towards a target by running a float tween and reporting whole numbers to a
 * callback. The constructor settles the time bounds, and Tween replaces the count in progress with
 * a new one. The current value lives in a State that the tween reaches through a weak pointer, so
 * an update arriving after the counter is gone does nothing.
 */
#include "foundation/kit/TweenIntValue.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "foundation/kit/SimpleTween.h"
#include "platform/runtime/GameObject.h"
#include "platform/runtime/Player.h"

namespace Kesh {

struct TweenIntValue::State {
    int value = 0;
    int tweenId = -1;
    float maxTweenTime = 0;
    float minTweenTime = 0;
    std::function<void(int)> onUpdate;
    platform::Weak<platform::GameObject> g;
    bool onlyPositive = false;

    void Report() {
        if (onUpdate) onUpdate(value);
    }
};

TweenIntValue::TweenIntValue(platform::GameObject* g, int initValue, float minTweenTime, float maxTweenTime,
                             bool onlyPositive, std::function<void(int)> onUpdate)
    : m_state(std::make_shared<State>()) {
    State& s = *m_state;
    s.g = g;
    s.value = initValue;
    // The maximum is settled first because std::clamp needs a lower bound no greater than the
    // upper one. A minimum of 2 with a maximum of 1 ends as 1 for both.
    s.maxTweenTime = std::max(0.0f, maxTweenTime);
    s.minTweenTime = std::clamp(minTweenTime, 0.0f, s.maxTweenTime);
    s.onlyPositive = onlyPositive;
    s.onUpdate = std::move(onUpdate);
}

TweenIntValue::~TweenIntValue() {
    // The counter's callbacks must not run once it is gone.
    m_state->onUpdate = nullptr;
    if (m_state->tweenId >= 0 && platform::Player::Current()) SimpleTween::Cancel(m_state->tweenId, false);
}

void TweenIntValue::Tween(int newValue, float valuePerSecond) {
    State& s = *m_state;
    // The value stays at the last number reported, so the new count goes on from there without a
    // jump.
    if (s.tweenId >= 0) SimpleTween::Cancel(s.tweenId, false);
    if (s.onlyPositive && newValue <= s.value) {
        s.value = newValue;
        s.Report();
        return;
    }
    // The difference is taken in double, since two distant ints could overflow an int subtraction.
    // From 0 to 500 at 100 per second takes 5 seconds, cut to 2 if that is the maximum.
    float time = static_cast<float>(std::abs(static_cast<double>(newValue) - s.value)) /
                 std::max(1.0f, valuePerSecond);
    time = std::clamp(time, s.minTweenTime, s.maxTweenTime);
    std::weak_ptr<State> weak = m_state;
    SimpleTweenObject& r =
        SimpleTween::Value(s.g.get(), static_cast<float>(s.value), static_cast<float>(newValue), time)
            .SetOnUpdate([weak, newValue, end = static_cast<float>(newValue)](float v) {
                if (auto st = weak.lock()) {
                    // A float holds large counts only roughly; the end lands on the exact value.
                    st->value = v == end ? newValue : static_cast<int>(std::trunc(v));
                    st->Report();
                }
            });
    s.tweenId = r.ID();
}

int TweenIntValue::value() const {
    return m_state->value;
}
int TweenIntValue::tweenId() const {
    return m_state->tweenId;
}
float TweenIntValue::minTweenTime() const {
    return m_state->minTweenTime;
}
float TweenIntValue::maxTweenTime() const {
    return m_state->maxTweenTime;
}

}  // namespace Kesh
