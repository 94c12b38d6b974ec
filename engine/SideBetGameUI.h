#pragma once
// The table screen of NiuNiu side-bet tables, one per game kind. It holds the table-game component of its
// kind among its children; the shell shows it when the room is entered and hides it when the room is
// left.
// The toolbar is BattleGameUI's.

#include <string>

#include "engine/BattleGameUI.h"

class SideBetGameUI : public platform::Cloneable<SideBetGameUI, BattleGameUI> {
public:
    std::string TypeName() const override;
};
