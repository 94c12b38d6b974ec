#pragma once
// The value of the tournament's result popup: the contestants in ranking order.

#include <string>

#include "rooms/VORN_PlayerList.h"

class VORN_RoundsGameResult {
public:
    VORN_PlayerList RankPlayers;
    // Its JSON text (nickname, chips and prize of each ranked player).
    std::string ToString() const;
};
