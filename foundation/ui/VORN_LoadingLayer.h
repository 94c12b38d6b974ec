#pragma once
// The small spinner layer of short waits: one or two images turning at one revolution per second
// (clockwise, as seen by the viewer), driven by a per-frame timer component while it shows.

#include <string>

#include "foundation/ui/VORN_TestTimer.h"
#include "platform/runtime/Component.h"
#include "platform/runtime/Widgets.h"

class VORN_LoadingLayer : public platform::Cloneable<VORN_LoadingLayer>, public ITestTimerController {
public:
    VORN_TestTimer* Timer = nullptr;
    platform::Image* RefreshImage = nullptr;
    platform::Image* CenterRefreshImage = nullptr;
    platform::Image* BackgroundImage = nullptr;
    bool isRefreshing = false;
    bool isHideCenterImage = false;

    // The centre image shows exactly when hideCenterImage is false; the timer runs and the layer's
    // object is active exactly when isShow.
    void ShowLoading(bool isShow, bool hideCenterImage);
    void EnableTimer(bool isEnabled);
    // While refreshing: turns the outer image, and the centre one unless it is hidden, by -360
    // degrees per second of frame time in the screen plane.
    void UpdateTimer() override;

    void RemapReferences(const platform::CloneMap& map) override;
    std::string TypeName() const override { return "VORN_LoadingLayer"; }
};
