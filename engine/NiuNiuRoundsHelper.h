#pragma once
// The rounds helper of NiuNiu rounds tables; the other games' rounds helpers derive from it.

#include <string>

#include "engine/RoundsHelper.h"

class NiuNiuRoundsHelper : public platform::Cloneable<NiuNiuRoundsHelper, RoundsHelper> {
public:
    std::string TypeName() const override { return "NiuNiuRoundsHelper"; }
};

class BJ21RoundsHelper : public platform::Cloneable<BJ21RoundsHelper, NiuNiuRoundsHelper> {
public:
    std::string TypeName() const override { return "BJ21RoundsHelper"; }
};

class PaigowRoundsHelper : public platform::Cloneable<PaigowRoundsHelper, NiuNiuRoundsHelper> {
public:
    std::string TypeName() const override { return "PaigowRoundsHelper"; }
};

class BaccaratRoundsHelper : public platform::Cloneable<BaccaratRoundsHelper, NiuNiuRoundsHelper> {
public:
    std::string TypeName() const override { return "BaccaratRoundsHelper"; }
};

class TexasRoundsHelper : public platform::Cloneable<TexasRoundsHelper, NiuNiuRoundsHelper> {
public:
    std::string TypeName() const override { return "TexasRoundsHelper"; }
};
