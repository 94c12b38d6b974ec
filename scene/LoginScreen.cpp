// The landing login screen, the screen the app starts with: the app's name and version, the
// terms-of-use consent of the device's language zone, one button per sign-in kind, the terms page
// and help.

#include "account/LoginUI.h"
#include "foundation/core/ScriptLocalization.h"
#include "foundation/shell/GameManager.h"
#include "platform/l10n/Localization.h"
#include "platform/runtime/Player.h"
#include "scene/SceneKit.h"
#include "scene/ScreenBuilders.h"

void BuildLoginScreen(MainSceneParts& parts) {
    platform::GameObject* screen = SceneKit::Screen(parts.screens, "LoginUI", true);
    LoginUI* login = screen->AddComponent<LoginUI>();
    parts.shell->LoginUI = screen;

    SceneKit::Label(screen, "AppName", ScriptLocalization::App_Name());
    login->VersionText = SceneKit::Label(screen, "VersionText", "");

    // The consent of each language zone; the screen shows the device's. Each zone's panel words the
    // consent in that zone's own language, whatever language the texts are shown in.
    struct Panel {
        platform::GameObject** panel;
        platform::Toggle** toggle;
        const char* panelName;
        const char* toggleName;
        const char* language;
    };
    const Panel panels[] = {
        {&login->AcceptPolicyPanelTW, &login->AcceptPolicyToggleTW, "AcceptPolicyPanelTW",
         "AcceptPolicyToggleTW", "zh-TW"},
        {&login->AcceptPolicyPanelCN, &login->AcceptPolicyToggleCN, "AcceptPolicyPanelCN",
         "AcceptPolicyToggleCN", "zh-CN"},
        {&login->AcceptPolicyPanelEN, &login->AcceptPolicyToggleEN, "AcceptPolicyPanelEN",
         "AcceptPolicyToggleEN", "en"},
    };
    const platform::Localization& l10n = ScriptLocalization::Package();
    const std::string consent = ScriptLocalization::UI_ACCEPT_TERMS();
    for (const Panel& p : panels) {
        *p.panel = screen->CreateChild(p.panelName);
        *p.toggle =
            SceneKit::Toggle(*p.panel, p.toggleName,
                             l10n.FindTranslation("UI_ACCEPT_TERMS", p.language).value_or(consent), false);
    }
    login->RateImage = SceneKit::Picture(screen, "RateImage", "rate_tw");

    struct Action {
        const char* name;
        std::string caption;
        void (LoginUI::*operation)();
    };
    const Action actions[] = {
        {"Guest", ScriptLocalization::ACCOUNT_TYPE_GUEST(), &LoginUI::LoginLobbyWithGuest},
        {"Email", ScriptLocalization::ACCOUNT_TYPE_EMAIL(), &LoginUI::LoginLobbyWithEmail},
        {"Apple", ScriptLocalization::ACCOUNT_TYPE_APPLE(), &LoginUI::LoginLobbyWithApple},
        {"Facebook", ScriptLocalization::ACCOUNT_TYPE_FACEBOOK(), &LoginUI::LoginLobbyWithFacebook},
        {"Google", ScriptLocalization::ACCOUNT_TYPE_GOOGLE(), &LoginUI::LoginLobbyWithGoogle},
        {"Terms", ScriptLocalization::UI_TERMS_OF_USE(), &LoginUI::BrowseUserPolicyPage},
        {"Help", ScriptLocalization::UI_HELP(), &LoginUI::ShowHelp},
    };
    for (const Action& a : actions)
        SceneKit::Bind(SceneKit::Button(screen, a.name, a.caption), login, a.operation);
}
