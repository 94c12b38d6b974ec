#pragma once
// One settlement entry of a stake.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace platform {
class Table;
class Value;
}  // namespace platform

class BetPayout {
public:
    static constexpr const char* BETPAYOUT_WIN_AMOUNT = "w";    // int64
    static constexpr const char* BETPAYOUT_BONUS_AMOUNT = "b";  // int64
    static constexpr const char* BETPAYOUT_PAYOUT_RATIO = "p";  // float32

    BetPayout() = default;
    BetPayout(float payoutRatio, int64_t winAmount, int64_t bonusAmount)
        : WinAmount(winAmount), BonusAmount(bonusAmount), PayoutRatio(payoutRatio) {}
    virtual ~BetPayout() = default;

    // The fields as a flat JSON record (logs only).
    virtual std::string ToString() const;

    static std::optional<platform::Table> Serialize(const BetPayout& payout);
    // Fills payout (a new one when none is given) and returns it; none, with payout untouched, when a
    // key is missing or of another type.
    static std::shared_ptr<BetPayout> Deserialize(const platform::Table& data,
                                                  std::shared_ptr<BetPayout> payout = nullptr);
    static std::shared_ptr<BetPayout> Deserialize(const platform::Value& data,
                                                  std::shared_ptr<BetPayout> payout = nullptr);

    // Every payout of the system: ratio * stake as a single-precision product, rounded to the nearest
    // integer with halves to even. NaN gives 0; a product beyond the int64 range gives its limit.
    static int64_t PayoutAmount(float payoutRatio, int64_t stake);

    // Signed net result for the banked games; the gross return (stake included) for side bets.
    int64_t WinAmount = 0;
    int64_t BonusAmount = 0;
    float PayoutRatio = 0;
};
