/*
 * Small button behaviours: two hand a configured address to the device to open, and one swaps the
 * label's font while the button is held.
 */
#include "foundation/kit/KitButtons.h"

#include "platform/runtime/Device.h"
#include "platform/runtime/Player.h"

namespace Kesh {

void SupportButton::Click() {
    if (!SUPPORT_URL.empty()) player().Device().OpenURL(SUPPORT_URL);
}

void RateUsButton::Click() {
    if (!ANDROID_RATE_URL.empty()) player().Device().OpenURL(ANDROID_RATE_URL);
}

bool MenuButtonTransition::Interactable() const {
    auto* b = GetComponent<platform::Button>();
    // An object without a Button counts as not interactable, so both pointer handlers leave its
    // label alone.
    return b && b->IsInteractable();
}

void MenuButtonTransition::OnPointerDown(platform::PointerEventData&) {
    if (!Interactable() || !buttonText) return;
    buttonText->font = pressedFont;
    fontMat = pressedFontMat;
}

void MenuButtonTransition::OnPointerUp(platform::PointerEventData&) {
    if (!Interactable() || !buttonText) return;
    buttonText->font = normalFont;
    fontMat = normalFontMat;
}

}  // namespace Kesh
