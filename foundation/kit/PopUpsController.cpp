/*
 * Takes a window through one showing and one closing, using the open and close flags as latches
 * that are not cleared here. Showing fills the window, starts its sound and then its fade, whose
 * end enables the controls and raises OpenEvent. Closing disables the controls, hides the object
 * and raises CloseEvent last, so listeners see the finished state.
 */
#include "foundation/kit/PopUpsController.h"

#include "foundation/kit/GuiFader_v2.h"
#include "foundation/kit/SoundMaster.h"
#include "platform/runtime/GameObject.h"

namespace Kesh {

namespace {
constexpr float kWindowSoundDelay = 0.2f;
}

SoundMaster* PopUpsController::Sound() const {
    return SoundMaster::Instance();
}

void PopUpsController::PlayWindowSound(bool opening) {
    SoundMaster* sm = Sound();
    if (!sm) return;
    // The window's own clip takes precedence over the kit's standard sound for that direction.
    const platform::AudioClipPtr& own = opening ? openClip : closeClip;
    if (own)
        sm->PlayClip(kWindowSoundDelay, own);
    else if (opening)
        sm->SoundPlayOpenWindow(kWindowSoundDelay, nullptr);
    else
        sm->SoundPlayCloseWindow(kWindowSoundDelay, nullptr);
}

void PopUpsController::ShowWindow(bool playSound) {
    if (open) return;
    // Set before RefreshWindow, so a nested ShowWindow call returns at once.
    open = true;
    RefreshWindow();
    playOpen = playSound;
    if (playSound) PlayWindowSound(true);

    // The fade may outlast the window, so the completion holds it weakly and does nothing once it
    // is destroyed.
    platform::Weak<PopUpsController> self(this);
    auto completion = [self]() {
        PopUpsController* w = self.get();
        // A window closed during its in-animation stays closed and out of the window list.
        if (!w || w->close) return;
        w->SetControlActivity(true);
        w->m_isVisible = true;
        w->OpenEvent.Invoke(w);
    };
    // Without a fader the completion runs inside this call, and OpenEvent fires before ShowWindow
    // returns.
    if (GuiFader_v2* fader = GetComponent<GuiFader_v2>())
        fader->FadeIn(0, completion);
    else
        completion();
}

void PopUpsController::CloseWindow(bool playSound) {
    if (close) return;
    // Also read by the fade-in completion, which gives up once this is set.
    close = true;
    SetControlActivity(false);
    playClose = playSound;
    if (playSound) PlayWindowSound(false);
    gameObject()->SetActive(false);  // there is no out-animation
    m_isVisible = false;
    CloseEvent.Invoke(this);
}

void PopUpsController::PopUpInit(std::function<void(PopUpsController*)> openDel,
                                 std::function<void(PopUpsController*)> closeDel) {
    if (openDel) OpenEvent.AddListener(std::move(openDel));
    if (closeDel) CloseEvent.AddListener(std::move(closeDel));
}

void PopUpsController::SetControlActivity(bool activity) {
    platform::GameObject* go = gameObject();
    if (!go) return;
    for (auto* b : go->GetComponentsInChildren<platform::Button>(true)) b->interactable = activity;
    for (auto* t : go->GetComponentsInChildren<platform::Toggle>(true)) t->interactable = activity;
    for (auto* f : go->GetComponentsInChildren<platform::InputField>(true)) f->interactable = activity;
}

void PopUpsController::RemapReferences(const platform::CloneMap& map) {
    OpenEvent.RemapReferences(map);
    CloseEvent.RemapReferences(map);
}

}  // namespace Kesh
