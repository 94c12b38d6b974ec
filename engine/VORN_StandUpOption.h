#pragma once
// The leave dialog's value: which choices it offers and the one taken.

#include "engine/STAND_UP_OPTION.h"

class VORN_StandUpOption {
public:
    STAND_UP_OPTION Option = STAND_UP_OPTION::NONE;
    bool ShowStandUp = false;
    bool ShowSwitchRoom = true;
    bool ShowBackToLobby = true;
};
