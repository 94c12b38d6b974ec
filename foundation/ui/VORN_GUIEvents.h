#pragma once
// The operations that the buttons of popups and screens are bound to: open a popup, close the popup
// the button belongs to, close it and let the screen's back handler finish the back action, run the
// back action, open the pause popup. Each plays its sound first.

#include <string>

#include "platform/runtime/Component.h"

class VORN_Popup;
class VORN_PopupOpener;

class VORN_GUIEvents : public platform::Cloneable<VORN_GUIEvents> {
public:
    const platform::GameObject* pauseGamePopupPrefab = nullptr;
    // Set on the back handler's object, the handler's confirmation shows nothing.
    const platform::GameObject* confirmGiveUpPopupPrefab = nullptr;

    // "OpenPop", then the opener's popup; null without an opener.
    static platform::GameObject* openPopup(VORN_PopupOpener* opener);
    // "ClosePop", then the animated close of this component's popup; false when there is none.
    bool ClosePopup2();

    // Button handlers.
    void OpenPopup();
    void ClosePopup();
    void ClosePopupAndQuit();
    void ClosePopupNow();
    void Back();
    void OnBackToMap();
    void OnForceBackToMap();
    void OnPlayAgain();
    void OnPlayNextLevel();
    void onLogin();
    void OnSignUp();
    void OnPauseGame();
    void OnInfo();
    void OnHelp();
    void OnContact();
    void OnRate();
    void OnLookWatchList();
    void HomeToMap() {}

    std::string TypeName() const override { return "VORN_GUIEvents"; }

private:
    // The popup on this object or its nearest ancestor, closed; a closer on this same object gets
    // execCloserJob first.
    VORN_Popup* DoClosePopup(bool execCloserJob, bool closeNow);
    void CloseWithListener(void (VORN_GUIEvents::*job)());
    void DoLogin() {}
    void DoSignUp() {}
};
