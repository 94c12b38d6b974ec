/*
 * Parses a ranking answer strictly and then estimates ranks locally from its lists. FromJson reads
 * each known member through helpers that throw on bad data, and sorts the lists at the end,
 * because FindRank takes the first fitting row of a descending list. NeedUpdateRanking writes its
 * estimates back into the rank fields, so each one is the fallback for the next call. The three
 * score fields are not filled by FromJson and stay 0 there.
 */
#include "account/Ranking100.h"

#include <algorithm>
#include <limits>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "foundation/core/VORN_FormatHelper.h"

namespace {

using nlohmann::json;

// A number member: a JSON integer or decimal text within T's range; null reads as 0.
template <class T>
T ReadNumber(const json& v, const char* name) {
    // Stays empty for any other JSON type, such as a fraction or a boolean, which the check below
    // then rejects.
    std::optional<int64_t> n;
    if (v.is_null()) return 0;
    if (v.is_number_integer()) {
        // An unsigned value above the int64_t maximum would turn negative when read as signed.
        // 9223372036854775808 is therefore left empty and rejected.
        if (v.is_number_unsigned() &&
            v.get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
            n.reset();
        else
            n = v.get<int64_t>();
    } else if (v.is_string()) {
        n = VORN_FormatHelper::TryParseLong(v.get_ref<const std::string&>());
    }
    // The emptiness test must come first, as the others read the value. 3000000000 passes as a
    // score (int64_t) but throws as a rank (int32_t).
    if (!n || *n < std::numeric_limits<T>::min() || *n > std::numeric_limits<T>::max())
        throw std::invalid_argument(std::string("ranking: bad number in ") + name);
    return static_cast<T>(*n);
}

// A text member: a JSON string; null reads as empty text.
std::string ReadText(const json& v, const char* name) {
    if (v.is_null()) return {};
    if (!v.is_string()) throw std::invalid_argument(std::string("ranking: bad text in ") + name);
    return v.get<std::string>();
}

// Null gives an absent list, while "[]" gives a present but empty one. In a row, unknown members
// are skipped and missing ones keep their defaults; one bad row rejects the whole answer.
Ranking100::List ReadList(const json& v, const char* name) {
    if (v.is_null()) return std::nullopt;
    if (!v.is_array()) throw std::invalid_argument(std::string("ranking: ") + name + " is not a list");
    std::vector<ScoreRankUser> rows;
    rows.reserve(v.size());
    for (const json& row : v) {
        if (!row.is_object())
            throw std::invalid_argument(std::string("ranking: a row of ") + name + " is not an object");
        ScoreRankUser u;
        for (const auto& [key, value] : row.items()) {
            if (key == "u")
                u.u = ReadText(value, "u");
            else if (key == "n")
                u.n = ReadText(value, "n");
            else if (key == "s")
                u.s = ReadNumber<int64_t>(value, "s");
            else if (key == "r")
                u.r = ReadNumber<int32_t>(value, "r");
        }
        rows.push_back(std::move(u));
    }
    return rows;
}

// Takes 64 bits so that a rank of 2147483647 plus one can be formed without overflow before it is
// cut back. At the low end, beating rank 1 gives 0, which becomes 1.
int32_t ClampRank(int64_t rank) {
    return static_cast<int32_t>(std::clamp<int64_t>(rank, 1, std::numeric_limits<int32_t>::max()));
}

}  // namespace

Ranking100 Ranking100::FromJson(std::string_view text) {
    // With exceptions switched off, malformed text yields a discarded value. That is not an
    // object, so it ends in the same invalid_argument as a wrong top-level type.
    const json doc = json::parse(text, nullptr, false);
    if (!doc.is_object()) throw std::invalid_argument("ranking: not a JSON object");
    Ranking100 r;
    // The answer's member names mapped to the fields; the rows keep their own names.
    for (const auto& [key, value] : doc.items()) {
        if (key == "rank_all")
            r.Rank = ReadNumber<int32_t>(value, "rank_all");
        else if (key == "rank_day")
            r.RankDaily = ReadNumber<int32_t>(value, "rank_day");
        else if (key == "rank_week")
            r.RankWeekly = ReadNumber<int32_t>(value, "rank_week");
        else if (key == "rank_all_top")
            r.GlobalTop100 = ReadList(value, "rank_all_top");
        else if (key == "rank_all_front")
            r.GlobalFront100 = ReadList(value, "rank_all_front");
        else if (key == "rank_day_top")
            r.DailyTop100 = ReadList(value, "rank_day_top");
        else if (key == "rank_day_front")
            r.DailyFront100 = ReadList(value, "rank_day_front");
        else if (key == "rank_week_top")
            r.WeeklyTop100 = ReadList(value, "rank_week_top");
        else if (key == "rank_week_front")
            r.WeeklyFront100 = ReadList(value, "rank_week_front");
    }
    for (List* list : {&r.GlobalTop100, &r.GlobalFront100, &r.DailyTop100, &r.DailyFront100, &r.WeeklyTop100,
                       &r.WeeklyFront100})
        SortList(*list);
    return r;
}

// For rows with scores 900, 700, 500 and ranks 4, 5, 6: a score of 700 gives 5, 800 gives 5 - 1 =
// 4, and 400 passes every row and gives 6 + 1 = 7.
int32_t Ranking100::FindRank(int32_t currentRank, int64_t score, const List& ranks) {
    // No score, no rank: this holds whatever the list says.
    if (score <= 0) return 0;
    if (!ranks) return ClampRank(currentRank);
    int64_t rank = currentRank;
    bool found = false;
    for (const ScoreRankUser& row : *ranks) {
        if (row.s > score) continue;
        rank = row.s == score ? int64_t{row.r} : int64_t{row.r} - 1;
        found = true;
        break;
    }
    // The flag separates "every row is higher" from "no rows", where currentRank stands.
    if (!found && !ranks->empty()) rank = int64_t{ranks->back().r} + 1;
    return ClampRank(rank);
}

bool Ranking100::NeedUpdateRanking(int64_t score, int64_t scoreDaily, int64_t scoreWeekly) {
    Rank = FindRank(Rank, score, GlobalFront100);
    // False only while the score is below the first row: with 900 on top, 899 needs no new request
    // and 900 does. Daily and weekly scores do not influence the result, but their ranks are still
    // updated.
    const bool need = !(GlobalFront100 && !GlobalFront100->empty() && score < GlobalFront100->front().s);
    RankDaily = FindRank(RankDaily, scoreDaily, DailyFront100);
    RankWeekly = FindRank(RankWeekly, scoreWeekly, WeeklyFront100);
    return need;
}

// Scores and lists of this record stay as they were.
void Ranking100::CopyRanks(const Ranking100& srcRankings) {
    Rank = srcRankings.Rank;
    RankDaily = srcRankings.RankDaily;
    RankWeekly = srcRankings.RankWeekly;
}

void Ranking100::SortList(List& list) {
    if (!list) return;
    // Stable, so rows with equal scores keep the order in which they arrived, and FindRank reads
    // the rank of the first of them.
    std::stable_sort(list->begin(), list->end(),
                     [](const ScoreRankUser& a, const ScoreRankUser& b) { return a.CompareTo(b) < 0; });
}
