#pragma once
// The ad controller, a scene singleton. Only what the shell calls is here, and it does nothing yet:
// the controller itself (the game configuration's "ads" switch, the ad SDK, the interstitials) is
// built later with the lobby's rewards and ads.

#include <string>

#include "platform/runtime/Component.h"

class VORN_AdController : public platform::Cloneable<VORN_AdController> {
public:
    // The recorded instance, else the first found in the current Player's scene; null without one.
    static VORN_AdController* Instance();

    // Loads an interstitial once the ad SDK has been initialised; for now nothing.
    void RequestInterstitial();

    void Awake() override;
    void OnDestroy() override;
    std::string TypeName() const override { return "VORN_AdController"; }
};
