/*
 * Shows and hides a full layer through the popup manager, which does the actual move in ShowLayer.
 * A caller can leave an action in WaitForCompleteShow; it runs once, either from OnCompleteShow or
 * directly from Show when the layer is already active. Hide and the back key both ask IsAllowHide
 * first, whereas HideByBack does not.
 */
#include "foundation/ui/VORN_MoveHorzLayer.h"

#include <exception>

#include "foundation/audio/VORN_SoundBase.h"
#include "foundation/core/VORN_FormatHelper.h"
#include "foundation/ui/VORN_MenuBase.h"
#include "foundation/ui/VORN_PopupManager.h"
#include "foundation/ui/VORN_SnackBar.h"
#include "platform/runtime/GameObject.h"

// Copies the menu pointers but not the callbacks BackKeyAction and WaitForCompleteShow; Start sets
// the first again for the copy.
VORN_MoveHorzLayer::VORN_MoveHorzLayer(const VORN_MoveHorzLayer& o)
    : platform::Cloneable<VORN_MoveHorzLayer>(o),
      SortMenu(o.SortMenu),
      MoreMenu(o.MoreMenu),
      ShareMenu(o.ShareMenu) {}

void VORN_MoveHorzLayer::Start() {
    BackKeyAction = [](VORN_MoveHorzLayer* layer) {
        if (auto* manager = VORN_PopupManager::Instance()) manager->OnBackKeyForMoveHorzLayer(layer);
    };
    Reset();
}

void VORN_MoveHorzLayer::Show(bool noAnimation) {
    try {
        platform::GameObject* self = gameObject();
        platform::GameObject* parent = self->parent();
        // Must be worked out before SetAsLastSibling, which would make the layer last in any case.
        // Of three children, an active layer at index 2 is on top and is not shown again, while
        // one at index 1 is.
        const bool onTop =
            self->activeSelf() && (!parent || parent->GetChild(parent->ChildCount() - 1) == self);
        self->SetAsLastSibling();
        if (self->activeSelf() && WaitForCompleteShow) ProcessWaitForCompleteShow();
        if (!onTop)
            if (auto* manager = VORN_PopupManager::Instance()) manager->ShowLayer(self, false, noAnimation);
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "VORN_MoveHorzLayer.Show");
    }
}

void VORN_MoveHorzLayer::Hide() {
    if (IsAllowHide()) HideByBack(false);
}

void VORN_MoveHorzLayer::HideByBack(bool byBackKey) {
    auto* manager = VORN_PopupManager::Instance();
    if (manager && manager->snackBar) manager->snackBar->HideMessage();
    // The hooks enclose the ShowLayer call, whose second argument is true for hiding; AfterHide
    // runs as soon as that call returns.
    BeforeHide(byBackKey);
    if (manager) manager->ShowLayer(gameObject(), true, false);
    AfterHide(byBackKey);
}

void VORN_MoveHorzLayer::ProcessWaitForCompleteShow() {
    if (!WaitForCompleteShow) return;
    // Moved out and cleared before the call, so an action that shows the layer again cannot run
    // itself twice, and one that sets a new WaitForCompleteShow does not have it wiped afterwards.
    auto action = std::move(WaitForCompleteShow);
    WaitForCompleteShow = nullptr;
    action();
}

void VORN_MoveHorzLayer::OnBackKey() {
    if (IsAllowHide() && BackKeyAction) BackKeyAction(this);
}

void VORN_MoveHorzLayer::OnCompleteShow() {
    // Data is refreshed before the waiting action runs, so the action comes after RefreshData has
    // returned.
    RefreshData();
    ProcessWaitForCompleteShow();
}

void VORN_MoveHorzLayer::ToggleMenu(VORN_MenuBase* menu) {
    VORN_SoundBase::PlayEffect(&VORN_SoundBase::Click);
    if (!menu) return;
    if (menu->IsVisible())
        menu->Hide();
    else
        menu->Show();
}

void VORN_MoveHorzLayer::OnSortMenu() {
    ToggleMenu(SortMenu);
}

void VORN_MoveHorzLayer::OnMoreMenu() {
    ToggleMenu(MoreMenu);
}

void VORN_MoveHorzLayer::OnShareMenu() {
    ToggleMenu(ShareMenu);
}

void VORN_MoveHorzLayer::RemapReferences(const platform::CloneMap& map) {
    map.RemapInPlace(SortMenu);
    map.RemapInPlace(MoreMenu);
    map.RemapInPlace(ShareMenu);
}
