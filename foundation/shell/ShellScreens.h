#pragma once
// What the shell (GameManager) calls on the screens and controllers of the lobby subsystem, which
// is built on top of this one. Each screen component implements its interface; the shell finds it
// on the screen object it holds (GetComponent), or in the scene for the controllers.

#include "lobby/SpinRewardType.h"

// The lobby screen.
class ILobbyUI {
public:
    virtual ~ILobbyUI() = default;
    // True when the lobby is active and drawn on top of its sibling screens; false on any failure.
    virtual bool AllowShowDailyBonusPopup() const = 0;
    // Shows or hides the parent of the side-bet / rounds table-list button (nothing without one).
    virtual void EnablePatternBetButton(bool isEnabled) = 0;
    virtual void EnableRoundsButton(bool isEnabled) = 0;
    // Hides the lobby's star and shows it again 0.1 s later.
    virtual void RefreshLobbyStar() = 0;
};

// The lobby's profile header.
class IUserProfileUI {
public:
    virtual ~IUserProfileUI() = default;
    // Redraws from the current user record (when shown; otherwise remembers that it changed).
    virtual void Refresh() = 0;
    // Clears the header: empty texts, chips "0", the default avatar, the user's objects hidden.
    virtual void Reset() = 0;
};

// The settings screen.
class ISetupUI {
public:
    virtual ~ISetupUI() = default;
    virtual void OnSetupPlayer() = 0;  // the player page
};

// The shop screen.
class IShopUI {
public:
    virtual ~IShopUI() = default;
    // Opens the VIP page as soon as the shop is active and enabled.
    virtual void ForceShowVipProduct() = 0;
};

// The fortune-wheel screen.
class ISpinWheelUI {
public:
    virtual ~ISpinWheelUI() = default;
    // For a type other than NONE: stores it and prepares the wheel; NONE changes nothing.
    virtual void PrepareWheel(SpinRewardType type) = 0;
};

// The missions screen.
class IMissionBonusUI {
public:
    virtual ~IMissionBonusUI() = default;
    // Rebuilds the missions list from the current user record.
    virtual void RefreshData() = 0;
};

// The ad controller (scene singleton).
class IAdController {
public:
    virtual ~IAdController() = default;
    // Loads an interstitial when the ad SDK has been initialised.
    virtual void RequestInterstitial() = 0;
};

// The daily-reward controller (scene singleton).
class IDailyRewardController {
public:
    virtual ~IDailyRewardController() = default;
    // The daily-reward popup exists and is visible.
    virtual bool IsVisible() const = 0;
};
