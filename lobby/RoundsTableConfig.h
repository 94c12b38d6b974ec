#pragma once
// A table of the rounds (tournament) list; it is a table like any other.

#include "rooms/GameTableConfig.h"

class RoundsTableConfig : public GameTableConfig {};
