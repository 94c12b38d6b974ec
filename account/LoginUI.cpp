/*
 * Picks the consent panel for the user's language zone and lets a sign-in through only when that
 * zone's toggle is on. Awake shows one panel, and ZoneToggle later chooses the toggle by the same
 * three-way rule. The four direct sign-ins share the local Login helper, while the e-mail one
 * opens a form instead. Nothing about consent is stored here: the toggle is read afresh at each
 * attempt.
 */
#include "account/LoginUI.h"

#include "foundation/audio/VORN_SoundBase.h"
#include "foundation/core/AUTH_ACCOUNT_TYPE.h"
#include "foundation/core/GameUtils.h"
#include "foundation/core/ScriptLocalization.h"
#include "foundation/shell/GameManager.h"
#include "foundation/ui/VORN_PopupManager.h"
#include "platform/runtime/GameObject.h"
#include "platform/runtime/Player.h"

namespace {

// The shell's language setting comes first; the language reported by GameUtils is used only while
// no GameManager exists.
LANGUAGE_TYPE Zone() {
    if (GameManager* gm = GameManager::Instance()) return GameUtils::ZoneOf(gm->GetSystemLanguage());
    return GameUtils::GetSystemLanguageType();
}

// The sound comes before the consent check, so a refused press is heard as well.
void Login(LoginUI& screen, AUTH_ACCOUNT_TYPE type) {
    screen.PlaySound();
    if (!screen.IsUserPolicyAccepted()) return;
    if (GameManager* gm = GameManager::Instance()) gm->LoginLobby(type);
}

}  // namespace

void LoginUI::Awake() {
    if (VersionText)
        VersionText->text = ScriptLocalization::TITLE_GAME_VERSION() + " " + player().System().AppVersion();
    const LANGUAGE_TYPE zone = Zone();
    // All panels are switched off first, so whatever the scene had active, at most one remains
    // visible.
    for (platform::GameObject* panel : {AcceptPolicyPanelTW, AcceptPolicyPanelCN, AcceptPolicyPanelEN})
        if (panel) panel->SetActive(false);
    // Zones other than ZH_TW and ZH_CN fall to the EN panel. ZoneToggle has to keep the same
    // mapping, or the toggle checked would not be the one shown.
    platform::GameObject* shown = zone == LANGUAGE_TYPE::ZH_TW   ? AcceptPolicyPanelTW
                                  : zone == LANGUAGE_TYPE::ZH_CN ? AcceptPolicyPanelCN
                                                                 : AcceptPolicyPanelEN;
    if (shown) shown->SetActive(true);
    if (RateImage) RateImage->gameObject()->SetActive(zone == LANGUAGE_TYPE::ZH_TW);
}

platform::Toggle* LoginUI::ZoneToggle() const {
    switch (Zone()) {
        case LANGUAGE_TYPE::ZH_TW:
            return AcceptPolicyToggleTW;
        case LANGUAGE_TYPE::ZH_CN:
            return AcceptPolicyToggleCN;
        default:
            return AcceptPolicyToggleEN;
    }
}

bool LoginUI::IsUserPolicyAccepted() {
    // A missing toggle counts as not accepted, so a scene without one blocks sign-in with the
    // notice.
    if (const platform::Toggle* toggle = ZoneToggle(); toggle && toggle->isOn()) return true;
    GameManager::ShowErrorMessage(ScriptLocalization::ERROR_ACCEPT_USER_AGREEMENT());
    return false;
}

void LoginUI::PlaySound() {
    VORN_SoundBase::PlayEffect(&VORN_SoundBase::Button);
}

void LoginUI::LoginLobbyWithGuest() {
    Login(*this, AUTH_ACCOUNT_TYPE::GUEST);
}
void LoginUI::LoginLobbyWithApple() {
    Login(*this, AUTH_ACCOUNT_TYPE::APPLE);
}
void LoginUI::LoginLobbyWithFacebook() {
    Login(*this, AUTH_ACCOUNT_TYPE::FACEBOOK);
}
void LoginUI::LoginLobbyWithGoogle() {
    Login(*this, AUTH_ACCOUNT_TYPE::GOOGLE);
}

// Does not go through Login, because no lobby sign-in can start until the form has collected an
// address and password.
void LoginUI::LoginLobbyWithEmail() {
    PlaySound();
    if (!IsUserPolicyAccepted()) return;
    if (GameManager* gm = GameManager::Instance()) gm->ShowLoginEmail(true);
}

void LoginUI::BrowseUserPolicyPage() {
    PlaySound();
    if (VORN_PopupManager* pm = VORN_PopupManager::Instance())
        pm->LaunchBrowser(ScriptLocalization::URL_TERMS());
}

void LoginUI::ShowHelp() {
    PlaySound();
    if (GameManager* gm = GameManager::Instance()) gm->ShowHelp(true);
}

// Panels and toggles of all three zones are remapped, not just those of the zone in use.
void LoginUI::RemapReferences(const platform::CloneMap& map) {
    map.RemapInPlace(VersionText);
    map.RemapInPlace(RateImage);
    map.RemapInPlace(AcceptPolicyPanelTW);
    map.RemapInPlace(AcceptPolicyPanelCN);
    map.RemapInPlace(AcceptPolicyPanelEN);
    map.RemapInPlace(AcceptPolicyToggleTW);
    map.RemapInPlace(AcceptPolicyToggleCN);
    map.RemapInPlace(AcceptPolicyToggleEN);
}
