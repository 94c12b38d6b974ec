#pragma once
// One table as the lobby lists it: the catalogue row's values, the game kind and running number the
// lobby gives it, its time-outs, and the names of its realtime rooms. All rooms of one table, kind,
// speed and language share RoomTypeName as the beginning of their names.

#include <cstdint>
#include <string>

#include "foundation/shell/GAME_TABLE_TYPE.h"
#include "foundation/shell/GameletType.h"

namespace platform {
class RandomSource;
}
class GameTableInfo;

class GameTableConfig {
public:
    // The random suffix of a room name: 1 to 9999.
    static constexpr int kRoomSuffixMin = 1;
    static constexpr int kRoomSuffixMax = 9999;

    ::GameletType GameletType = ::GameletType::NONE;
    GAME_TABLE_TYPE TableType = GAME_TABLE_TYPE::NONE;
    int32_t No = 0;  // position among the visible rows of its file, from 0
    std::string RoomName;
    std::string NetworkRoomName;  // the game code and RoomName, joined by the lobby
    int64_t MinBet = 0;
    int64_t MaxBet = 0;
    int64_t MinBringInChips = 0;
    int64_t MaxBringInChips = 0;
    bool IsVipOnly = false;
    int32_t RoomCount = 0;
    int32_t RoomUsedCount = 0;
    int32_t RoomRandomUsedCount = 0;  // usage shown in the table list; drawn by the lobby
    bool IsFastSpeed = false;
    bool IsNpc = false;
    int32_t MinGamePlayerCount = 0;
    int32_t MaxGamePlayerCount = 0;
    int64_t EntryFee = 0;
    int32_t Prize = 0;
    int32_t PrizeRatio = 0;
    int32_t Rounds = 0;
    int64_t RoundChips = 0;
    // Seconds, set by the lobby by game kind, table kind and speed.
    int32_t TimeoutForBringInChips = 0;
    int32_t TimeoutForBet = 0;
    int32_t TimeoutForPlayCard = 0;
    int32_t TimeoutForSideBet = 0;
    int32_t TimeoutForRecycleCards = 0;

    // The values a config takes from its catalogue row: the table kind, the name in the current
    // Player's language zone, bets, bring-in limits, flags, counts, speed and the rounds values. The
    // lobby sets the rest (kind, number, network name, shown usage, time-outs).
    static GameTableConfig FromTableInfo(const GameTableInfo& row);

    // "B", "M", "S", "R" for the four table kinds, "U" for any other value.
    static std::string TableTypeName(GAME_TABLE_TYPE tableType);
    std::string TableTypeName() const { return TableTypeName(TableType); }
    // NetworkRoomName, TableTypeName and "Fast" or "Slow", joined by "_".
    std::string RoomTypeName() const;
    // RoomTypeName, "_" and a number from 1 to 9999 from the current Player's random source (a new
    // one at each call).
    std::string RoomNameWithSpeedRandom() const;
    std::string RoomNameWithSpeedRandom(platform::RandomSource& random) const;
    // The longest of the bring-in, bet, play-card and side-bet time-outs (the recycle time-out is
    // not one a player waits on); the table game's watchdog uses it.
    int32_t MaxTimeout() const;

    // The fields as a JSON object, in declared order (enumerations as their numbers).
    std::string ToString() const;
};
