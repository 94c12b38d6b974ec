#pragma once
// The user's own scores, ranks and period start times, kept in the Player's preferences under the
// user id followed by a suffix, so every user of the device keeps his own eight keys. Belongs to the
// main thread; Load and Save queue their work there and may be called from any thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/core/DateTime.h"

class ScoreRankRecord {
public:
    static constexpr const char* KEY_SCORE = "_score";
    static constexpr const char* KEY_RANK = "_rank";
    static constexpr const char* KEY_SCORE_DAILY = "_score_daily";
    static constexpr const char* KEY_RANK_DAILY = "_rank_daily";
    static constexpr const char* KEY_TIME_DAILY = "_time_daily";
    static constexpr const char* KEY_SCORE_WEEKLY = "_score_weekly";
    static constexpr const char* KEY_RANK_WEEKLY = "_rank_weekly";
    static constexpr const char* KEY_TIME_WEEKLY = "_time_weekly";

    explicit ScoreRankRecord(std::string userId = {});
    // A copy is a record of its own: work queued for the original does not reach it.
    ScoreRankRecord(const ScoreRankRecord& o);
    ScoreRankRecord& operator=(const ScoreRankRecord& o);
    ~ScoreRankRecord() = default;

    std::string UserId;
    int64_t Score = 0;
    int32_t Rank = 0;
    int64_t ScoreDaily = 0;
    int32_t RankDaily = 0;
    int64_t ScoreWeekly = 0;
    int32_t RankWeekly = 0;
    platform::DateTime DailyStartTime;   // 00:00 of the day ScoreDaily counts
    platform::DateTime WeeklyStartTime;  // Sunday 00:00 of the week ScoreWeekly counts

    // Queued: reads the eight keys of the current Player's preferences, then calls afterLoadedAction.
    // Absent or malformed values read as 0 or the empty date-time. Without UserId nothing is read and
    // nothing is called. A record destroyed before the queued work runs is left alone.
    void Load(std::function<void()> afterLoadedAction);
    // Queued: writes the eight keys (nothing without UserId); the empty date-time is written as its
    // stamp, which reads back as the empty date-time.
    void Save();

    std::string ToString() const;

private:
    void LoadNow();
    void SaveNow() const;
    // Lets queued work tell that this record still exists (main thread only).
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};
