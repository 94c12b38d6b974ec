/*
 * Holds stakes and settlement chips in two maps keyed by target. PlaceBet keeps only positive
 * amounts, which lets GetBet use 0 for absence and Serialize take an empty map as no record.
 * AddPayout builds its chip from the stake, so stakes must be placed before a target's first
 * payout.
 */
#include "cards/PlayerTargetBets.h"

#include <vector>

#include "cards/LongUtils.h"
#include "platform/core/Value.h"

void PlayerTargetBets::Clear() {
    targetBets.clear();
    targetPayouts.clear();
    DoneBet = false;
}

void PlayerTargetBets::PlaceBet(int32_t target, int64_t betAmount) {
    if (betAmount > 0) {
        targetBets[target] = betAmount;
    } else {
        targetBets.erase(target);
    }
}

int64_t PlayerTargetBets::GetBet(int32_t target) const {
    auto it = targetBets.find(target);
    return it == targetBets.end() ? 0 : it->second;
}

int64_t PlayerTargetBets::GetTotalBet() const {
    int64_t sum = 0;
    for (const auto& [target, amount] : targetBets) sum = LongUtils::SaturatingAdd(sum, amount);
    return sum;
}

void PlayerTargetBets::AddPayout(int32_t target, float payoutRatio, int64_t winAmount, int64_t bonusAmount) {
    auto& chip = targetPayouts[target];
    // The stake is read only at creation: after a payout on a stake of 100, placing 200 does not
    // reach the existing chip.
    if (!chip) chip = std::make_shared<BetChip>(GetBet(target));
    chip->AddPayout(payoutRatio, winAmount, bonusAmount);
}

BetChip PlayerTargetBets::GetWholeBetChip() const {
    BetChip whole;
    for (const auto& [target, chip] : targetPayouts) {
        if (chip) whole.Add(*chip);
    }
    return whole;
}

std::optional<platform::Table> PlayerTargetBets::Serialize() const {
    if (targetBets.empty()) return std::nullopt;
    platform::Table t;
    for (const auto& [target, amount] : targetBets) t.Set(target, amount);
    return t;
}

bool PlayerTargetBets::Deserialize(const platform::Value& data) {
    if (data.IsNull()) return true;
    const platform::Table* t = data.AsTable();
    if (!t) return false;
    return Deserialize(*t);
}

bool PlayerTargetBets::Deserialize(const platform::Table& data) {
    std::vector<std::pair<int32_t, int64_t>> entries;
    entries.reserve(data.Size());
    for (const auto& e : data) {
        auto target = e.key.AsInt();
        auto amount = e.value.AsInt64();
        if (!target || !amount) return false;
        entries.emplace_back(*target, *amount);
    }
    // Clearing waits until every entry has been read, since a bad one must leave the stakes
    // intact.
    Clear();
    // PlaceBet drops amounts of zero or less, so a record {1: 50, 2: -5} restores target 1 only.
    for (const auto& [target, amount] : entries) PlaceBet(target, amount);
    return true;
}
