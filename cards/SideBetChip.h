#pragma once
// One side bet: a stake on a target at the gross payout multiplier offered when it was placed.

#include <cstdint>
#include <memory>
#include <string>

#include "cards/BetChip.h"
#include "cards/SideBetTarget.h"

class SideBetChip : public BetChip {
public:
    static constexpr const char* SIDEBETCHIP_BET_AMOUNT = "b";   // int64
    static constexpr const char* SIDEBETCHIP_UNIT_AMOUNT = "u";  // int64
    static constexpr const char* SIDEBETCHIP_TARGET = "t";       // int32
    static constexpr const char* SIDEBETCHIP_PAYOUT = "p";       // float32
    static constexpr const char* SIDEBETCHIP_SHOW = "sh";        // bool
    static constexpr const char* SIDEBETCHIP_ORDER = "r";        // int32
    static constexpr const char* SIDEBET_ARRAY = "s";            // array of BetPayout records

    SideBetChip() = default;
    SideBetChip(SideBetTarget target, float payout, int64_t betAmount, int64_t unitAmount)
        : Target(target), Payout(payout) {
        BetAmount = betAmount;
        UnitAmount = unitAmount;
    }

    // The fields as a flat JSON record (logs only).
    std::string ToString() const override;

    SideBetTarget Target = SideBetTarget::NONE;
    // A winning bet returns Payout * stake, stake included.
    float Payout = 0;
    // Settled: the list shows the won or lost mark.
    bool IsShowWinLose = false;
    // Position in the spectator's list (0 = newest), written just before the list is sent.
    int32_t Order = 0;
};

// Orders chips by Order ascending.
class SideBetChipComparer {
public:
    virtual ~SideBetChipComparer() = default;
    virtual int32_t Compare(const SideBetChip& a, const SideBetChip& b) const {
        return a.Order < b.Order ? -1 : (a.Order > b.Order ? 1 : 0);
    }
    bool operator()(const std::shared_ptr<SideBetChip>& a, const std::shared_ptr<SideBetChip>& b) const {
        return Compare(*a, *b) < 0;
    }
};
