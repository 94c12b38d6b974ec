/*
 * Animates a displayed number with a coroutine that runs once a frame. ShowRunningNumber resets
 * the shared progress fields and starts Count, which reads them each frame and writes the text
 * through ShowNumberText.
 */
#include "foundation/widgets/RunningNumberText.h"

#include "foundation/core/GameUtils.h"
#include "foundation/core/VORN_ActionHelper.h"
#include "platform/runtime/Math.h"
#include "platform/runtime/Player.h"

void RunningNumberText::ShowRunningNumber() {
    if (StartNumber < EndNumber) ShowRunningNumber(StartNumber, EndNumber, nullptr);
}

void RunningNumberText::ShowRunningNumber(int64_t from, int64_t to, std::function<void()> finishAction) {
    // The old count has to stop before the fields are reset, or two coroutines would advance the
    // same elapsed time.
    StopCoroutine(m_count);
    m_count = {};
    elapsedRunningAmountTime = 0;
    runningStAmount = from;
    runningEdAmount = to;
    ShowNumberText(from);
    showRunningAmount = true;
    // On an inactive or disabled component no count starts: the text stays at `from` and
    // finishAction is not called.
    if (isActiveAndEnabled()) m_count = StartCoroutine(Count(std::move(finishAction)));
}

platform::Routine RunningNumberText::Count(std::function<void()> finishAction) {
    while (true) {
        co_await platform::NextFrame{};
        // Clearing showRunningAmount from outside also ends the count here, and finishAction is
        // still called.
        if (!showRunningAmount) break;
        elapsedRunningAmountTime += player().DeltaTime();
        if (elapsedRunningAmountTime >= RunningAmountSeconds) {
            ShowNumberText(runningEdAmount);
            showRunningAmount = false;
        } else {
            const float v =
                platform::math::Lerp(static_cast<float>(runningStAmount), static_cast<float>(runningEdAmount),
                                     elapsedRunningAmountTime / RunningAmountSeconds);
            // The cast drops the fraction. Float steps are inexact for large amounts, which is why
            // the last step shows the stored integer instead.
            ShowNumberText(static_cast<int64_t>(v));
        }
    }
    VORN_ActionHelper::CallNextAction(finishAction);
}

void RunningNumberText::ShowNumberText(int64_t amount) {
    if (TargetText) TargetText->text = DollarSign + GameUtils::FormatGrouped(amount);
}

void RunningNumberText::RemapReferences(const platform::CloneMap& map) {
    map.RemapInPlace(TargetText);
}
