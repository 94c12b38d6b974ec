/*
 * Counts a time-out down on a ring. StartCountDownWith shows the ring at a given elapsed time,
 * Update adds the frame time and redraws the arc, and StopCountDown empties it, runs the finish
 * action if asked and hides the widget. isUpdateArc is the switch that Update and the delayed cue
 * both test, and m_run tells one run from the next. The flow graph only mirrors the state;
 * counting goes on without it.
 */
#include "engine/CountDownTimerUI.h"

#include <exception>

#include "foundation/audio/AudioSource.h"
#include "foundation/audio/VORN_SoundBase.h"
#include "foundation/core/Loom.h"
#include "foundation/core/VORN_ConfigController.h"
#include "foundation/core/VORN_FormatHelper.h"
#include "foundation/native/VORN_NativePlugController.h"
#include "platform/flow/FlowDefinition.h"
#include "platform/flow/FlowGraph.h"
#include "platform/runtime/Device.h"
#include "platform/runtime/Player.h"
#include "platform/runtime/Widgets.h"

namespace {

void Vibrate(platform::Player& p) {
    if (VORN_NativePlugController* native = VORN_NativePlugController::Instance())
        native->Vibrate();
    else
        p.Device().Vibrate();
}

}  // namespace

CountDownTimerUI::CountDownTimerUI() = default;
CountDownTimerUI::~CountDownTimerUI() = default;

// A clone loads a graph of its own on Awake: two rings never share a state.
CountDownTimerUI::CountDownTimerUI(const CountDownTimerUI& o)
    : Cloneable(o),
      ArcMask(o.ArcMask),
      TimeoutSeconds(o.TimeoutSeconds),
      ElapsedSeconds(o.ElapsedSeconds),
      isUpdateArc(o.isUpdateArc),
      onFinishAction(o.onFinishAction),
      CountDown(o.CountDown) {}

void CountDownTimerUI::LoadGraph() {
    platform::Player& p = player();
    // The graph gets no steps, it just holds the state. Its clock keeps a reference to the player,
    // so the player has to outlive the graph.
    fsm = std::make_shared<platform::flow::FlowGraph>(
        platform::flow::FlowDefinition::FromAssets(p.AssetsFolder(), kFlowName), platform::flow::FlowSteps{},
        [&p] { return p.UnscaledTimeExact(); });
    fsm->Start();
}

void CountDownTimerUI::Awake() {
    LoadGraph();
}

void CountDownTimerUI::OnDestroy() {
    if (fsm) fsm->Stop();
}

float CountDownTimerUI::Arc() const {
    return ArcMask ? ArcMask->fillAmount : 0;
}

void CountDownTimerUI::SetArc(float arc) {
    if (ArcMask) ArcMask->SetFillAmount(arc);
}

float CountDownTimerUI::StartCountDownWith(float elapsedSeconds, bool doVibrate, bool playFinalSound) {
    try {
        gameObject()->SetActive(true);
        isUpdateArc = true;
        ElapsedSeconds = elapsedSeconds;
        // With a time-out of 10 s and 4 s elapsed the ring starts at 0.6. A time-out of zero gives
        // an empty ring instead of a division by zero.
        SetArc(TimeoutSeconds > 0 ? 1 - elapsedSeconds / TimeoutSeconds : 0);
        if (fsm) fsm->SetState(STATE_UPDATE_TIMER);
        VORN_ConfigController* config = VORN_ConfigController::Instance();
        if (doVibrate && config && config->VibrateMyTurn) Vibrate(player());
        const uint64_t run = ++m_run;
        // The cue is scheduled only when its moment is not yet past. With a time-out of 10 s a
        // start at 4 s queues it 10 - 3 - 4 = 3 s ahead, and a start at 8 s queues none.
        if (playFinalSound && elapsedSeconds <= TimeoutSeconds - kFinalSeconds) {
            // One delayed cue for both, dropped when this run was stopped (or restarted) first.
            platform::Weak<CountDownTimerUI> self(this);
            Loom::QueueOnMainThread(
                [self, run] {
                    // The widget can be destroyed while the cue waits, hence the weak pointer.
                    CountDownTimerUI* ui = self.get();
                    if (!ui || !ui->isUpdateArc || ui->m_run != run) return;
                    VORN_ConfigController* c = VORN_ConfigController::Instance();
                    if (c && c->VibrateLastSeconds) Vibrate(ui->player());
                    if (VORN_SoundBase* sound = VORN_SoundBase::Instance())
                        if (ui->CountDown) sound->PlayAudioSource(ui->CountDown, 0, false);
                },
                TimeoutSeconds - kFinalSeconds - elapsedSeconds, "");
        }
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "StartCountDown");
    }
    return TimeoutSeconds;
}

void CountDownTimerUI::Update() {
    if (!isUpdateArc) return;
    try {
        ElapsedSeconds += player().DeltaTime();
        // Tested before the division: with ElapsedSeconds at zero or more, a time-out of zero ends
        // the run here.
        if (TimeoutSeconds <= ElapsedSeconds)
            StopCountDown("Update", true);
        else
            SetArc(1 - ElapsedSeconds / TimeoutSeconds);
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "CountDownTimerUI-Update");
    }
}

void CountDownTimerUI::StopCountDown(const std::string&, bool doFinishAction) {
    try {
        // The ring is fully stopped before the finish action runs. If the action starts it again,
        // isUpdateArc is set once more and the hiding at the end is skipped.
        isUpdateArc = false;
        ++m_run;
        SetArc(0);
        // The elapsed time is only raised; one that has passed the time-out stays as it is.
        if (ElapsedSeconds < TimeoutSeconds) ElapsedSeconds = TimeoutSeconds;
        if (fsm) fsm->SetState(STATE_IDLE);
        if (doFinishAction && onFinishAction) {
            // The action may start the ring again: it runs on a copy.
            std::function<void()> action = onFinishAction;
            action();
        }
        if (!isUpdateArc) gameObject()->SetActive(false);
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "StopCountDown");
    }
}

void CountDownTimerUI::RemapReferences(const platform::CloneMap& map) {
    map.RemapInPlace(ArcMask);
    map.RemapInPlace(CountDown);
}
