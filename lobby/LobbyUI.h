#pragma once
// The lobby screen: its buttons ask the shell for a table list, play-now or another screen, and
// the shell switches its game-kind dependent buttons and blinks its star.

#include <string>
#include <vector>

#include "platform/runtime/Component.h"
#include "platform/runtime/Routine.h"
#include "platform/runtime/Widgets.h"

class LobbyUI : public platform::Cloneable<LobbyUI> {
public:
    static constexpr float kStarDelay = 0.1f;

    std::vector<platform::GameObject*> MissionRelatedUIs;  // shown while the user's missions are loaded
    platform::Button* PatternBetButton = nullptr;          // its parent is shown per game kind
    platform::Button* RoundsButton = nullptr;
    platform::GameObject* LobbyStar = nullptr;

    // Active and the last child of its parent (no screen above it); false on any failure.
    bool AllowShowDailyBonusPopup() const;
    // Shows or hides the parent of the side-bet / rounds table-list button (nothing without one).
    void EnablePatternBetButton(bool isEnabled);
    void EnableRoundsButton(bool isEnabled);
    // The star goes at once and comes back kStarDelay later.
    void RefreshLobbyStar();

    // Buttons: the "Button" sound, then the shell.
    void ShowGeneralTableList();
    void ShowOneOnOneTableList();
    void ShowPatternBetTableList();
    void ShowRoundsTableList();
    void PlayNow();
    void ShowShop();
    void ShowGameList();
    void ShowSetup();
    void ShowHelp();
    void ShowMissionBonus();
    // After one zero-length wait, the support mail to the operator.
    void ContactCustomerService();
    void PlaySound();

    void RemapReferences(const platform::CloneMap& map) override;
    std::string TypeName() const override { return "LobbyUI"; }

private:
    static platform::Routine SendContactLater();
};
