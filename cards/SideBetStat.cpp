/*
 * Accumulates the amount bet on each target in a list whose front is the latest bet, and derives
 * bar heights from it. AddSideBet takes in single bets and the random history alike, and keeps one
 * row per target by looking for an existing row first. The list order is carried through
 * serialization by the Order field, which is written on the way out and sorted by on the way in.
 */
#include "cards/SideBetStat.h"

#include <algorithm>

#include "cards/LongUtils.h"
#include "cards/RandomUtils.h"
#include "platform/core/Value.h"

void SideBetStat::AddSideBet(SideBetTarget target, int64_t betAmount, int64_t unitAmount) {
    int64_t amount = LongUtils::SaturatingMul(betAmount, unitAmount);
    auto it = std::find_if(stats.begin(), stats.end(),
                           [target](const auto& r) { return r && r->Target == target; });
    std::shared_ptr<TargetStat> row;
    if (it == stats.end()) {
        row = std::make_shared<TargetStat>();
        row->Target = target;
    } else {
        // The shared pointer is copied before the erase, so the row and its total outlive their
        // removal from the list. With rows A, B, C, a bet on C gives C, A, B, and C keeps its
        // earlier amount.
        row = *it;
        stats.erase(it);
    }
    row->BetAmount = LongUtils::SaturatingAdd(row->BetAmount, amount);
    stats.insert(stats.begin(), row);
}

// Existing rows are not cleared: the drawn amounts add to them, and the return value counts just
// the drawn ones.
int64_t SideBetStat::InitRandom(platform::RandomSource* source) {
    platform::RandomSource& rng = RandomUtils::Source(source);
    std::vector<SideBetTarget> candidates = {
        SideBetTarget::LEFT_WIN,        SideBetTarget::RIGHT_WIN, SideBetTarget::TIE,
        SideBetTarget::ULTIMATE_NIUNIU, SideBetTarget::NIUNIU,    SideBetTarget::BIGPOINT,
        SideBetTarget::SMALLPOINT,      SideBetTarget::HIGHCARD,  SideBetTarget::POINT9,
        SideBetTarget::POINT8,          SideBetTarget::POINT7,    SideBetTarget::POINT6,
        SideBetTarget::POINT5,          SideBetTarget::POINT4,    SideBetTarget::POINT3,
        SideBetTarget::POINT2,          SideBetTarget::POINT1};
    int64_t total = 0;
    while (!candidates.empty()) {
        // The clamp keeps the index inside the list even if the source returned the upper bound.
        // The chosen target is erased below, so none is drawn twice and the loop ends after 17
        // rounds.
        int i = std::clamp(rng.Range(0, static_cast<int>(candidates.size())), 0,
                           static_cast<int>(candidates.size()) - 1);
        int64_t amount = rng.Range(1000000, 10000000);
        AddSideBet(candidates[static_cast<size_t>(i)], amount, 1);
        total += amount;
        candidates.erase(candidates.begin() + i);
    }
    return total;
}

std::vector<float> SideBetStat::BarValues() const {
    // Starting at 100 keeps the divisor above zero with no rows or only zero totals.
    int64_t m = 100;
    for (const auto& r : stats) {
        if (r) m = std::max(m, r->BetAmount);
    }
    // A largest total of 12,345 gives 12,345 - 45 + 100 = 12,400, so its bar is about 0.996;
    // 12,300 is already a multiple and gives exactly 1.
    int64_t scale = m % 100 == 0 ? m : LongUtils::SaturatingAdd(m - m % 100, 100);
    std::vector<float> out;
    out.reserve(stats.size());
    for (const auto& r : stats) {
        // An empty entry still gets a value, so that index i here matches index i in stats.
        out.push_back(r ? static_cast<float>(r->BetAmount) / static_cast<float>(scale) : 0.0f);
    }
    return out;
}

std::shared_ptr<SideBetStat::TargetStat> SideBetStat::Find(SideBetTarget target) const {
    for (const auto& r : stats) {
        if (r && r->Target == target) return r;
    }
    return nullptr;
}

std::optional<platform::Table> SideBetStat::Serialize(const TargetStat& row) {
    platform::Table t;
    t.Set(TARGETSTAT_TARGET, static_cast<int32_t>(row.Target));
    t.Set(TARGETSTAT_BET, row.BetAmount);
    t.Set(TARGETSTAT_ORDER, row.Order);
    return t;
}

std::optional<platform::Table> SideBetStat::Serialize(SideBetStat& stat) {
    platform::Array rows;
    int32_t order = 0;
    for (const auto& r : stat.stats) {
        if (!r) continue;
        // Counted after the empty check, so the written positions run 0, 1, 2 without gaps.
        r->Order = order++;
        auto record = Serialize(*r);
        if (!record) return std::nullopt;
        rows.emplace_back(std::move(*record));
    }
    platform::Table t;
    t.Set(SIDEBETSTAT_ARRAY, platform::Value(std::move(rows)));
    return t;
}

std::shared_ptr<SideBetStat::TargetStat> SideBetStat::Deserialize(const platform::Value& data,
                                                                  const std::shared_ptr<TargetStat>& row) {
    const platform::Table* t = data.AsTable();
    if (!t) return nullptr;
    auto target = t->GetInt32(TARGETSTAT_TARGET);
    auto bet = t->GetInt64(TARGETSTAT_BET);
    auto order = t->GetInt32(TARGETSTAT_ORDER);
    if (!target || !bet || !order) return nullptr;
    // Reached only with all three fields read, so a bad record cannot leave row half written.
    std::shared_ptr<TargetStat> out = row ? row : std::make_shared<TargetStat>();
    out->Target = static_cast<SideBetTarget>(*target);
    out->BetAmount = *bet;
    out->Order = *order;
    return out;
}

std::shared_ptr<SideBetStat> SideBetStat::Deserialize(const platform::Value& data,
                                                      const std::shared_ptr<SideBetStat>& stat) {
    const platform::Table* t = data.AsTable();
    if (!t) return nullptr;
    const platform::Array* list = t->GetArray(SIDEBETSTAT_ARRAY);
    if (!list) return nullptr;
    std::vector<std::shared_ptr<TargetStat>> rows;
    rows.reserve(list->size());
    for (const auto& record : *list) {
        auto row = Deserialize(record, std::shared_ptr<TargetStat>());
        if (!row) return nullptr;
        rows.push_back(std::move(row));
    }
    std::stable_sort(rows.begin(), rows.end(), StatComparer());
    std::shared_ptr<SideBetStat> out = stat ? stat : std::make_shared<SideBetStat>();
    out->stats = std::move(rows);
    return out;
}
