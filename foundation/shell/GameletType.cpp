/*
 * Converts game kinds to and from names and integers; both name lookups search one table, so the
 * two directions cannot disagree.
 */
#include "foundation/shell/GameletType.h"

#include <array>
#include <utility>

namespace {
constexpr std::array<std::pair<GameletType, const char*>, 8> kNames = {{
    {GameletType::NONE, "NONE"},
    {GameletType::NIU_NIU, "NIU_NIU"},
    {GameletType::BJ21, "BJ21"},
    {GameletType::PAIGOW, "PAIGOW"},
    {GameletType::TEXAS_HOLDEM, "TEXAS_HOLDEM"},
    {GameletType::BACCARAT, "BACCARAT"},
    {GameletType::SP21, "SP21"},
    {GameletType::PT21, "PT21"},
}};
}  // namespace

const char* GameletTypeName(GameletType type) {
    for (const auto& [t, name] : kNames)
        if (t == type) return name;
    return "";
}

std::optional<GameletType> GameletTypeFromName(std::string_view name) {
    for (const auto& [t, n] : kNames)
        if (name == n) return t;
    return std::nullopt;
}

std::optional<GameletType> GameletTypeFromInt(int64_t value) {
    // The range is tested on the 64-bit value before the cast, since 4294967297 narrowed first
    // would pass as 1. A new kind needs this bound raised and a row in kNames.
    if (value < 0 || value > 7) return std::nullopt;
    return static_cast<GameletType>(value);
}
