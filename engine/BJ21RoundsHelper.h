#pragma once
// The rounds helper of blackjack rounds tables: the tournament is the same for every game.

#include <string>

#include "engine/NiuNiuRoundsHelper.h"

class BJ21RoundsHelper : public platform::Cloneable<BJ21RoundsHelper, NiuNiuRoundsHelper> {
public:
    std::string TypeName() const override { return "BJ21RoundsHelper"; }
};
