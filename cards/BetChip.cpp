/*
 * Works out a stake's real amount and net win on demand from its public fields, so a direct change
 * to them shows in the next call. Sums saturate at the int64 limits instead of wrapping.
 */
#include "cards/BetChip.h"

#include "cards/CardsHost.h"
#include "cards/LongUtils.h"

void BetChip::Clear() {
    BetAmount = 0;
    UnitAmount = 1;
    payouts.clear();
}

void BetChip::Add(const BetChip& betChip) {
    // read the other chip first: it may be this one
    int64_t total = LongUtils::SaturatingAdd(RealBetAmount(), betChip.RealBetAmount());
    // Inserting a vector's own range into itself is undefined, so the pointers are copied first.
    std::vector<std::shared_ptr<BetPayout>> more = betChip.payouts;
    BetAmount = total;
    // The total is already in real amounts: 3 units of 100 plus 2 of 50 become 400 at unit 1.
    UnitAmount = 1;
    payouts.insert(payouts.end(), more.begin(), more.end());
}

void BetChip::AddPayout(float payoutRatio, int64_t winAmount, int64_t bonusAmount) {
    payouts.push_back(std::make_shared<BetPayout>(payoutRatio, winAmount, bonusAmount));
}

int64_t BetChip::RealBetAmount() const {
    return LongUtils::SaturatingMul(BetAmount, UnitAmount);
}

int64_t BetChip::NetWinAmount() const {
    int64_t sum = 0;
    for (const auto& p : payouts) {
        if (!p) continue;
        sum = LongUtils::SaturatingAdd(sum, LongUtils::SaturatingAdd(p->WinAmount, p->BonusAmount));
    }
    return sum;
}

std::string BetChip::Unit() const {
    return CardsHost::Amount(UnitAmount);
}

std::string BetChip::ToString() const {
    return "RealBetAmount=" + std::to_string(RealBetAmount()) +
           ", NetWinAmount=" + std::to_string(NetWinAmount());
}
