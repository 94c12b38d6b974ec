/*
 * Connects button handlers to popups and to the back handler on the main canvas. Closing handlers
 * look up the popup from the button's own object, play the sound and start the close, while back
 * actions go to the VORN_BackHandler on the tagged canvas. Login and sign-up differ: their job is
 * attached to the popup's OnClose event and runs from there.
 */
#include "foundation/ui/VORN_GUIEvents.h"

#include "foundation/audio/VORN_SoundBase.h"
#include "foundation/ui/VORN_BackHandler.h"
#include "foundation/ui/VORN_Popup.h"
#include "foundation/ui/VORN_PopupCloser.h"
#include "foundation/ui/VORN_PopupOpener.h"
#include "platform/runtime/GameObject.h"
#include "platform/runtime/Player.h"

namespace {

// Looked up at each call, so no pointer to the canvas is kept; null without a current Player, a
// tagged object or a handler on it, and the callers then do nothing.
VORN_BackHandler* MainCanvasBackHandler() {
    platform::Player* p = platform::Player::Current();
    platform::GameObject* canvas = p ? p->FindWithTag(VORN_PopupOpener::POPUP_CONTAINER_TAG) : nullptr;
    return canvas ? canvas->GetComponent<VORN_BackHandler>() : nullptr;
}

}  // namespace

platform::GameObject* VORN_GUIEvents::openPopup(VORN_PopupOpener* opener) {
    VORN_SoundBase::PlayEffect(&VORN_SoundBase::OpenPop);
    return opener ? opener->OpenPopup() : nullptr;
}

bool VORN_GUIEvents::ClosePopup2() {
    VORN_SoundBase::PlayEffect(&VORN_SoundBase::ClosePop);
    return DoClosePopup(false, false) != nullptr;
}

VORN_Popup* VORN_GUIEvents::DoClosePopup(bool execCloserJob, bool closeNow) {
    VORN_Popup* popup = GetComponentInParent<VORN_Popup>();
    if (!popup) return nullptr;
    // Set before the popup starts to close, so the closer already holds this call's choice during
    // the close, whichever way it runs.
    if (auto* closer = GetComponent<VORN_PopupCloser>()) closer->execCloserJob = execCloserJob;
    if (closeNow)
        popup->CloseNow();
    else
        popup->Close(false);
    return popup;
}

void VORN_GUIEvents::OpenPopup() {
    openPopup(GetComponentInParent<VORN_PopupOpener>());
}

void VORN_GUIEvents::ClosePopup() {
    VORN_SoundBase::PlayEffect(&VORN_SoundBase::ClosePop);
    DoClosePopup(false, false);
}

void VORN_GUIEvents::ClosePopupAndQuit() {
    VORN_SoundBase::PlayEffect(&VORN_SoundBase::ClosePop);
    DoClosePopup(true, false);
}

void VORN_GUIEvents::ClosePopupNow() {
    VORN_SoundBase::PlayEffect(&VORN_SoundBase::ClosePop);
    // Closes at once without going through DoClosePopup, so a closer on this object keeps the
    // execCloserJob value it had.
    if (auto* popup = GetComponentInParent<VORN_Popup>()) popup->CloseNow();
}

void VORN_GUIEvents::Back() {
    if (auto* handler = MainCanvasBackHandler()) handler->DoBack();
}

void VORN_GUIEvents::OnBackToMap() {
    ClosePopup();
    Back();
}

void VORN_GUIEvents::OnForceBackToMap() {
    ClosePopup();
    if (auto* handler = MainCanvasBackHandler()) {
        // DoBack passes askToConfirm on to ExecuteBack, so it must be cleared first. In Quit mode
        // the app then goes to the background without a popup.
        handler->askToConfirm = false;
        handler->DoBack();
    }
}

void VORN_GUIEvents::OnPlayAgain() {
    ClosePopup();
}

void VORN_GUIEvents::OnPlayNextLevel() {
    ClosePopup();
}

// Looks for the popup on this same object only, unlike DoClosePopup, which also searches the
// ancestors. The listener is added before Close so that it is in place when OnClose is raised.
void VORN_GUIEvents::CloseWithListener(void (VORN_GUIEvents::*job)()) {
    VORN_SoundBase::PlayEffect(&VORN_SoundBase::ClosePop);
    auto* popup = GetComponent<VORN_Popup>();
    if (!popup) return;
    popup->ignoreOnClose = false;
    // Held weakly because the event may fire after this component is gone; the job is then
    // skipped.
    popup->OnClose.AddListener([self = platform::Weak<VORN_GUIEvents>(this), job] {
        if (VORN_GUIEvents* events = self.get()) (events->*job)();
    });
    popup->Close(false);
}

void VORN_GUIEvents::onLogin() {
    CloseWithListener(&VORN_GUIEvents::DoLogin);
}

void VORN_GUIEvents::OnSignUp() {
    CloseWithListener(&VORN_GUIEvents::DoSignUp);
}

void VORN_GUIEvents::OnPauseGame() {
    VORN_SoundBase::PlayEffect(&VORN_SoundBase::Click);
    auto* opener = GetComponent<VORN_PopupOpener>();
    // The opener is added on first use and found by GetComponent on later presses, so at most one
    // is created here.
    if (!opener) opener = gameObject()->AddComponent<VORN_PopupOpener>();
    if (!pauseGamePopupPrefab) return;
    opener->popupPrefab = pauseGamePopupPrefab;
    openPopup(opener);
}

void VORN_GUIEvents::OnInfo() {
    VORN_SoundBase::PlayEffect(&VORN_SoundBase::Button);
}

void VORN_GUIEvents::OnHelp() {
    VORN_SoundBase::PlayEffect(&VORN_SoundBase::Button);
}

void VORN_GUIEvents::OnContact() {
    VORN_SoundBase::PlayEffect(&VORN_SoundBase::Button);
}

void VORN_GUIEvents::OnRate() {
    VORN_SoundBase::PlayEffect(&VORN_SoundBase::Button);
}

void VORN_GUIEvents::OnLookWatchList() {
    VORN_SoundBase::PlayEffect(&VORN_SoundBase::Click);
}
