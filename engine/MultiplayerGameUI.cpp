/*
 * Defines only the method that returns the component's type name.
 */
#include "engine/MultiplayerGameUI.h"

std::string MultiplayerGameUI::TypeName() const {
    return "MultiplayerGameUI";
}
