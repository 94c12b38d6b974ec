#pragma once
// The side-bet table's running totals per target, most recently bet first (a bar chart).

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "cards/SideBetTarget.h"
#include "platform/core/Random.h"

namespace platform {
class Table;
class Value;
}  // namespace platform

class SideBetStat {
public:
    static constexpr const char* SIDEBETSTAT_ARRAY = "s";
    static constexpr const char* TARGETSTAT_TARGET = "t";  // int32
    static constexpr const char* TARGETSTAT_BET = "b";     // int64
    static constexpr const char* TARGETSTAT_ORDER = "r";   // int32

    struct TargetStat {
        SideBetTarget Target = SideBetTarget::NONE;
        int64_t BetAmount = 0;
        int32_t Order = 0;
    };

    // Orders rows by Order ascending.
    class StatComparer {
    public:
        virtual ~StatComparer() = default;
        virtual int32_t Compare(const TargetStat& a, const TargetStat& b) const {
            return a.Order < b.Order ? -1 : (a.Order > b.Order ? 1 : 0);
        }
        bool operator()(const std::shared_ptr<TargetStat>& a, const std::shared_ptr<TargetStat>& b) const {
            return Compare(*a, *b) < 0;
        }
    };

    // Adds betAmount * unitAmount to the target's row (a new row when it has none) and moves the row
    // to the front.
    void AddSideBet(SideBetTarget target, int64_t betAmount, int64_t unitAmount);
    // A random history: every one of the 17 targets once, in random order, each with an amount in
    // [1,000,000, 10,000,000). Returns the total added.
    int64_t InitRandom(platform::RandomSource* source = nullptr);
    // Each row's bar value in list order: its total over the largest total (at least 100) rounded up
    // to a multiple of 100.
    std::vector<float> BarValues() const;
    void Clear() { stats.clear(); }
    std::shared_ptr<TargetStat> Find(SideBetTarget target) const;

    static std::optional<platform::Table> Serialize(const TargetStat& row);
    // {"s": the rows in list order}; first sets every row's Order to its position.
    static std::optional<platform::Table> Serialize(SideBetStat& stat);
    // Reads a row into row (a new one when empty); none, with row untouched, when a field is missing
    // or of another type.
    static std::shared_ptr<TargetStat> Deserialize(const platform::Value& data,
                                                   const std::shared_ptr<TargetStat>& row);
    // Replaces the rows of stat (a new object when empty) with the record's, ordered by Order. None,
    // with stat untouched, when the record or any row is bad.
    static std::shared_ptr<SideBetStat> Deserialize(const platform::Value& data,
                                                    const std::shared_ptr<SideBetStat>& stat);

    std::vector<std::shared_ptr<TargetStat>> stats;
};
