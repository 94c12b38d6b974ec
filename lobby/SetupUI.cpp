/*
 * Runs the settings screen by passing every page change through ChangePlayerGameSetup, so buttons
 * and pages stay in step. Account deletion and the way back to the lobby are handed to the
 * GameManager. Without one, neither does more than play its sound, if it has one.
 */
#include "lobby/SetupUI.h"

#include "foundation/audio/VORN_SoundBase.h"
#include "foundation/shell/GameManager.h"
#include "platform/runtime/GameObject.h"

void SetupUI::Awake() {
    ChangePlayerGameSetup(true);
}

void SetupUI::OnSetupPlayer() {
    ChangePlayerGameSetup(true);
}

void SetupUI::OnSetupGame() {
    ChangePlayerGameSetup(false);
}

void SetupUI::DeleteAccount() {
    GameManager* gm = GameManager::Instance();
    if (!gm) return;
    // The answer arrives through a callback, so the shell is looked up again there instead of
    // being captured; it may be gone by then.
    gm->GetDeleteAccountChoice([](DELETE_ACCOUNT_OPTION option) {
        if (option != DELETE_ACCOUNT_OPTION::DELETE_ACCOUNT_OK) return;
        if (GameManager* shell = GameManager::Instance()) shell->DeleteAccount();
    });
}

void SetupUI::ChangePlayerGameSetup(bool isPlayer) {
    if (PlayerButton) PlayerButton->interactable = !isPlayer;
    if (GameButton) GameButton->interactable = isPlayer;
    if (PlayerSetupListView) PlayerSetupListView->SetActive(isPlayer);
    if (GameSetupListView) GameSetupListView->SetActive(!isPlayer);
}

void SetupUI::BackToLobby() {
    VORN_SoundBase::PlayEffect(&VORN_SoundBase::ClosePop);
    GameManager* gm = GameManager::Instance();
    if (!gm) return;
    gm->ShowUI(gameObject(), false);
    gm->ShowLobby(true, false, true, true);
}

// After cloning, these pointers must lead to the clone's own objects.
void SetupUI::RemapReferences(const platform::CloneMap& map) {
    map.RemapInPlace(PlayerSetupListView);
    map.RemapInPlace(GameSetupListView);
    map.RemapInPlace(PlayerButton);
    map.RemapInPlace(GameButton);
    map.RemapInPlace(ChangeAvatarUI);
}
