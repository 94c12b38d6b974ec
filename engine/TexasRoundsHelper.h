#pragma once
// The rounds helper of Texas hold'em rounds tables: the tournament is the same for every game.

#include <string>

#include "engine/NiuNiuRoundsHelper.h"

class TexasRoundsHelper : public platform::Cloneable<TexasRoundsHelper, NiuNiuRoundsHelper> {
public:
    std::string TypeName() const override { return "TexasRoundsHelper"; }
};
