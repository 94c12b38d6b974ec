#include "lobby/MissionBonusUI.h"

#include "foundation/audio/VORN_SoundBase.h"
#include "foundation/shell/GameManager.h"
#include "platform/runtime/GameObject.h"

void MissionBonusUI::RefreshData() {
    // The rows are built from the user record's missions once it exists.
}

void MissionBonusUI::BackToLobby() {
    VORN_SoundBase::PlayEffect(&VORN_SoundBase::ClosePop);
    GameManager* gm = GameManager::Instance();
    if (!gm) return;
    gm->ShowUI(gameObject(), false);
    gm->ShowLobby(true, false, true, true);
}

void MissionBonusUI::RemapReferences(const platform::CloneMap& map) {
    map.RemapInPlace(MissionListView);
}
