#pragma once
// The rounds helper of pai gow rounds tables: the tournament is the same for every game.

#include <string>

#include "engine/NiuNiuRoundsHelper.h"

class PaigowRoundsHelper : public platform::Cloneable<PaigowRoundsHelper, NiuNiuRoundsHelper> {
public:
    std::string TypeName() const override { return "PaigowRoundsHelper"; }
};
