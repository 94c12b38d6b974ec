#pragma once
// One stake (a count of units of one chip value) and the payouts it received at settlement.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cards/BetPayout.h"

class BetChip {
public:
    BetChip() = default;
    explicit BetChip(int64_t betAmount) : BetAmount(betAmount) {}
    virtual ~BetChip() = default;

    // No stake, unit 1, no payouts.
    void Clear();
    // Folds another chip in: the real amounts add up (unit 1) and its payouts are appended (the same
    // payout objects).
    void Add(const BetChip& betChip);
    void AddPayout(float payoutRatio, int64_t winAmount, int64_t bonusAmount);

    // BetAmount * UnitAmount (saturating).
    int64_t RealBetAmount() const;
    // The sum of every payout's win and bonus (saturating); 0 without payouts.
    int64_t NetWinAmount() const;
    // The unit as a chip amount with its unit text.
    std::string Unit() const;
    const std::vector<std::shared_ptr<BetPayout>>& Payouts() const { return payouts; }

    // "RealBetAmount=..., NetWinAmount=..."
    virtual std::string ToString() const;

    int64_t BetAmount = 0;
    int64_t UnitAmount = 1;
    std::vector<std::shared_ptr<BetPayout>> payouts;
};
