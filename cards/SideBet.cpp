/*
 * Keeps a spectator's side bets in one list, settles them against the winning targets, and
 * converts the list to and from platform tables. New chips enter at the front; serializing writes
 * that position into Order and deserializing sorts by it, so the newest-first order survives a
 * round trip. Settling changes the chips themselves: each gets its settled mark and a winner its
 * payout, and both travel in the chip's record. Empty list entries are skipped when settling and
 * serializing.
 */
#include "cards/SideBet.h"

#include <algorithm>

#include "cards/LongUtils.h"
#include "platform/core/Value.h"

void SideBet::AddSideBet(SideBetTarget target, float payout, int64_t betAmount, int64_t unitAmount) {
    betChips.insert(betChips.begin(), std::make_shared<SideBetChip>(target, payout, betAmount, unitAmount));
}

// A target outside the three groups maps to 0, so it matches chips that are also outside them,
// such as NONE.
bool SideBet::ContainTargetGroup(SideBetTarget target) const {
    int32_t group = GetTargetGroup(target);
    return std::any_of(betChips.begin(), betChips.end(),
                       [group](const auto& c) { return c && GetTargetGroup(c->Target) == group; });
}

int64_t SideBet::MakePayout(const std::vector<SideBetTarget>& winTargets, int64_t& betAmount,
                            int64_t& wonAmount) {
    betAmount = 0;
    wonAmount = 0;
    int64_t gross = 0;
    for (const auto& chip : betChips) {
        if (!chip) continue;
        chip->IsShowWinLose = true;
        int64_t stake = chip->RealBetAmount();
        // The totals stop at the int64 limits instead of overflowing, which is undefined for
        // signed integers.
        betAmount = LongUtils::SaturatingAdd(betAmount, stake);
        if (std::find(winTargets.begin(), winTargets.end(), chip->Target) != winTargets.end()) {
            int64_t win = BetPayout::PayoutAmount(chip->Payout, stake);
            chip->AddPayout(chip->Payout, win, 0);
            // Read back after AddPayout, so the totals follow what the chip itself reports. With a
            // stake of 100 and a net of 250, gross grows by 250 and wonAmount by 150; a second,
            // losing chip of 100 then leaves gross at 250 and takes wonAmount down to 50.
            int64_t net = chip->NetWinAmount();
            gross = LongUtils::SaturatingAdd(gross, net);
            wonAmount = LongUtils::SaturatingAdd(wonAmount, LongUtils::SaturatingSub(net, stake));
        } else {
            wonAmount = LongUtils::SaturatingSub(wonAmount, stake);
        }
    }
    return gross;
}

std::string SideBet::ToString() const {
    return "betChips.Count=" + std::to_string(betChips.size());
}

std::optional<platform::Table> SideBet::Serialize(const SideBetChip& chip) {
    platform::Array payouts;
    for (const auto& p : chip.payouts) {
        if (!p) continue;
        auto record = BetPayout::Serialize(*p);
        if (!record) return std::nullopt;
        payouts.emplace_back(std::move(*record));
    }
    platform::Table t;
    t.Set(SideBetChip::SIDEBETCHIP_BET_AMOUNT, chip.BetAmount);
    t.Set(SideBetChip::SIDEBETCHIP_UNIT_AMOUNT, chip.UnitAmount);
    t.Set(SideBetChip::SIDEBETCHIP_TARGET, static_cast<int32_t>(chip.Target));
    t.Set(SideBetChip::SIDEBETCHIP_PAYOUT, chip.Payout);
    t.Set(SideBetChip::SIDEBETCHIP_SHOW, chip.IsShowWinLose);
    t.Set(SideBetChip::SIDEBETCHIP_ORDER, chip.Order);
    t.Set(SideBetChip::SIDEBET_ARRAY, platform::Value(std::move(payouts)));
    return t;
}

std::optional<platform::Table> SideBet::Serialize(SideBet& sideBet) {
    platform::Array chips;
    int32_t order = 0;
    for (const auto& chip : sideBet.betChips) {
        if (!chip) continue;
        // Numbered after the empty check, so the positions have no gaps: chip, empty, chip become
        // 0 and 1. The number stays in the live chip after the call.
        chip->Order = order++;
        auto record = Serialize(*chip);
        if (!record) return std::nullopt;
        chips.emplace_back(std::move(*record));
    }
    platform::Table t;
    t.Set(SIDEBET_ARRAY, platform::Value(std::move(chips)));
    return t;
}

std::shared_ptr<SideBetChip> SideBet::Deserialize(const platform::Value& data,
                                                  const std::shared_ptr<SideBetChip>& chip) {
    const platform::Table* t = data.AsTable();
    if (!t) return nullptr;
    // Everything is read into a local chip first, so a return on a bad field leaves the caller's
    // chip as it was.
    SideBetChip read;
    const platform::Value& payouts = t->Get(SideBetChip::SIDEBET_ARRAY);
    if (!payouts.IsNull()) {
        const platform::Array* list = payouts.AsArray();
        if (!list) return nullptr;
        for (const auto& p : *list) {
            auto payout = BetPayout::Deserialize(p);
            if (!payout) return nullptr;
            read.payouts.push_back(std::move(payout));
        }
    }
    auto bet = t->GetInt64(SideBetChip::SIDEBETCHIP_BET_AMOUNT);
    auto unit = t->GetInt64(SideBetChip::SIDEBETCHIP_UNIT_AMOUNT);
    auto target = t->GetInt32(SideBetChip::SIDEBETCHIP_TARGET);
    auto payout = t->GetFloat32(SideBetChip::SIDEBETCHIP_PAYOUT);
    auto show = t->GetBool(SideBetChip::SIDEBETCHIP_SHOW);
    auto order = t->GetInt32(SideBetChip::SIDEBETCHIP_ORDER);
    if (!bet || !unit || !target || !payout || !show || !order) return nullptr;
    read.BetAmount = *bet;
    read.UnitAmount = *unit;
    read.Target = static_cast<SideBetTarget>(*target);
    read.Payout = *payout;
    read.IsShowWinLose = *show;
    read.Order = *order;
    // The fields are assigned into the existing object, so other holders of the same pointer see
    // the new values.
    std::shared_ptr<SideBetChip> out = chip ? chip : std::make_shared<SideBetChip>();
    *out = std::move(read);
    return out;
}

std::shared_ptr<SideBet> SideBet::Deserialize(const platform::Value& data,
                                              const std::shared_ptr<SideBet>& sideBet) {
    const platform::Table* t = data.AsTable();
    if (!t) return nullptr;
    const platform::Array* list = t->GetArray(SIDEBET_ARRAY);
    if (!list) return nullptr;
    std::vector<std::shared_ptr<SideBetChip>> chips;
    chips.reserve(list->size());
    for (const auto& record : *list) {
        auto chip = Deserialize(record, std::shared_ptr<SideBetChip>());
        if (!chip) return nullptr;
        chips.push_back(std::move(chip));
    }
    // SideBetChipComparer dereferences both pointers, so the list must hold no empty entry; the
    // return on an unreadable record above ensures that. Chips with equal Order keep their record
    // order.
    std::stable_sort(chips.begin(), chips.end(), SideBetChipComparer());
    std::shared_ptr<SideBet> out = sideBet ? sideBet : std::make_shared<SideBet>();
    out->betChips = std::move(chips);
    return out;
}
