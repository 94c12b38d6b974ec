/*
 * Keeps one shared SideBet per user id and passes betting, settlement and record conversion on to
 * it. Bets gather through AddSideBet, MakePayout walks the map in user id order and reports each
 * result through the callback, and Serialize and Deserialize turn the map into a table and back.
 * Null entries are skipped when settling and writing.
 */
#include "cards/PlayerSideBets.h"

#include <exception>

#include "cards/CardsHost.h"
#include "platform/core/Value.h"

void PlayerSideBets::AddSideBet(const std::string& uid, SideBetTarget target, float payout, int64_t betAmount,
                                int64_t unitAmount) {
    // Indexing inserts a null pointer for a new user id, so it must be filled before the call
    // below.
    auto& sideBet = sidebets[uid];
    if (!sideBet) sideBet = std::make_shared<SideBet>();
    sideBet->AddSideBet(target, payout, betAmount, unitAmount);
}

void PlayerSideBets::MakePayout(const std::vector<SideBetTarget>& winTargets,
                                const PayoutAction& payoutAction) {
    for (const auto& [uid, sideBet] : sidebets) {
        // The try sits inside the loop so that an exception from the settlement or from the
        // callback ends only this user's turn.
        try {
            if (!sideBet) continue;
            int64_t betAmount = 0, wonAmount = 0;
            int64_t gross = sideBet->MakePayout(winTargets, betAmount, wonAmount);
            if (payoutAction) payoutAction(uid, betAmount, wonAmount, gross);
        } catch (const std::exception& e) {
            CardsHost::Failure(e, "PlayerSideBets.MakePayout");
        }
    }
}

std::shared_ptr<SideBet> PlayerSideBets::Find(const std::string& uid) const {
    auto it = sidebets.find(uid);
    return it == sidebets.end() ? nullptr : it->second;
}

std::optional<platform::Table> PlayerSideBets::Serialize(PlayerSideBets& playerSideBets) {
    platform::Table t;
    for (const auto& [uid, sideBet] : playerSideBets.sidebets) {
        if (!sideBet) continue;
        auto record = SideBet::Serialize(*sideBet);
        // One record that cannot be written fails the whole table instead of silently leaving out
        // that user's bets.
        if (!record) return std::nullopt;
        t.Set(uid, std::move(*record));
    }
    return t;
}

std::shared_ptr<PlayerSideBets> PlayerSideBets::Deserialize(
    const platform::Value& data, const std::shared_ptr<PlayerSideBets>& playerSideBets) {
    const platform::Table* t = data.AsTable();
    if (!t) return nullptr;
    // Entries are collected here first, so an unreadable third entry returns before the first two
    // have touched the given object.
    std::vector<std::pair<std::string, std::shared_ptr<SideBet>>> read;
    read.reserve(t->Size());
    for (const auto& e : *t) {
        const std::string* uid = e.key.AsString();
        if (!uid) return nullptr;
        auto sideBet = SideBet::Deserialize(e.value, std::shared_ptr<SideBet>());
        if (!sideBet) return nullptr;
        read.emplace_back(*uid, std::move(sideBet));
    }
    std::shared_ptr<PlayerSideBets> out =
        playerSideBets ? playerSideBets : std::make_shared<PlayerSideBets>();
    for (auto& [uid, sideBet] : read) out->sidebets[uid] = std::move(sideBet);
    return out;
}
