#pragma once
// The landing login screen the app starts with: the version, the terms-of-use consent of the
// device's language zone (the rating image only in the TW zone) and one operation per sign-in kind.
// Every sign-in asks for the zone's consent first; the terms page and help do not.

#include <string>

#include "platform/runtime/Component.h"
#include "platform/runtime/Widgets.h"

class LoginUI : public platform::Cloneable<LoginUI> {
public:
    platform::Text* VersionText = nullptr;
    platform::Image* RateImage = nullptr;
    platform::GameObject* AcceptPolicyPanelTW = nullptr;
    platform::GameObject* AcceptPolicyPanelCN = nullptr;
    platform::GameObject* AcceptPolicyPanelEN = nullptr;
    platform::Toggle* AcceptPolicyToggleTW = nullptr;
    platform::Toggle* AcceptPolicyToggleCN = nullptr;
    platform::Toggle* AcceptPolicyToggleEN = nullptr;

    // The button sound, the consent check, then the shell's sign-in of that kind.
    void LoginLobbyWithGuest();
    void LoginLobbyWithApple();
    void LoginLobbyWithFacebook();
    void LoginLobbyWithGoogle();
    // The button sound, the consent check, then the e-mail login form.
    void LoginLobbyWithEmail();
    // The terms page (URL_TERMS) in the browser; no consent needed.
    void BrowseUserPolicyPage();
    // The help page; no consent needed.
    void ShowHelp();
    // True when the zone's consent toggle is on; otherwise ERROR_ACCEPT_USER_AGREEMENT is shown.
    bool IsUserPolicyAccepted();
    void PlaySound();

    // The consent toggle of the device's language zone (null when the scene has none).
    platform::Toggle* ZoneToggle() const;

    void Awake() override;
    void RemapReferences(const platform::CloneMap& map) override;
    std::string TypeName() const override { return "LoginUI"; }
};
