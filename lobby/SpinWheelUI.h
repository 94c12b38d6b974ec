#pragma once
// The fortune-wheel screen: one spin pays the daily login bonus or a mission. The shell shows it for
// a reward type and it prepares the wheel for that type; closing returns to the lobby.
//
// This first form keeps the type and writes the title; the wheel, the spin and the payout come
// with the rewards.

#include <string>

#include "lobby/SpinRewardType.h"
#include "platform/runtime/Component.h"
#include "platform/runtime/Widgets.h"

class SpinWheelUI : public platform::Cloneable<SpinWheelUI> {
public:
    platform::Button* SpinButton = nullptr;
    platform::Button* CloseButton = nullptr;
    ::SpinRewardType SpinRewardType = ::SpinRewardType::LOGIN_1;
    platform::Text* SpinTypeText = nullptr;  // the title
    int LoginDays = 1;

    // For a type other than NONE: keeps it and prepares the wheel; NONE changes nothing.
    void PrepareWheel(::SpinRewardType type);
    // Prepares the wheel for the current type: the spin button waits for the wheel, the title names
    // the login day or the mission.
    void PrepareWheel();
    // The "ClosePop" sound, this screen hidden, the lobby shown.
    void BackToLobby();

    void RemapReferences(const platform::CloneMap& map) override;
    std::string TypeName() const override { return "SpinWheelUI"; }
};
