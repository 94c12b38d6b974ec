#pragma once
// The daily-reward controller, a scene singleton. Only what the shell asks of it is here: the
// controller itself (the daily login reward, its timer and its popup) is built later with the
// lobby's rewards, and until then it never shows its popup.

#include <string>

#include "platform/runtime/Component.h"

class VORN_DailyRewardController : public platform::Cloneable<VORN_DailyRewardController> {
public:
    // The recorded instance, else the first found in the current Player's scene; null without one.
    static VORN_DailyRewardController* Instance();

    // The daily-reward popup exists and is visible; for now never.
    bool IsVisible() const;

    void Awake() override;
    void OnDestroy() override;
    std::string TypeName() const override { return "VORN_DailyRewardController"; }
};
