#pragma once
// The last ranking answer of the web service, kept in memory: the user's three scores and ranks and
// six lists of ranked players (the best of all time, of the day and of the week, and those ranked
// just ahead of the user in each). From it the client estimates its ranks after further wins
// without asking the service each time. Main thread.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "account/ScoreRankUser.h"

class Ranking100 {
public:
    using List = std::optional<std::vector<ScoreRankUser>>;  // absent when the answer had none

    int64_t Score = 0;
    int64_t ScoreDaily = 0;
    int64_t ScoreWeekly = 0;
    int32_t Rank = 0;
    int32_t RankDaily = 0;
    int32_t RankWeekly = 0;
    List GlobalTop100;
    List GlobalFront100;
    List DailyTop100;
    List DailyFront100;
    List WeeklyTop100;
    List WeeklyFront100;

    // The record of the "ranking" member of a rank answer, its lists sorted by score, higher first.
    // Members without a field are ignored; a missing or null number stays 0, a missing or null list
    // absent. Numbers may come as JSON numbers or as decimal text. Throws std::invalid_argument for
    // text that is not a JSON object, and for a member or row of the wrong type or out of its range.
    static Ranking100 FromJson(std::string_view json);

    // The estimated rank of `score` against `ranks` (sorted, higher score first): 0 for a score of 0
    // or less; else the rank of the first row whose score is not higher (that row's rank when equal,
    // one less when the score is greater), the last row's rank plus one when every row is higher,
    // currentRank for an empty or absent list; at least 1.
    static int32_t FindRank(int32_t currentRank, int64_t score, const List& ranks);

    // Re-estimates the three ranks for the given scores; true when the service must be asked again:
    // the all-time front list is empty or absent, or the score reached its best row.
    bool NeedUpdateRanking(int64_t score, int64_t scoreDaily, int64_t scoreWeekly);

    void CopyRanks(const Ranking100& srcRankings);

    // Sorts by score, higher first; nothing for an absent list.
    static void SortList(List& list);
};
