/*
 * Copies the popup template, puts the copy under the tagged canvas and hands it to its VORN_Popup.
 */
#include "foundation/ui/VORN_PopupOpener.h"

#include "foundation/ui/VORN_Popup.h"
#include "platform/runtime/GameObject.h"
#include "platform/runtime/Player.h"

platform::GameObject* VORN_PopupOpener::OpenPopup() {
    if (!popupPrefab) return nullptr;
    platform::Player& p = player();
    platform::GameObject* instance = p.Instantiate(*popupPrefab);
    instance->transform().localScale = platform::Vector3::zero();
    instance->SetActive(true);
    // Parented before Open, which reads the popup's parent and sibling index to place the
    // backgrounds.
    if (platform::GameObject* container = p.FindWithTag(POPUP_CONTAINER_TAG))
        instance->SetParent(container, false);
    if (auto* popup = instance->GetComponent<VORN_Popup>()) popup->Open();
    return instance;
}
