#pragma once
// The missions screen: set a nickname, upload a photo, play 100 rounds today, each paid by a
// fortune-wheel spin. Closing returns to the lobby.
//
// This first form leaves for the lobby; the rows come with the user record's missions.

#include <string>

#include "platform/runtime/Component.h"

class MissionBonusUI : public platform::Cloneable<MissionBonusUI> {
public:
    platform::GameObject* MissionListView = nullptr;

    // Rebuilds the rows from the current user record.
    void RefreshData();
    // The "ClosePop" sound, this screen hidden, the lobby shown.
    void BackToLobby();

    void RemapReferences(const platform::CloneMap& map) override;
    std::string TypeName() const override { return "MissionBonusUI"; }
};
