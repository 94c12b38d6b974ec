// The settings screen: the player and game pages behind their buttons (the player page's login
// row with the sign-out and the account deletion), and the way back.

#include "foundation/audio/VORN_SoundBase.h"
#include "foundation/core/ScriptLocalization.h"
#include "foundation/shell/GameManager.h"
#include "lobby/SetupUI.h"
#include "platform/runtime/Widgets.h"
#include "scene/SceneKit.h"
#include "scene/ScreenBuilders.h"

// Needs parts.screens and an already built parts.shell, which it dereferences without a check. The
// component's buttons and pages are filled in here, and the shell keeps the screen object rather
// than the component.
void BuildSetupScreen(MainSceneParts& parts) {
    platform::GameObject* screen = SceneKit::Screen(parts.screens, "SetupUI", false);
    SetupUI* setup = screen->AddComponent<SetupUI>();
    parts.shell->SetupUI = screen;

    // The page buttons are tabs, as the shop's are.
    setup->PlayerButton = SceneKit::Button(screen, "Player", ScriptLocalization::UI_PLAYER());
    // The handler receives the component as its argument instead of capturing it, and plays the
    // toggle sound before switching the page.
    SceneKit::Bind<SetupUI>(setup->PlayerButton, setup, [](SetupUI& s) {
        VORN_SoundBase::PlayEffect(&VORN_SoundBase::Toggle);
        s.OnSetupPlayer();
    });
    setup->GameButton = SceneKit::Button(screen, "Game", ScriptLocalization::UI_GAME());
    SceneKit::Bind<SetupUI>(setup->GameButton, setup, [](SetupUI& s) {
        VORN_SoundBase::PlayEffect(&VORN_SoundBase::Toggle);
        s.OnSetupGame();
    });
    // Remembers the content of the first page in the list below. The player page must stay first,
    // or the login row would land among the game settings.
    platform::GameObject* playerRows = nullptr;
    for (auto [page, name] : {std::pair{&setup->PlayerSetupListView, "PlayerSetupListView"},
                              std::pair{&setup->GameSetupListView, "GameSetupListView"}}) {
        *page = screen->CreateChild(name);
        // Rows belong under this child, because the scroll view moves its content and not the page
        // itself.
        platform::GameObject* content = (*page)->CreateChild("Content");
        (*page)->AddComponent<platform::ScrollRect>()->content = content;
        if (!playerRows) playerRows = content;
    }

    platform::GameObject* loginRow = playerRows->CreateChild("LoginType");
    SceneKit::Label(loginRow, "ConfigNameText", ScriptLocalization::TITLE_LOGIN_METHOD());
    // Starts empty, and no pointer to it is handed to the component, so its name and place under
    // the row matter to code that fills it.
    SceneKit::Label(loginRow, "ConfigValueText", "");
    SceneKit::Bind<SetupUI>(
        SceneKit::Button(loginRow, "ActionButton", ScriptLocalization::TITLE_DELETE_ACCOUNT()), setup,
        [](SetupUI& s) {
            VORN_SoundBase::PlayEffect(&VORN_SoundBase::Button);
            s.DeleteAccount();
        });
    // Signing out leaves for the landing screen.
    SceneKit::Bind(SceneKit::Button(loginRow, "SignOut", ScriptLocalization::UI_SIGN_OUT()),
                   &VORN_SoundBase::Button, [] {
                       // The shell is looked up at click time, so nothing happens if there is none
                       // by then. The settings are dealt with before the logout.
                       if (GameManager* gm = GameManager::Instance()) {
                           gm->ShowSetup(false, false);
                           gm->LogoutLobby();
                       }
                   });
    SceneKit::Bind(SceneKit::Button(screen, "Back", ScriptLocalization::UI_BACK()), setup,
                   &SetupUI::BackToLobby);
}
