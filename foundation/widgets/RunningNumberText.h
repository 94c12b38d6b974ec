#pragma once
// A number text that counts from one amount to another over RunningAmountSeconds, shown as
// DollarSign followed by the amount with grouped thousands.

#include <cstdint>
#include <functional>
#include <string>

#include "platform/runtime/Component.h"
#include "platform/runtime/Routine.h"
#include "platform/runtime/Widgets.h"

class RunningNumberText : public platform::Cloneable<RunningNumberText> {
public:
    platform::Text* TargetText = nullptr;
    std::string DollarSign;
    int64_t StartNumber = 0;
    int64_t EndNumber = 0;
    float RunningAmountSeconds = 3.5f;
    bool showRunningAmount = false;
    float elapsedRunningAmountTime = 0;
    int64_t runningStAmount = 0;
    int64_t runningEdAmount = 0;

    // From StartNumber to EndNumber, only when StartNumber < EndNumber.
    void ShowRunningNumber();
    // Shows `from` at once and counts each frame; once RunningAmountSeconds have passed it shows
    // `to`, and in the next frame calls finishAction (when set). A new count replaces a running one.
    void ShowRunningNumber(int64_t from, int64_t to, std::function<void()> finishAction);
    void ShowNumberText(int64_t amount);

    void RemapReferences(const platform::CloneMap& map) override;
    std::string TypeName() const override { return "RunningNumberText"; }

private:
    platform::Routine Count(std::function<void()> finishAction);
    platform::RoutineHandle m_count;
};
