#pragma once
// The settings screen with its two pages: the player page (the account) and the game page (music,
// sound and vibration switches, the version). It starts on the player page.
//
// This first form switches the pages, asks before deleting the account and leaves for the lobby;
// the other rows come with the user record.

#include <string>

#include "platform/runtime/Component.h"
#include "platform/runtime/Widgets.h"

class SetupUI : public platform::Cloneable<SetupUI> {
public:
    std::string m_OriginalJson;  // the user record's JSON when the screen was enabled
    platform::GameObject* PlayerSetupListView = nullptr;
    platform::GameObject* GameSetupListView = nullptr;
    platform::Button* PlayerButton = nullptr;
    platform::Button* GameButton = nullptr;
    platform::GameObject* ChangeAvatarUI = nullptr;

    void OnSetupPlayer();  // the player page
    void OnSetupGame();
    // The delete-account confirmation; the account is deleted only when it answers OK.
    void DeleteAccount();
    // The "ClosePop" sound, this screen hidden, the lobby shown.
    void BackToLobby();
    // The page buttons: each is interactable only while the other page is shown.
    void ChangePlayerGameSetup(bool isPlayer);

    void Awake() override;
    void RemapReferences(const platform::CloneMap& map) override;
    std::string TypeName() const override { return "SetupUI"; }
};
