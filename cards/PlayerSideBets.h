#pragma once
// Every spectator's side bets of the current game, by user id.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cards/SideBet.h"

namespace platform {
class Table;
class Value;
}  // namespace platform

class PlayerSideBets {
public:
    // (uid, betAmount, wonAmount, gross return) of one settled spectator
    using PayoutAction = std::function<void(const std::string&, int64_t, int64_t, int64_t)>;

    void Clear() { sidebets.clear(); }
    // Creates the spectator's SideBet on first use and adds the bet to it.
    void AddSideBet(const std::string& uid, SideBetTarget target, float payout, int64_t betAmount,
                    int64_t unitAmount);
    // Settles every spectator; a failure while settling one is dropped and the next is settled.
    void MakePayout(const std::vector<SideBetTarget>& winTargets, const PayoutAction& payoutAction = nullptr);
    std::shared_ptr<SideBet> Find(const std::string& uid) const;

    // {uid: SideBet record}; sets the chips' orders.
    static std::optional<platform::Table> Serialize(PlayerSideBets& playerSideBets);
    // Replaces the SideBet of every user id the record holds; others stay as they were. Creates the
    // object when none is given. None, with nothing changed, when the record is not a table of
    // readable SideBet records keyed by text.
    static std::shared_ptr<PlayerSideBets> Deserialize(
        const platform::Value& data, const std::shared_ptr<PlayerSideBets>& playerSideBets = nullptr);

    std::map<std::string, std::shared_ptr<SideBet>> sidebets;
};
