#pragma once
// One spectator's side bets of the current game, newest first.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cards/SideBetChip.h"

namespace platform {
class Table;
class Value;
}  // namespace platform

class SideBet {
public:
    static constexpr const char* SIDEBET_ARRAY = "s";  // array of side-bet chip records

    // Inserts a new chip at the front.
    void AddSideBet(SideBetTarget target, float payout, int64_t betAmount, int64_t unitAmount);
    void Clear() { betChips.clear(); }
    static int32_t GetTargetGroup(SideBetTarget target) { return SideBetTargetGroup(target); }
    // Some chip's target lies in target's group.
    bool ContainTargetGroup(SideBetTarget target) const;

    // Settles every chip (each marked settled): a chip on one of winTargets gets a payout of
    // Payout * its real stake (BetPayout::PayoutAmount). betAmount receives the total real stake,
    // wonAmount the net result (negative when the spectator lost overall); returns the gross return.
    int64_t MakePayout(const std::vector<SideBetTarget>& winTargets, int64_t& betAmount, int64_t& wonAmount);

    // "betChips.Count=<n>"
    std::string ToString() const;

    // Chip record: "b", "u", "t", "p", "sh", "r" and "s" (its payouts), in that order.
    static std::optional<platform::Table> Serialize(const SideBetChip& chip);
    // {"s": the chip records in list order}; first sets every chip's Order to its position.
    static std::optional<platform::Table> Serialize(SideBet& sideBet);
    // Reads a chip record into chip (a new one when empty) and returns it. None, with chip untouched,
    // when a field is missing or of another type, or a payout record cannot be read.
    static std::shared_ptr<SideBetChip> Deserialize(const platform::Value& data,
                                                    const std::shared_ptr<SideBetChip>& chip);
    // Replaces sideBet's chips (a new side bet when empty) with those of the record, ordered by Order.
    // None, with sideBet untouched, when any chip record is bad.
    static std::shared_ptr<SideBet> Deserialize(const platform::Value& data,
                                                const std::shared_ptr<SideBet>& sideBet);

    std::vector<std::shared_ptr<SideBetChip>> betChips;
};
