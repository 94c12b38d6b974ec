/*
 * Carries the round game's rounds helper reference over when it is cloned.
 */
#include "engine/NiuNiuRoundGame.h"

#include "engine/RoundsHelper.h"

void NiuNiuRoundGame::RemapReferences(const platform::CloneMap& map) {
    NiuNiuBattleGame::RemapReferences(map);
    map.RemapInPlace(roundsHelper);
}
