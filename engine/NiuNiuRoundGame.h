#pragma once
// The NiuNiu table game of rounds tables: the round is NiuNiu's; the tournament around it is its
// rounds helper's.

#include <string>
#include <vector>

#include "engine/NiuNiuBattleGame.h"

class NiuNiuRoundGame : public platform::Cloneable<NiuNiuRoundGame, NiuNiuBattleGame> {
public:
    // The screen's helper (set by the table screen).
    RoundsHelper* roundsHelper = nullptr;

    std::string TypeName() const override { return "NiuNiuRoundGame"; }
    void RemapReferences(const platform::CloneMap& map) override;
    RoundsHelper* GetRoundsHelper() override { return roundsHelper; }
    std::vector<SitDownButton*>* GetSitDownButtons() override { return &SitDownButtons; }
};
