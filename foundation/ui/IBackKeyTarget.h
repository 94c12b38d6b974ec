#pragma once
// Anything the device's back key can close: popups, sliding layers, small menus and modal pickers.
// A target pushes itself on the popup manager's back-key stack when it opens and takes itself off
// when it closes; while it is the top of the stack, a release of the back key calls OnBackKey.

class IBackKeyTarget {
public:
    virtual ~IBackKeyTarget() = default;
    virtual void OnBackKey() = 0;
};
