/*
 * Decides what the back key does on a screen and carries it out. A key press goes through
 * OnBackKey, which can drop it, then DoBack for the sound, then ExecuteBack, which chooses by
 * backMode and by whether confirmation is wanted. Start has to run first: it records the popup
 * count that OnBackKey compares against and creates the opener that Confirm needs.
 */
#include "foundation/ui/VORN_BackHandler.h"

#include <exception>

#include "foundation/audio/VORN_SoundBase.h"
#include "foundation/ui/VORN_GUIEvents.h"
#include "foundation/ui/VORN_Popup.h"
#include "foundation/ui/VORN_PopupOpener.h"
#include "platform/runtime/GameObject.h"
#include "platform/runtime/JavaBridge.h"
#include "platform/runtime/Player.h"

// Copies the settings only; opener and m_popupCounter keep their defaults, since Start sets them
// for each instance.
VORN_BackHandler::VORN_BackHandler(const VORN_BackHandler& o)
    : platform::Cloneable<VORN_BackHandler>(o),
      backMode(o.backMode),
      askToConfirm(o.askToConfirm),
      confirmPopupPrefab(o.confirmPopupPrefab),
      ignoreBack(o.ignoreBack) {}

void VORN_BackHandler::Start() {
    m_popupCounter = VORN_Popup::PopupCounter();
    if (askToConfirm && confirmPopupPrefab) opener = gameObject()->AddComponent<VORN_PopupOpener>();
}

void VORN_BackHandler::OnBackKey() {
    if (ignoreBack) return;
    // Popups opened since Start block the back action: with one open at the start, a count of two
    // returns here, while a count of one goes on.
    if (VORN_Popup::hasPopup() && VORN_Popup::PopupCounter() > m_popupCounter) return;
    DoBack();
}

void VORN_BackHandler::DoBack() {
    VORN_SoundBase::PlayEffect(&VORN_SoundBase::Back);
    ExecuteBack(askToConfirm);
}

void VORN_BackHandler::ExecuteBack(bool doConfirm) {
    switch (backMode) {
        case BackMode::BackToScene:
        case BackMode::UnloadScene:
            if (doConfirm) Confirm();
            break;
        case BackMode::Quit:
            if (doConfirm)
                Confirm();
            else
                QuitApplication();
            break;
        default:
            break;
    }
}

void VORN_BackHandler::Confirm() {
    if (auto* events = GetComponent<VORN_GUIEvents>(); events && events->confirmGiveUpPopupPrefab) return;
    if (!opener || !confirmPopupPrefab) return;
    opener->popupPrefab = confirmPopupPrefab;
    VORN_GUIEvents::openPopup(opener);
}

void VORN_BackHandler::QuitApplication() {
    try {
        platform::JavaBridge& java = platform::Player::Require().Java();
        platform::JavaObjectPtr activity =
            java.GetStatic(PLAYER_JAVA_CLASS, CURRENT_ACTIVITY_FIELD).AsObject();
        // The argument true lets Android move the task back even when this activity is not the
        // root of its task.
        java.Call(activity, "moveTaskToBack", {true});
    } catch (const std::exception&) {
        // Off a phone there is no activity; the app stays where it was.
    }
}
