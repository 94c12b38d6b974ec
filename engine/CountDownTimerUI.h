#pragma once
// The count-down ring of a table: the result phase, the side-bet rounds and the rounds matching.
// The owner sets TimeoutSeconds (and optionally onFinishAction) and starts it at an elapsed time;
// the ring empties as the time runs, and at the time-out it stops itself and runs the finish
// action. Stopping hides the widget and leaves ElapsedSeconds at least at TimeoutSeconds, so the
// remaining time reads 0 afterwards. The state of the ring is kept in its graph
// (assets/flows/CountDownTimer.flow.json): "Idle" while stopped, "Update Timer" while counting.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/runtime/Component.h"

namespace platform {
class Image;
namespace flow {
class FlowGraph;
}
}  // namespace platform
class AudioSource;

class CountDownTimerUI : public platform::Cloneable<CountDownTimerUI> {
public:
    static constexpr const char* kFlowName = "CountDownTimer";
    static constexpr const char* STATE_UPDATE_TIMER = "Update Timer";
    static constexpr const char* STATE_IDLE = "Idle";
    // Cues before the time-out start this many seconds before it.
    static constexpr float kFinalSeconds = 3;

    platform::Image* ArcMask = nullptr;  // its fill fraction is the ring's Arc
    float TimeoutSeconds = 0;
    float ElapsedSeconds = 0;
    bool isUpdateArc = false;
    std::function<void()> onFinishAction;
    std::shared_ptr<platform::flow::FlowGraph> fsm;
    AudioSource* CountDown = nullptr;  // the last-seconds sound

    CountDownTimerUI();
    CountDownTimerUI(const CountDownTimerUI& o);
    ~CountDownTimerUI() override;

    bool IsCounting() const { return isUpdateArc; }
    float Arc() const;

    // Shows the ring and counts from `elapsedSeconds`. doVibrate vibrates now when the my-turn
    // setting is on; playFinalSound schedules the last-seconds vibration (its own setting) and the
    // CountDown sound kFinalSeconds before the time-out, when that moment is still ahead. Returns
    // TimeoutSeconds.
    float StartCountDownWith(float elapsedSeconds, bool doVibrate, bool playFinalSound);
    // Counting off, the ring empty, ElapsedSeconds raised to TimeoutSeconds; with doFinishAction
    // the finish action runs; the widget is hidden (unless the action started it again). A cue
    // scheduled by the stopped run is dropped.
    void StopCountDown(const std::string& title, bool doFinishAction);
    float GetRemaingSeconds() const { return TimeoutSeconds - ElapsedSeconds; }
    // Kept for the owners that call it: starting needs an elapsed time.
    void StartCountDown() {}

    void Awake() override;
    void Update() override;
    void OnDestroy() override;
    void RemapReferences(const platform::CloneMap& map) override;
    std::string TypeName() const override { return "CountDownTimerUI"; }

private:
    void SetArc(float arc);
    void LoadGraph();
    uint64_t m_run = 0;  // counts starts and stops: a cue belongs to one run
};
