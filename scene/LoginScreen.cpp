// The landing login screen, the screen the app starts with: the app's name and version, the
// terms-of-use consent of the device's language zone, one button per sign-in kind, the terms page
// and help.

#include "foundation/audio/VORN_SoundBase.h"
#include "foundation/core/AUTH_ACCOUNT_TYPE.h"
#include "foundation/core/GameUtils.h"
#include "foundation/core/ScriptLocalization.h"
#include "foundation/shell/GameManager.h"
#include "foundation/ui/VORN_PopupManager.h"
#include "platform/l10n/Localization.h"
#include "platform/runtime/Player.h"
#include "scene/SceneKit.h"
#include "scene/ScreenBuilders.h"

namespace {

void BindLogin(platform::Button* button, AUTH_ACCOUNT_TYPE type) {
    SceneKit::Bind(button, &VORN_SoundBase::Button, [type] {
        if (GameManager* gm = GameManager::Instance()) gm->LoginLobby(type);
    });
}

}  // namespace

void BuildLoginScreen(MainSceneParts& parts) {
    platform::GameObject* screen = SceneKit::Screen(parts.screens, "LoginUI", true);
    parts.shell->LoginUI = screen;

    SceneKit::Label(screen, "AppName", ScriptLocalization::App_Name());
    SceneKit::Label(screen, "VersionText",
                    ScriptLocalization::TITLE_GAME_VERSION() + " " + parts.player.System().AppVersion());

    // The consent of the device's language zone. Each zone's panel words the consent in that zone's
    // own language, whatever language the texts are shown in.
    const LANGUAGE_TYPE zone = GameUtils::GetSystemLanguageType();
    struct Panel {
        LANGUAGE_TYPE zone;
        const char* panel;
        const char* toggle;
        const char* language;
    };
    const Panel panels[] = {
        {LANGUAGE_TYPE::ZH_TW, "AcceptPolicyPanelTW", "AcceptPolicyToggleTW", "zh-TW"},
        {LANGUAGE_TYPE::ZH_CN, "AcceptPolicyPanelCN", "AcceptPolicyToggleCN", "zh-CN"},
        {LANGUAGE_TYPE::EN, "AcceptPolicyPanelEN", "AcceptPolicyToggleEN", "en"},
    };
    const platform::Localization& l10n = ScriptLocalization::Package();
    const std::string consent = ScriptLocalization::UI_ACCEPT_TERMS();
    for (const Panel& p : panels) {
        platform::GameObject* panel = screen->CreateChild(p.panel);
        SceneKit::Toggle(panel, p.toggle,
                         l10n.FindTranslation("UI_ACCEPT_TERMS", p.language).value_or(consent), false);
        panel->SetActive(p.zone == zone);
    }
    SceneKit::Picture(screen, "RateImage", "rate_tw")->gameObject()->SetActive(zone == LANGUAGE_TYPE::ZH_TW);

    BindLogin(SceneKit::Button(screen, "Guest", ScriptLocalization::ACCOUNT_TYPE_GUEST()),
              AUTH_ACCOUNT_TYPE::GUEST);
    SceneKit::Bind(SceneKit::Button(screen, "Email", ScriptLocalization::ACCOUNT_TYPE_EMAIL()),
                   &VORN_SoundBase::Button, [] {
                       if (GameManager* gm = GameManager::Instance()) gm->ShowLoginEmail(true);
                   });
    BindLogin(SceneKit::Button(screen, "Apple", ScriptLocalization::ACCOUNT_TYPE_APPLE()),
              AUTH_ACCOUNT_TYPE::APPLE);
    BindLogin(SceneKit::Button(screen, "Facebook", ScriptLocalization::ACCOUNT_TYPE_FACEBOOK()),
              AUTH_ACCOUNT_TYPE::FACEBOOK);
    BindLogin(SceneKit::Button(screen, "Google", ScriptLocalization::ACCOUNT_TYPE_GOOGLE()),
              AUTH_ACCOUNT_TYPE::GOOGLE);
    SceneKit::Bind(SceneKit::Button(screen, "Terms", ScriptLocalization::UI_TERMS_OF_USE()),
                   &VORN_SoundBase::Button, [] {
                       if (VORN_PopupManager* pm = VORN_PopupManager::Instance())
                           pm->LaunchBrowser(ScriptLocalization::URL_TERMS());
                   });
    SceneKit::Bind(SceneKit::Button(screen, "Help", ScriptLocalization::UI_HELP()), &VORN_SoundBase::Button,
                   [] {
                       if (GameManager* gm = GameManager::Instance()) gm->ShowHelp(true);
                   });
}
