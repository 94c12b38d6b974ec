/*
 * Builds the chip's JSON text in insertion order, which ordered_json keeps, ending with
 * NetWinAmount, computed at the call.
 */
#include "cards/SideBetChip.h"

#include <nlohmann/json.hpp>

std::string SideBetChip::ToString() const {
    nlohmann::ordered_json j;
    j["BetAmount"] = BetAmount;
    j["UnitAmount"] = UnitAmount;
    j["Target"] = static_cast<int32_t>(Target);
    j["Payout"] = Payout;
    j["IsShowWinLose"] = IsShowWinLose;
    j["Order"] = Order;
    j["NetWinAmount"] = NetWinAmount();
    return j.dump();
}
