#pragma once
// Makes a popup from a template under the main canvas and opens it.

#include <string>

#include "platform/runtime/Component.h"

class VORN_PopupOpener : public platform::Cloneable<VORN_PopupOpener> {
public:
    static constexpr const char* POPUP_CONTAINER_TAG = "MainCanvas";

    const platform::GameObject* popupPrefab = nullptr;  // the template to make

    // The new popup object, made at scale 0 (its opening animation brings it to its size), active,
    // under the main canvas with its local placement, and opened; null without a template. A copy
    // without a popup component is returned unopened.
    virtual platform::GameObject* OpenPopup();

    std::string TypeName() const override { return "VORN_PopupOpener"; }
};
