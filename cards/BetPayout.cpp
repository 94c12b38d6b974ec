/*
 * Moves a settlement entry to and from a keyed table and computes payout amounts. Reading accepts
 * an entry only when all three keys are present with the expected types. The amount calculation
 * stands apart from the stored fields: callers pass its result in as an amount.
 */
#include "cards/BetPayout.h"

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "platform/core/Value.h"

std::string BetPayout::ToString() const {
    nlohmann::ordered_json j;
    j["WinAmount"] = WinAmount;
    j["BonusAmount"] = BonusAmount;
    j["PayoutRatio"] = PayoutRatio;
    return j.dump();
}

std::optional<platform::Table> BetPayout::Serialize(const BetPayout& payout) {
    platform::Table t;
    t.Set(BETPAYOUT_WIN_AMOUNT, payout.WinAmount);
    t.Set(BETPAYOUT_BONUS_AMOUNT, payout.BonusAmount);
    t.Set(BETPAYOUT_PAYOUT_RATIO, payout.PayoutRatio);
    return t;
}

std::shared_ptr<BetPayout> BetPayout::Deserialize(const platform::Table& data,
                                                  std::shared_ptr<BetPayout> payout) {
    auto win = data.GetInt64(BETPAYOUT_WIN_AMOUNT);
    auto bonus = data.GetInt64(BETPAYOUT_BONUS_AMOUNT);
    auto ratio = data.GetFloat32(BETPAYOUT_PAYOUT_RATIO);
    // Checked before any write, so a bad record never leaves a half-filled payout.
    if (!win || !bonus || !ratio) return nullptr;
    if (!payout) payout = std::make_shared<BetPayout>();
    payout->WinAmount = *win;
    payout->BonusAmount = *bonus;
    payout->PayoutRatio = *ratio;
    return payout;
}

std::shared_ptr<BetPayout> BetPayout::Deserialize(const platform::Value& data,
                                                  std::shared_ptr<BetPayout> payout) {
    const platform::Table* t = data.AsTable();
    if (!t) return nullptr;
    return Deserialize(*t, std::move(payout));
}

int64_t BetPayout::PayoutAmount(float payoutRatio, int64_t stake) {
    // The stake is rounded to a float first: 16777217 at ratio 1 pays 16777216.
    float product = payoutRatio * static_cast<float>(stake);
    if (std::isnan(product)) return 0;
    // floats hold every integer above 2^23 exactly, so only smaller products can carry a half
    float rounded = std::floor(product);
    float frac = product - rounded;
    // A half moves up only from an odd floor: 2.5 gives 2, 3.5 gives 4, and -2.5 (floor -3) gives
    // -2.
    if (frac > 0.5f || (frac == 0.5f && std::fmod(rounded, 2.0f) != 0.0f)) rounded += 1.0f;
    // 2^63 is exactly representable; anything at or beyond it does not fit
    constexpr float kLimit = 9223372036854775808.0f;
    if (rounded >= kLimit) return std::numeric_limits<int64_t>::max();
    // Casting a float outside the int64 range is undefined, hence both checks before it. -2^63
    // itself fits, so this one is strict.
    if (rounded < -kLimit) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(rounded);
}
