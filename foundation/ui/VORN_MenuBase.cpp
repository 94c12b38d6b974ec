/*
 * Shows and hides a menu in place while keeping its entry on the popup manager's back-key stack in
 * step.
 */
#include "foundation/ui/VORN_MenuBase.h"

#include "foundation/ui/VORN_PopupManager.h"
#include "platform/runtime/GameObject.h"

bool VORN_MenuBase::IsVisible() const {
    return gameObject()->activeSelf();
}

void VORN_MenuBase::Show() {
    if (auto* manager = VORN_PopupManager::Instance()) manager->PushBackTarget(this);
    gameObject()->SetActive(true);
}

void VORN_MenuBase::Hide() {
    gameObject()->SetActive(false);
    if (auto* manager = VORN_PopupManager::Instance()) manager->PopBackTarget(this);
}

void VORN_MenuBase::OnBackKey() {
    // Runs while the menu is still active and on the stack; Hide follows whatever the action does.
    if (BackKeyAction) BackKeyAction(this);
    Hide();
}
