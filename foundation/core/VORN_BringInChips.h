#pragma once
// The bring-in dialog's value: how many chips the user brings to a table and whether the seat
// refills itself. Its fields are also the member names of its stored JSON form.

#include <cstdint>
#include <string>
#include <string_view>

class VORN_BringInChips {
public:
    float CountDownSeconds = 0;
    int64_t OwnAmount = 0;
    int64_t CurrentAmount = 0;
    int64_t MinAmount = 0;
    int64_t MaxAmount = 0;
    bool AutoRefillEachRound = false;
    bool AutoRefillOnZero = false;

    VORN_BringInChips() = default;
    // CurrentAmount = min(own, (min + max) / 2); both refill flags on.
    VORN_BringInChips(float seconds, int64_t own, int64_t min, int64_t max);

    // Caps the limits at OwnAmount, resets an amount outside them to min(own, (min + max) / 2),
    // then caps the amount at OwnAmount.
    void CheckCurrentAmount();

    // One JSON object with every field by name.
    std::string ToJson() const;
    // Overwrites the fields that the JSON object holds. Nothing changes, and false is returned, for
    // text that is not an object or that holds a member of the wrong type.
    bool PopulateFromJson(std::string_view json);

    bool operator==(const VORN_BringInChips&) const = default;
};
