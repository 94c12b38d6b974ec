/*
 * Writes the ranking as JSON text, one object per player in ranking order.
 */
#include "engine/VORN_RoundsGameResult.h"

#include <nlohmann/json.hpp>

std::string VORN_RoundsGameResult::ToString() const {
    nlohmann::json rows = nlohmann::json::array();
    for (const auto& p : RankPlayers) {
        // Missing records are skipped, so the array can be shorter than the ranking.
        if (!p) continue;
        rows.push_back({{"Id", p->Id},
                        {"Nickname", p->Nickname},
                        {"ChipAmount", p->ChipAmount},
                        {"RoundsPrizeAmount", p->RoundsPrizeAmount}});
    }
    return nlohmann::json{{"RankPlayers", rows}}.dump();
}
