/*
 * Builds a table's config from its catalogue row and derives from it the room names, the longest
 * time-out and a JSON text. FromTableInfo fills only part of the fields; the room names also need
 * NetworkRoomName, which has to be set before they are asked for. RoomTypeName gives the fixed
 * beginning of a name, and RoomNameWithSpeedRandom adds a random number to it.
 */
#include "rooms/GameTableConfig.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "platform/core/Random.h"
#include "platform/runtime/Player.h"
#include "rooms/GameTableInfo.h"

GameTableConfig GameTableConfig::FromTableInfo(const GameTableInfo& row) {
    GameTableConfig c;
    c.TableType = row.GameTableType;
    // The name is chosen once and stored as text, so a later change of language does not alter an
    // existing config.
    c.RoomName = row.TableName();
    c.MinBet = row.MinBet;
    c.MaxBet = row.MaxBet;
    c.MinBringInChips = row.MinBringInChips;
    c.MaxBringInChips = row.MaxBringInChips;
    c.IsVipOnly = row.IsVipOnly;
    c.RoomCount = row.RoomCount;
    c.RoomUsedCount = row.RoomUsedCount;
    // Only the resulting flag is carried over; the row's CountDownSeconds itself is not.
    c.IsFastSpeed = row.IsFastSpeed();
    c.IsNpc = row.IsNpc;
    c.MinGamePlayerCount = row.MinGamePlayerCount;
    c.MaxGamePlayerCount = row.MaxGamePlayerCount;
    c.EntryFee = row.EntryFee;
    c.Prize = row.Prize;
    c.PrizeRatio = row.PrizeRatio;
    c.Rounds = row.Rounds;
    c.RoundChips = row.RoundChips;
    return c;
}

std::string GameTableConfig::TableTypeName(GAME_TABLE_TYPE tableType) {
    // These letters become part of the room names, so changing one gives the table's rooms a
    // different beginning from those of clients still using the old letter.
    switch (tableType) {
        case GAME_TABLE_TYPE::ONE_ON_ONE:
            return "B";
        case GAME_TABLE_TYPE::MULTIPLAYERS:
            return "M";
        case GAME_TABLE_TYPE::SIDE_BET:
            return "S";
        case GAME_TABLE_TYPE::ROUNDS:
            return "R";
        default:
            return "U";
    }
}

std::string GameTableConfig::RoomTypeName() const {
    // For a NetworkRoomName of "X", a fast side-bet table gives "X_S_Fast".
    return NetworkRoomName + "_" + TableTypeName() + "_" + (IsFastSpeed ? "Fast" : "Slow");
}

std::string GameTableConfig::RoomNameWithSpeedRandom(platform::RandomSource& random) const {
    // Range leaves out its upper bound, hence the + 1: the call is Range(1, 10000) and can return
    // 9999. The number is not padded, as in "X_S_Fast_7", and nothing here checks whether a room
    // of that name exists.
    return RoomTypeName() + "_" + std::to_string(random.Range(kRoomSuffixMin, kRoomSuffixMax + 1));
}

std::string GameTableConfig::RoomNameWithSpeedRandom() const {
    if (platform::Player* p = platform::Player::Current()) return RoomNameWithSpeedRandom(p->Random());
    // Without a current Player a source made for this one call supplies the number.
    platform::RandomSource fresh;
    return RoomNameWithSpeedRandom(fresh);
}

int32_t GameTableConfig::MaxTimeout() const {
    // Time-outs of 10, 15, 20 and 5 give 20; before they are set the result is 0.
    return std::max({TimeoutForBringInChips, TimeoutForBet, TimeoutForPlayCard, TimeoutForSideBet});
}

std::string GameTableConfig::ToString() const {
    // The ordered variant keeps keys as inserted, where plain nlohmann::json would sort them by
    // name, so the assignments below fix the output order. A new field must be added here by hand
    // to appear.
    nlohmann::ordered_json j;
    j["GameletType"] = static_cast<int32_t>(GameletType);
    j["TableType"] = static_cast<int32_t>(TableType);
    j["No"] = No;
    j["RoomName"] = RoomName;
    j["NetworkRoomName"] = NetworkRoomName;
    j["MinBet"] = MinBet;
    j["MaxBet"] = MaxBet;
    j["MinBringInChips"] = MinBringInChips;
    j["MaxBringInChips"] = MaxBringInChips;
    j["IsVipOnly"] = IsVipOnly;
    j["RoomCount"] = RoomCount;
    j["RoomUsedCount"] = RoomUsedCount;
    j["RoomRandomUsedCount"] = RoomRandomUsedCount;
    j["IsFastSpeed"] = IsFastSpeed;
    j["IsNpc"] = IsNpc;
    j["MinGamePlayerCount"] = MinGamePlayerCount;
    j["MaxGamePlayerCount"] = MaxGamePlayerCount;
    j["EntryFee"] = EntryFee;
    j["Prize"] = Prize;
    j["PrizeRatio"] = PrizeRatio;
    j["Rounds"] = Rounds;
    j["RoundChips"] = RoundChips;
    j["TimeoutForBringInChips"] = TimeoutForBringInChips;
    j["TimeoutForBet"] = TimeoutForBet;
    j["TimeoutForPlayCard"] = TimeoutForPlayCard;
    j["TimeoutForSideBet"] = TimeoutForSideBet;
    j["TimeoutForRecycleCards"] = TimeoutForRecycleCards;
    // Names from a file may hold bytes that are not UTF-8; they are replaced, not thrown on.
    return j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}
