#pragma once
// One player's stakes on several bet targets at once (baccarat's five targets, for one), with a
// settlement chip per target. Only the stakes travel: a table from target (int32 key) to amount
// (int64), written as no record at all when there is no stake.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>

#include "cards/BetChip.h"

namespace platform {
class Table;
class Value;
}  // namespace platform

class PlayerTargetBets {
public:
    // Removes every stake and target payout and clears DoneBet.
    void Clear();
    // A positive amount sets (replaces) the target's stake; zero or less removes the target.
    void PlaceBet(int32_t target, int64_t betAmount);
    // 0 when the target has no stake.
    int64_t GetBet(int32_t target) const;
    // The sum of all stakes (saturating).
    int64_t GetTotalBet() const;
    // Appends a payout to the target's settlement chip, created on first use with the target's
    // current stake.
    void AddPayout(int32_t target, float payoutRatio, int64_t winAmount, int64_t bonusAmount);
    // A new chip folding in every target's settlement chip (targets without one are left out).
    BetChip GetWholeBetChip() const;

    // None when no target has a stake.
    std::optional<platform::Table> Serialize() const;
    // With a record: replaces the stakes by the record's and clears payouts and DoneBet, and returns
    // true. A record with a key that is not an int32 or an amount that is not an int64 is dropped whole
    // (the book stays as it was) and false returned; so is a value that is not a table. No record
    // (a null value) leaves the book unchanged and returns true.
    bool Deserialize(const platform::Value& data);
    bool Deserialize(const platform::Table& data);

    const std::map<int32_t, int64_t>& TargetBets() const { return targetBets; }
    const std::map<int32_t, std::shared_ptr<BetChip>>& TargetPayouts() const { return targetPayouts; }

    bool DoneBet = false;

private:
    std::map<int32_t, int64_t> targetBets;
    std::map<int32_t, std::shared_ptr<BetChip>> targetPayouts;
};
