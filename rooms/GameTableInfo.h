#pragma once
// One row of the table catalogue: a table as its CSV file describes it. The lobby turns each visible
// row into a GameTableConfig.

#include <cstdint>
#include <string>

#include "foundation/core/GameUtils.h"
#include "foundation/shell/GAME_TABLE_TYPE.h"

class GameTableInfo {
public:
    // A count-down shorter than this makes the table fast.
    static constexpr int32_t kFastCountDownBelow = 10;

    GAME_TABLE_TYPE GameTableType = GAME_TABLE_TYPE::NONE;  // the kind of the file the row came from
    std::string TableNameEN;
    std::string TableNameCN;
    std::string TableNameTW;
    int64_t MinBet = 0;
    int64_t MaxBet = 0;
    int64_t MinBringInChips = 0;
    int64_t MaxBringInChips = 0;
    int32_t CountDownSeconds = 0;
    bool IsVipOnly = false;
    std::string RoomIdPrefix;  // kept; nothing uses it
    int32_t RoomCount = 0;     // the top of the table's usage gauge
    int32_t RoomUsedCount = 0;
    int32_t MaxRandomUsedCount = 0;  // a copy of "used"; nothing reads it
    bool IsNpc = false;
    bool IsVisible = false;
    int32_t MinGamePlayerCount = 0;
    int32_t MaxGamePlayerCount = 0;
    // Rounds tables only; 0 on rows without an "entry_fee" column.
    int64_t EntryFee = 0;
    int32_t Prize = 0;
    int32_t PrizeRatio = 0;  // percent of the pooled entry fees paid as prize
    int32_t Rounds = 0;
    int64_t RoundChips = 0;

    // The name in the language zone of the current Player's system language.
    std::string TableName() const;
    // TW for ZH_TW, CN for ZH_CN, EN otherwise.
    const std::string& TableName(LANGUAGE_TYPE zone) const;

    bool IsFastSpeed() const { return CountDownSeconds < kFastCountDownBelow; }
};
