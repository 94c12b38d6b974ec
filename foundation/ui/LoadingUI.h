#pragma once
// The connecting overlay of the table rooms: a modal mask with a kit window holding a prompt and a
// progress bar. The bar only shows that the app is alive. The overlay ends either when its caller
// hides it (a success: the completion callback runs) or when its time limit passes (a failure: the
// error callback runs and the shell shows a notice, GameManager::ShowErrorMessage). The time limit
// counts frame time from the moment the window has faded in.
//
// A window whose fade-in never reports completion (destroyed while fading, or an animation that
// never ends) would hold the overlay up for ever; the limit therefore also bounds that wait, counted
// from the show, and a hide during the fade-in ends the overlay as a success at once.
//
// Main thread, except Hide, which may be called from any thread.

#include <atomic>
#include <functional>
#include <string>

#include "foundation/core/VORN_ActionHelper.h"
#include "platform/runtime/Component.h"
#include "platform/runtime/Object.h"
#include "platform/runtime/Routine.h"

namespace Kesh {
class PopUpsController;
class SimpleSlider;
}  // namespace Kesh

class LoadingUI : public platform::Cloneable<LoadingUI> {
public:
    static constexpr float kNoticeMoveTime = 0.35f;
    static constexpr float kNoticeWaitTime = 30.0f;
    static constexpr const char* kNoticeButtonCaption = "OK";

    // The recorded instance, else the first found in the current Player's scene; null without one.
    static LoadingUI* Instance();

    platform::GameObject* Mask = nullptr;
    // When set, each show opens a new window from it through the kit's window controller.
    const platform::GameObject* LoadGroupPrefab = nullptr;
    float loadProgress = 0;
    // The window of the current show, or a window placed in the scene when no template is set (that
    // one is opened again at each show).
    platform::Weak<Kesh::PopUpsController> LoadGroup;
    platform::Weak<Kesh::SimpleSlider> simpleSlider;
    float MaxLoadingTime = 30;
    std::string ErrorMessage;  // empty: the ERROR_GAME_SERVER term, taken at the first failure
    bool RepeatProgress = true;
    bool m_isInterrupted = false;

    // Mask on and the progress routine started. A show while another runs replaces it: the
    // replaced show's callbacks are dropped (never called), its window closes, and a hide asked for
    // before this show (on any thread) does not end it.
    void Show(const std::string& prompt, VORN_ActionHelper::Action errorCallBack,
              VORN_ActionHelper::Action completeCallBack, VORN_ActionHelper::FloatAction progresUpdate);
    // After the end of the frame (waitingTime <= 0) or waitingTime seconds of real time: mask off,
    // window closed, and the running show ends as a success at its next step.
    void Hide(float waitingTime);
    // Into the first text inside the window; without a window or a text nothing happens.
    void SetPromptText(const std::string& prompt);

    // A show's routine is running.
    bool IsShowing() const;

    void Awake() override;
    void RemapReferences(const platform::CloneMap& map) override;
    std::string TypeName() const override { return "LoadingUI"; }

private:
    platform::Routine Progress(std::string prompt, VORN_ActionHelper::Action errorCallBack,
                               VORN_ActionHelper::Action completeCallBack,
                               VORN_ActionHelper::FloatAction progresUpdate);
    platform::Routine HideRoutine(float waitingTime, unsigned show);
    void StartHide(float waitingTime, unsigned show);
    void AdvanceProgress();
    void ShowFailureNotice();
    void EndOverlay();

    // The running show's routine and the number of shows so far; a copy of the component has none.
    struct ProgressSlot {
        platform::RoutineHandle handle;
        std::atomic<unsigned> shows{0};
        ProgressSlot() = default;
        ProgressSlot(const ProgressSlot&) {}
        ProgressSlot& operator=(const ProgressSlot&) { return *this; }
    };
    ProgressSlot m_progress;
};
