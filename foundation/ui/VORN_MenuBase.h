#pragma once
// A small menu shown and hidden in place; while shown it is on the back-key stack, and the back key
// hides it.

#include <functional>
#include <string>

#include "foundation/ui/IBackKeyTarget.h"
#include "platform/runtime/Component.h"

class VORN_MenuBase : public platform::Cloneable<VORN_MenuBase>, public IBackKeyTarget {
public:
    std::function<void(VORN_MenuBase*)> BackKeyAction;  // run first when the back key hides the menu

    bool IsVisible() const;
    // Onto the back-key stack, then active.
    virtual void Show();
    // Inactive, then off the back-key stack.
    virtual void Hide();
    void OnBackKey() override;

    std::string TypeName() const override { return "VORN_MenuBase"; }
};
