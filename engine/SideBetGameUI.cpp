/*
 * Supplies the screen's type name; its behaviour is inherited from BattleGameUI.
 */
#include "engine/SideBetGameUI.h"

std::string SideBetGameUI::TypeName() const {
    return "SideBetGameUI";
}
