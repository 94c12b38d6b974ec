/*
 * Loads and saves one user's record through the preferences, with the work moved to the main
 * thread. Load and Save queue a closure that first checks a weak reference to m_alive, then
 * UserId, and only then calls LoadNow or SaveNow. The user id is read when the closure runs, not
 * when it is queued. Both workers must use the same key and the same value kind for a field.
 */
#include "account/ScoreRankRecord.h"

#include <fmt/format.h>

#include <utility>

#include "foundation/core/DateTimeHelper.h"
#include "foundation/core/Loom.h"
#include "foundation/core/VORN_ActionHelper.h"
#include "foundation/core/VORN_FormatHelper.h"
#include "platform/runtime/Player.h"
#include "platform/runtime/Preferences.h"

ScoreRankRecord::ScoreRankRecord(std::string userId) : UserId(std::move(userId)) {}

// m_alive is deliberately not in the list, so the copy gets a fresh token. With a shared one, a
// living copy would make the destroyed original look alive, and its queued work would use a
// dangling pointer.
ScoreRankRecord::ScoreRankRecord(const ScoreRankRecord& o)
    : UserId(o.UserId),
      Score(o.Score),
      Rank(o.Rank),
      ScoreDaily(o.ScoreDaily),
      RankDaily(o.RankDaily),
      ScoreWeekly(o.ScoreWeekly),
      RankWeekly(o.RankWeekly),
      DailyStartTime(o.DailyStartTime),
      WeeklyStartTime(o.WeeklyStartTime) {}

// The token is left alone here too: work already queued for this object still runs and sees the
// assigned values, including the new UserId.
ScoreRankRecord& ScoreRankRecord::operator=(const ScoreRankRecord& o) {
    UserId = o.UserId;
    Score = o.Score;
    Rank = o.Rank;
    ScoreDaily = o.ScoreDaily;
    RankDaily = o.RankDaily;
    ScoreWeekly = o.ScoreWeekly;
    RankWeekly = o.RankWeekly;
    DailyStartTime = o.DailyStartTime;
    WeeklyStartTime = o.WeeklyStartTime;
    return *this;
}

void ScoreRankRecord::Load(std::function<void()> afterLoadedAction) {
    std::weak_ptr<int> alive = m_alive;
    Loom::QueueOnMainThread([this, alive, after = std::move(afterLoadedAction)] {
        // The order matters: UserId belongs to this object and may be touched only once the token
        // shows that it still exists.
        if (alive.expired() || UserId.empty()) return;
        LoadNow();
        VORN_ActionHelper::CallNextAction(after);
    });
}

// Writes the values the record holds when the queued work runs, so changes made in between are
// saved as well.
void ScoreRankRecord::Save() {
    std::weak_ptr<int> alive = m_alive;
    Loom::QueueOnMainThread([this, alive] {
        if (alive.expired() || UserId.empty()) return;
        SaveNow();
    });
}

void ScoreRankRecord::LoadNow() {
    platform::Preferences& prefs = platform::Player::Require().Prefs();
    // Scores are 64-bit and kept as decimal text, while the 32-bit ranks use the integer entries.
    // For user "42" the total score is under "42_score".
    const auto score = [&](const char* key) {
        return VORN_FormatHelper::SafeParseLong(prefs.GetString(UserId + key, "0"), 0);
    };
    const auto time = [&](const char* key) {
        return DateTimeHelper::DateTimeFromSimpleStampString(prefs.GetString(UserId + key, ""));
    };
    Score = score(KEY_SCORE);
    Rank = prefs.GetInt(UserId + KEY_RANK, 0);
    ScoreDaily = score(KEY_SCORE_DAILY);
    RankDaily = prefs.GetInt(UserId + KEY_RANK_DAILY, 0);
    DailyStartTime = time(KEY_TIME_DAILY);
    ScoreWeekly = score(KEY_SCORE_WEEKLY);
    RankWeekly = prefs.GetInt(UserId + KEY_RANK_WEEKLY, 0);
    WeeklyStartTime = time(KEY_TIME_WEEKLY);
}

void ScoreRankRecord::SaveNow() const {
    platform::Preferences& prefs = platform::Player::Require().Prefs();
    prefs.SetString(UserId + KEY_SCORE, std::to_string(Score));
    prefs.SetInt(UserId + KEY_RANK, Rank);
    prefs.SetString(UserId + KEY_SCORE_DAILY, std::to_string(ScoreDaily));
    prefs.SetInt(UserId + KEY_RANK_DAILY, RankDaily);
    // Times are stored in the stamp form that LoadNow parses; the format used by ToString is not
    // read back.
    prefs.SetString(UserId + KEY_TIME_DAILY, DateTimeHelper::GetSimpleStampString(DailyStartTime));
    prefs.SetString(UserId + KEY_SCORE_WEEKLY, std::to_string(ScoreWeekly));
    prefs.SetInt(UserId + KEY_RANK_WEEKLY, RankWeekly);
    prefs.SetString(UserId + KEY_TIME_WEEKLY, DateTimeHelper::GetSimpleStampString(WeeklyStartTime));
}

std::string ScoreRankRecord::ToString() const {
    return fmt::format(
        "ScoreRankRecord: Score={0}, Rank={1}, ScoreDaily={2}, RankDaily={3}, DailyStartTime={4}, "
        "ScoreWeekly={5}, RankWeekly={6}, WeeklyStartTime={7}",
        Score, Rank, ScoreDaily, RankDaily, DateTimeHelper::GetDateTimeString(DailyStartTime), ScoreWeekly,
        RankWeekly, DateTimeHelper::GetDateTimeString(WeeklyStartTime));
}
