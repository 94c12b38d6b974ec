#pragma once
// The rounds helper of NiuNiu rounds tables; the other games' rounds helpers derive from it.

#include <string>

#include "engine/RoundsHelper.h"

class NiuNiuRoundsHelper : public platform::Cloneable<NiuNiuRoundsHelper, RoundsHelper> {
public:
    std::string TypeName() const override { return "NiuNiuRoundsHelper"; }
};
