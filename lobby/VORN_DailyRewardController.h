#pragma once
// The daily-reward controller, a scene singleton. Only what the shell and the user record ask of it
// is here: the controller itself (the daily login reward, its timer and its popup) comes later with
// the lobby's rewards; until then it never shows its popup and preparing a reward does nothing.

#include <string>

class VORN_User;

#include "platform/runtime/Component.h"

class VORN_DailyRewardController : public platform::Cloneable<VORN_DailyRewardController> {
public:
    // The recorded instance, else the first found in the current Player's scene; null without one.
    static VORN_DailyRewardController* Instance();

    // The daily-reward popup exists and is visible; for now never.
    bool IsVisible() const;
    // Prepares the daily login reward of the signed-in user, once per sign-in after the missions are
    // loaded; for now nothing.
    void PrepareDailyReward(VORN_User* user);

    void Awake() override;
    void OnDestroy() override;
    std::string TypeName() const override { return "VORN_DailyRewardController"; }
};
