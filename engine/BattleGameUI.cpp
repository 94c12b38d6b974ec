#include "engine/BattleGameUI.h"

std::string BattleGameUI::TypeName() const {
    return "BattleGameUI";
}
