/*
 * Shows a loading overlay with a moving bar until it is hidden or takes too long. Show starts the
 * Progress coroutine, which opens the window, waits for its fade-in and then advances the bar once
 * per frame. Hide does not stop that coroutine: it sets m_isInterrupted, which Progress notices on
 * a later pass and treats as success, while reaching MaxLoadingTime counts as failure. The counter
 * m_progress.shows ties each hide to the show it was asked for.
 */
#include "foundation/ui/LoadingUI.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>

#include "foundation/core/MainThreadCall.h"
#include "foundation/core/ScriptLocalization.h"
#include "foundation/core/VORN_FormatHelper.h"
#include "foundation/kit/GuiFader_v2.h"
#include "foundation/kit/PopUpsController.h"
#include "foundation/kit/SimpleSlider.h"
#include "foundation/kit/SlotGuiController.h"
#include "foundation/shell/GameManager.h"
#include "platform/runtime/Log.h"
#include "platform/runtime/Player.h"
#include "platform/runtime/SystemInfo.h"
#include "platform/runtime/Widgets.h"

namespace {

// Last value of the repeating bar: after 0.95 the next step, 0.96, is above it and the bar returns
// to 0. Without repeating, the bar takes that one step more and rests at 0.96.
constexpr float kProgressTop = 0.95f;

}  // namespace

LoadingUI* LoadingUI::Instance() {
    return platform::CurrentInstance<LoadingUI>();
}

void LoadingUI::Awake() {
    player().Registry().SetInstance<LoadingUI>(this);
}

bool LoadingUI::IsShowing() const {
    return IsRunning(m_progress.handle);
}

void LoadingUI::Show(const std::string& prompt, VORN_ActionHelper::Action errorCallBack,
                     VORN_ActionHelper::Action completeCallBack,
                     VORN_ActionHelper::FloatAction progresUpdate) {
    // One show at a time: the running one is replaced. It ends without calling its callbacks (it
    // neither succeeded nor timed out), and a hide asked for before this show does not end it.
    if (IsRunning(m_progress.handle)) {
        // The old coroutine must stop first, as both would write the same progress, slider and
        // interrupt flag. Only a window made from the prefab is closed here, because the new show
        // opens another; a window placed in the scene is reused.
        StopCoroutine(m_progress.handle);
        if (LoadGroupPrefab)
            if (Kesh::PopUpsController* group = LoadGroup.get()) group->CloseWindow();
    }
    ++m_progress.shows;
    if (Mask) Mask->SetActive(true);
    m_progress.handle = StartCoroutine(
        Progress(prompt, std::move(errorCallBack), std::move(completeCallBack), std::move(progresUpdate)));
}

// Does nothing while there is no window. Exceptions are logged and go no further, so a failing
// prompt cannot break off the Progress coroutine that calls this.
void LoadingUI::SetPromptText(const std::string& prompt) {
    try {
        Kesh::PopUpsController* group = LoadGroup.get();
        if (!group) return;
        if (auto* text = group->GetComponentInChildren<platform::Text>()) text->text = prompt;
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "LoadingUI.SetPromptText");
    }
}

void LoadingUI::AdvanceProgress() {
    // Whole hundredths, so that the bar's cycle does not drift with float sums.
    const float next = std::min(1.0f, (std::round(loadProgress * 100.0f) + 1.0f) / 100.0f);
    if (RepeatProgress)
        loadProgress = next > kProgressTop ? 0.0f : next;
    else if (loadProgress <= kProgressTop)
        loadProgress = next;
}

// The parameters are taken by value because the coroutine outlives the call to Show; references
// would dangle after the first suspension.
platform::Routine LoadingUI::Progress(std::string prompt, VORN_ActionHelper::Action errorCallBack,
                                      VORN_ActionHelper::Action completeCallBack,
                                      VORN_ActionHelper::FloatAction progresUpdate) {
    // A finished hide leaves this flag set, and without the reset the new show would end at once.
    m_isInterrupted = false;
    loadProgress = 0;

    if (LoadGroupPrefab) {
        // Without a controller there is no window, yet the loop below still runs, so the callbacks
        // and the time limit keep working.
        Kesh::SlotGuiController* gui = Kesh::SlotGuiController::Instance();
        LoadGroup = gui ? gui->ShowPopUp(LoadGroupPrefab) : nullptr;
    } else if (Kesh::PopUpsController* group = LoadGroup.get()) {
        // A window placed in the scene is opened and closed once per show; the kit's window opens
        // and closes only once, so it is made ready again.
        group->open = false;
        group->close = false;
        group->gameObject()->SetActive(true);
        group->ShowWindow();
    }
    simpleSlider = nullptr;
    Kesh::GuiFader_v2* fader = nullptr;
    if (Kesh::PopUpsController* group = LoadGroup.get()) {
        simpleSlider = group->GetComponentInChildren<Kesh::SimpleSlider>(true);
        if (Kesh::SimpleSlider* slider = simpleSlider.get()) slider->SetValue(0);
        fader = group->GetComponent<Kesh::GuiFader_v2>();
    }
    SetPromptText(prompt);

    bool ended = false;
    bool failed = false;
    if (fader) {
        // The flag is shared with the fader's callback because a new Show can destroy this
        // coroutine before the fade ends; a captured local would then dangle.
        auto fadedIn = std::make_shared<bool>(false);
        fader->FadeIn(0, [fadedIn] { *fadedIn = true; });
        // The fade has its own time limit, and the count for the bar starts again from zero, so a
        // show can last up to about twice MaxLoadingTime.
        const double waitStart = player().TimeExact();
        while (!*fadedIn) {
            co_await platform::NextFrame{};
            // A fade that finished during this frame wins over a hide or the time limit; a pending
            // hide is then handled by the loop below.
            if (*fadedIn) break;
            if (m_isInterrupted) {
                ended = true;
            } else if (player().TimeExact() - waitStart >= MaxLoadingTime) {
                ended = true;
                failed = true;
            }
            if (ended) break;
        }
    }

    double last = player().TimeExact();
    double elapsed = 0;
    while (!ended) {
        const double now = player().TimeExact();
        elapsed += now - last;
        last = now;
        AdvanceProgress();
        if (Kesh::SimpleSlider* slider = simpleSlider.get()) slider->SetValue(loadProgress);
        VORN_ActionHelper::CallNextAction(progresUpdate, loadProgress);
        // Tested before the interrupt, so a hide that arrives in the same pass as the time limit
        // still ends in failure. The bar and progresUpdate have already had their step in this
        // pass.
        if (elapsed >= MaxLoadingTime) {
            failed = true;
            break;
        }
        if (m_isInterrupted) break;
        co_await platform::NextFrame{};
    }

    // Exactly one of the two callbacks is called, and the overlay is closed after it. For a hide,
    // HideRoutine has already closed the overlay by then, so EndOverlay runs twice.
    if (failed) {
        VORN_ActionHelper::CallNextAction(errorCallBack);
        ShowFailureNotice();
    } else {
        VORN_ActionHelper::CallNextAction(completeCallBack);
    }
    EndOverlay();
}

void LoadingUI::ShowFailureNotice() {
    try {
        // The default text is stored in ErrorMessage and stays for later failures. When the device
        // is offline the connection text is shown instead.
        if (ErrorMessage.empty()) ErrorMessage = ScriptLocalization::ERROR_GAME_SERVER();
        const std::string notice =
            player().System().IsOnline() ? ErrorMessage : ScriptLocalization::ERROR_CHECK_CONNECTION();
        GameManager::ShowErrorMessage(notice, kNoticeMoveTime, kNoticeWaitTime, kNoticeButtonCaption, nullptr,
                                      false, false);
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "LoadingUI.ShowFailureNotice");
    }
}

void LoadingUI::EndOverlay() {
    if (Mask) Mask->SetActive(false);
    if (Kesh::PopUpsController* group = LoadGroup.get()) group->CloseWindow();
}

void LoadingUI::Hide(float waitingTime) {
    // The show it was asked for: a hide from another thread may land after a later show.
    const unsigned show = m_progress.shows.load();
    RunOnMainThread(*this, [waitingTime, show](LoadingUI& ui) { ui.StartHide(waitingTime, show); });
}

void LoadingUI::StartHide(float waitingTime, unsigned show) {
    try {
        StartCoroutine(HideRoutine(waitingTime, show));
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "LoadingUI.Hide");
    }
}

platform::Routine LoadingUI::HideRoutine(float waitingTime, unsigned show) {
    // Even a wait of zero or less lasts until the end of the frame, so a hide never acts inside
    // the call that asked for it.
    if (waitingTime <= 0)
        co_await platform::WaitForEndOfFrame{};
    else
        co_await platform::WaitForSecondsRealtime{waitingTime};
    if (show != m_progress.shows.load()) co_return;  // a later show replaced the one it hid
    try {
        // Progress is left to end by itself, so completeCallBack runs after the window has been
        // told to close.
        m_isInterrupted = true;
        EndOverlay();
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "LoadingUI.HideRoutine");
    }
}

// Points a cloned overlay at the cloned mask, window and slider, so that it does not drive those
// of the original.
void LoadingUI::RemapReferences(const platform::CloneMap& map) {
    map.RemapInPlace(Mask);
    LoadGroup = platform::Weak<Kesh::PopUpsController>(map.Remap(LoadGroup.get()));
    simpleSlider = platform::Weak<Kesh::SimpleSlider>(map.Remap(simpleSlider.get()));
}
