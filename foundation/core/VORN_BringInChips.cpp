/*
 * Holds the bring-in amounts, brings them within what the user owns, and converts them to and from
 * JSON. Reading works on a copy that replaces the object only after every member has passed its
 * check, so a bad member late in the text can't leave a half-read choice. Reading doesn't compare
 * the amounts with each other; that is the work of CheckCurrentAmount, which callers run
 * separately.
 */
#include "foundation/core/VORN_BringInChips.h"

#include <algorithm>
#include <limits>

#include <nlohmann/json.hpp>

namespace {

// (a + b) / 2 truncated toward zero, without overflow for amounts read from a file.
int64_t Midpoint(int64_t a, int64_t b) {
    // The sum is formed in 128 bits because two large amounts can exceed int64_t, while half of it
    // fits again: 100 and 2000 give 1050, -3 and 0 give -1.
    return static_cast<int64_t>((static_cast<__int128>(a) + b) / 2);
}

// A missing key counts as success and leaves out untouched; false means a value that is no integer
// or doesn't fit.
bool ReadAmount(const nlohmann::json& j, const char* key, int64_t& out) {
    auto it = j.find(key);
    if (it == j.end()) return true;
    // is_number_integer is also true for unsigned values, so these are excluded here and get their
    // range check below.
    if (it->is_number_integer() && !it->is_number_unsigned()) {
        out = it->get<int64_t>();
        return true;
    }
    if (it->is_number_unsigned()) {
        uint64_t u = it->get<uint64_t>();
        if (u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return false;
        out = static_cast<int64_t>(u);
        return true;
    }
    return false;
}

bool ReadFlag(const nlohmann::json& j, const char* key, bool& out) {
    auto it = j.find(key);
    if (it == j.end()) return true;
    if (!it->is_boolean()) return false;
    out = it->get<bool>();
    return true;
}

}  // namespace

VORN_BringInChips::VORN_BringInChips(float seconds, int64_t own, int64_t min, int64_t max)
    : CountDownSeconds(seconds),
      OwnAmount(own),
      CurrentAmount(std::min(own, Midpoint(min, max))),
      MinAmount(min),
      MaxAmount(max),
      AutoRefillEachRound(true),
      AutoRefillOnZero(true) {}

// The limits themselves are lowered and stay so, even if OwnAmount grows later. With own 1000,
// limits 100 to 2000 and current 1500, the maximum becomes 1000, 1500 lies outside, and the amount
// becomes (1000 + 100) / 2 = 550.
void VORN_BringInChips::CheckCurrentAmount() {
    MinAmount = std::min(OwnAmount, MinAmount);
    MaxAmount = std::min(OwnAmount, MaxAmount);
    if (CurrentAmount > MaxAmount || CurrentAmount < MinAmount)
        CurrentAmount = std::min(OwnAmount, Midpoint(MaxAmount, MinAmount));
    CurrentAmount = std::min(OwnAmount, CurrentAmount);
}

std::string VORN_BringInChips::ToJson() const {
    nlohmann::json j = {
        {"CountDownSeconds", CountDownSeconds},
        {"OwnAmount", OwnAmount},
        {"CurrentAmount", CurrentAmount},
        {"MinAmount", MinAmount},
        {"MaxAmount", MaxAmount},
        {"AutoRefillEachRound", AutoRefillEachRound},
        {"AutoRefillOnZero", AutoRefillOnZero},
    };
    return j.dump();
}

bool VORN_BringInChips::PopulateFromJson(std::string_view json) {
    nlohmann::json j = nlohmann::json::parse(json, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return false;
    VORN_BringInChips next = *this;
    if (auto it = j.find("CountDownSeconds"); it != j.end()) {
        if (!it->is_number()) return false;
        double v = it->get<double>();
        // The range is tested as a double, since converting a value such as 1e39 to float would be
        // undefined; the negated form also rejects NaN.
        if (!(v >= -std::numeric_limits<float>::max() && v <= std::numeric_limits<float>::max()))
            return false;
        next.CountDownSeconds = static_cast<float>(v);
    }
    if (!ReadAmount(j, "OwnAmount", next.OwnAmount) || !ReadAmount(j, "CurrentAmount", next.CurrentAmount) ||
        !ReadAmount(j, "MinAmount", next.MinAmount) || !ReadAmount(j, "MaxAmount", next.MaxAmount) ||
        !ReadFlag(j, "AutoRefillEachRound", next.AutoRefillEachRound) ||
        !ReadFlag(j, "AutoRefillOnZero", next.AutoRefillOnZero))
        return false;
    *this = next;
    return true;
}
