/*
 * Gives the rounds table screen its own type name string.
 */
#include "engine/RoundsGameUI.h"

std::string RoundsGameUI::TypeName() const {
    return "RoundsGameUI";
}
