#pragma once
// What the back key does when nothing on the back-key stack takes it: ask for confirmation through
// a popup, or act at once. The app never ends itself on the back key; the Quit mode only sends it
// to the background.

#include <cstdint>
#include <string>

#include "platform/runtime/Component.h"

class VORN_PopupOpener;

enum class BackMode : int32_t { BackToScene = 0, UnloadScene = 1, Quit = 2 };

class VORN_BackHandler : public platform::Cloneable<VORN_BackHandler> {
public:
    // The engine player's Java class and its static field holding the current Android activity.
    static constexpr const char* PLAYER_JAVA_CLASS = "com.vornlabs.player.VornPlayerActivity";
    static constexpr const char* CURRENT_ACTIVITY_FIELD = "currentActivity";

    BackMode backMode = BackMode::BackToScene;
    bool askToConfirm = true;
    const platform::GameObject* confirmPopupPrefab = nullptr;
    bool ignoreBack = false;
    VORN_PopupOpener* opener = nullptr;  // made at start when a confirmation is asked for
    int32_t m_popupCounter = 0;          // open popups when the handler started

    VORN_BackHandler() = default;
    VORN_BackHandler(const VORN_BackHandler& o);

    // The back key reached the screen.
    void OnBackKey();
    // The "Back" sound, then ExecuteBack(askToConfirm).
    void DoBack();
    // With doConfirm: the confirmation popup (in every mode). Without: the Quit mode sends the app to
    // the background; the other modes do nothing.
    void ExecuteBack(bool doConfirm);
    // Moves the app's task to the background through the Java bridge; a failing call is dropped.
    static void QuitApplication();

    void Start() override;
    std::string TypeName() const override { return "VORN_BackHandler"; }

private:
    void Confirm();
};
