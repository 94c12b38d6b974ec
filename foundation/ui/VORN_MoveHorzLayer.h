#pragma once
// A full-screen layer that slides in from the right edge and out again. The layers share a parent;
// the one drawn last that is active is the top layer. A layer is on the back-key stack from the end
// of its slide in to the end of its slide out, and the back key slides it out.
//
// Screens derive from it and override the hooks; the base hooks do nothing (IsAllowHide allows).

#include <functional>
#include <string>

#include "foundation/ui/IBackKeyTarget.h"
#include "platform/runtime/Component.h"

class VORN_MenuBase;

class VORN_MoveHorzLayer : public platform::Cloneable<VORN_MoveHorzLayer>, public IBackKeyTarget {
public:
    std::function<void()> WaitForCompleteShow;  // one-shot, run when the layer has finished showing
    std::function<void(VORN_MoveHorzLayer*)> BackKeyAction;  // set at start: slide out by the back key
    VORN_MenuBase* SortMenu = nullptr;
    VORN_MenuBase* MoreMenu = nullptr;
    VORN_MenuBase* ShareMenu = nullptr;

    VORN_MoveHorzLayer() = default;
    VORN_MoveHorzLayer(const VORN_MoveHorzLayer& o);

    // Brings the layer to the front and slides it in (not again when it already is the active top
    // layer; its pending WaitForCompleteShow still runs).
    void Show(bool noAnimation);
    // Slides the layer out when IsAllowHide allows it.
    void Hide();
    // Slides the layer out unconditionally; AfterHide runs before the slide has finished.
    void HideByBack(bool byBackKey);
    void ProcessWaitForCompleteShow();

    void OnBackKey() override;
    void Start() override;
    virtual void Reset() {}
    virtual bool IsAllowHide() { return true; }
    virtual void BeforeShow() {}
    virtual void BeforeHide(bool byBackKey) { (void)byBackKey; }
    virtual void AfterHide(bool byBackKey) { (void)byBackKey; }
    virtual void RefreshData() {}
    virtual void OnCompleteShow();
    virtual void OnCompleteHide() {}
    virtual void OnTop() {}
    virtual void OnNonTop() {}
    virtual void OnSortMenu();
    virtual void OnMoreMenu();
    virtual void OnShareMenu();

    void RemapReferences(const platform::CloneMap& map) override;
    std::string TypeName() const override { return "VORN_MoveHorzLayer"; }

private:
    static void ToggleMenu(VORN_MenuBase* menu);
};
