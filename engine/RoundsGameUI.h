#pragma once
// The table screen of rounds tables, one per game kind. It holds the table-game component of its
// kind among its children; the shell shows it when the room is entered and hides it when the room is
// left.
// The toolbar is MultiplayerGameUI's.

#include <string>

#include "engine/MultiplayerGameUI.h"

class RoundsGameUI : public platform::Cloneable<RoundsGameUI, MultiplayerGameUI> {
public:
    std::string TypeName() const override;
};
