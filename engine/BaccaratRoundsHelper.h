#pragma once
// The rounds helper of baccarat rounds tables: the tournament is the same for every game.

#include <string>

#include "engine/NiuNiuRoundsHelper.h"

class BaccaratRoundsHelper : public platform::Cloneable<BaccaratRoundsHelper, NiuNiuRoundsHelper> {
public:
    std::string TypeName() const override { return "BaccaratRoundsHelper"; }
};
