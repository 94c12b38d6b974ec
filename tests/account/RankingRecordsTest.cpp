/*
 * Covers the ranking lists and the stored score records. The ranking tests are pure: JSON or
 * hand-made rows go in, and the estimated ranks and the decision to ask the service again come
 * out. The record tests need a Player with a Loom, because a save or load asked for on another
 * thread is queued and runs in the next Step. Records share one Preferences store and are kept
 * apart by the owner's id at the front of each key.
 */
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "account/Ranking100.h"
#include "account/ScoreRankRecord.h"
#include "account/ScoreRankUser.h"
#include "foundation/core/Loom.h"
#include "platform/core/DateTime.h"
#include "platform/runtime/Player.h"
#include "platform/runtime/Preferences.h"
#include "tests/support/StrictMode.h"
#include "tests/support/TempFolder.h"

namespace {

using platform::DateTime;

// Takes pairs as (rank, score), while ScoreRankUser takes the score before the rank. The result is
// a present list even for no rows, which differs from a default-made List, the absent one.
Ranking100::List Rows(std::vector<std::pair<int32_t, int64_t>> rankScore) {
    std::vector<ScoreRankUser> rows;
    for (auto [r, s] : rankScore) rows.push_back(ScoreRankUser{"u" + std::to_string(r), "n", s, r});
    return rows;
}

TEST(Ranking100, FromJsonMapsTheAnswerNamesAndSortsEveryList) {
    // Numbers may come as text ("3", "30") and unknown members are ignored. The rows are given out
    // of order on purpose: "b" with score 30 must move ahead of "a" with 10, and "e" with 8 ahead
    // of "d" with 1.
    const Ranking100 r = Ranking100::FromJson(R"({
        "rank_all": 12, "rank_day": "3", "rank_week": 7, "score": 999, "unknown": {"x": 1},
        "rank_all_top": [{"u":"a","n":"Ann","s":10,"r":2},{"u":"b","n":"小明","s":"30","r":1}],
        "rank_all_front": [{"u":"c","n":"C","s":5,"r":11}],
        "rank_day_top": [], "rank_day_front": null,
        "rank_week_top": [{"u":"d","s":1,"r":9},{"u":"e","n":"E","s":8,"r":8,"extra":true}]
    })");
    EXPECT_EQ(r.Rank, 12);
    EXPECT_EQ(r.RankDaily, 3);
    EXPECT_EQ(r.RankWeekly, 7);
    // The scores come from the reply's own members, not from the ranking object.
    EXPECT_EQ(r.Score, 0);
    ASSERT_TRUE(r.GlobalTop100);
    ASSERT_EQ(r.GlobalTop100->size(), 2u);
    EXPECT_EQ((*r.GlobalTop100)[0].UserId(), "b");
    EXPECT_EQ((*r.GlobalTop100)[0].Nickname(), "小明");
    EXPECT_EQ((*r.GlobalTop100)[0].Score(), 30);
    EXPECT_EQ((*r.GlobalTop100)[0].Rank(), 1);
    EXPECT_EQ((*r.GlobalTop100)[1].UserId(), "a");
    ASSERT_TRUE(r.GlobalFront100);
    EXPECT_EQ((*r.GlobalFront100)[0].Rank(), 11);
    ASSERT_TRUE(r.DailyTop100);
    // An empty array gives a present, empty list; null, as for the daily front, or a missing
    // member, as for the weekly front, gives an absent one.
    EXPECT_TRUE(r.DailyTop100->empty());
    EXPECT_FALSE(r.DailyFront100);
    ASSERT_TRUE(r.WeeklyTop100);
    EXPECT_EQ((*r.WeeklyTop100)[0].UserId(), "e");
    EXPECT_EQ((*r.WeeklyTop100)[1].Nickname(), "");
    EXPECT_FALSE(r.WeeklyFront100);
}

TEST(Ranking100, RankAllFillsRankAndLeavesTheListsAlone) {
    const Ranking100 r = Ranking100::FromJson(R"({"rank_all": 4})");
    EXPECT_EQ(r.Rank, 4);
    EXPECT_FALSE(r.GlobalTop100);
    EXPECT_FALSE(r.GlobalFront100);
    const Ranking100 lists = Ranking100::FromJson(R"({"rank_all_top":[{"s":1,"r":1}],"rank_all_front":[]})");
    EXPECT_EQ(lists.Rank, 0);
    EXPECT_TRUE(lists.GlobalTop100);
    EXPECT_TRUE(lists.GlobalFront100);
}

TEST(Ranking100, FromJsonRefusesWhatIsNotARanking) {
    // Besides broken JSON and wrong types, two numbers are out of range for a 32-bit rank:
    // 4294967296 is 2^32, and 3000000000 is above 2147483647. One bad row is enough to refuse the
    // whole answer.
    for (const char* text :
         {"", "null", "[1]", "\"x\"", "{", R"({"rank_all":"high"})", R"({"rank_all":4294967296})",
          R"({"rank_all_top":{"u":"a"}})", R"({"rank_day_top":[5]})", R"({"rank_week_front":[{"s":true}]})",
          R"({"rank_all_top":[{"r":3000000000}]})", R"({"rank_all_top":[{"u":7}]})"})
        EXPECT_THROW(Ranking100::FromJson(text), std::invalid_argument) << text;
}

TEST(Ranking100, FindRankEstimatesAgainstTheFrontList) {
    // A score equal to a row takes that row's rank, and one between two rows takes the rank of the
    // better row: 95 lies between 100 and 90 and gives 5. Above the best row it is that rank less
    // one (120 gives 4), below the last row that rank plus one (70 gives 8).
    const Ranking100::List front = Rows({{5, 100}, {6, 90}, {7, 80}});
    struct Case {
        int32_t currentRank;
        int64_t score;
        const Ranking100::List* list;
        int32_t rank;
    };
    // With no rows to compare, present or absent, the current rank is kept but raised to at least
    // 1: 9 stays 9, while 0 and -3 become 1.
    const Ranking100::List empty = Rows({});
    const Ranking100::List absent;
    const Ranking100::List top = Rows({{1, 100}, {2, 50}});
    // One less than the smallest rank must end at 1, and one more than the largest must stay at
    // the largest.
    const Ranking100::List extreme = Rows({{std::numeric_limits<int32_t>::min(), 10}});
    const Ranking100::List last = Rows({{std::numeric_limits<int32_t>::max(), 10}});
    for (const Case& c : {
             Case{9, 90, &front, 6},
             Case{9, 95, &front, 5},
             Case{9, 100, &front, 5},
             Case{9, 120, &front, 4},
             Case{9, 85, &front, 6},
             Case{9, 70, &front, 8},
             Case{9, 0, &front, 0},
             Case{9, -5, &front, 0},
             // A score of nothing has no rank whatever the list or the current rank say.
             Case{9, 0, &absent, 0},
             Case{9, 0, &empty, 0},
             Case{9, 50, &empty, 9},
             Case{0, 50, &empty, 1},
             Case{9, 50, &absent, 9},
             Case{-3, 50, &absent, 1},
             // Above the best: at least 1.
             Case{9, 150, &top, 1},
             Case{9, 100, &top, 1},
             // Ranks from the service at the ends of the range do not overflow.
             Case{9, 20, &extreme, 1},
             Case{9, 5, &last, std::numeric_limits<int32_t>::max()},
         })
        EXPECT_EQ(Ranking100::FindRank(c.currentRank, c.score, *c.list), c.rank)
            << c.currentRank << " " << c.score;
}

TEST(Ranking100, NeedUpdateRankingAsksWhenTheBestRowAheadIsReached) {
    struct Case {
        int64_t score;
        bool front;  // the cached front list (5,100), (6,90), (7,80); else none
        bool absentList;
        bool need;
        int32_t rank;
    };
    // Only reaching the best cached score asks for an update: 99 against 100 does not, 100 does.
    // Without front rows there is nothing to compare, so it always asks, and rank 3 is kept unless
    // the score is 0, which has no rank.
    for (const Case& c :
         {Case{99, true, false, false, 5}, Case{100, true, false, true, 5}, Case{130, true, false, true, 4},
          Case{70, true, false, false, 8}, Case{99, false, false, true, 3}, Case{99, false, true, true, 3},
          Case{0, false, true, true, 0}}) {
        Ranking100 r;
        r.Rank = 3;
        r.RankDaily = 4;
        r.RankWeekly = 5;
        if (c.front)
            r.GlobalFront100 = Rows({{5, 100}, {6, 90}, {7, 80}});
        else if (!c.absentList)
            r.GlobalFront100 = Rows({});
        r.DailyFront100 = Rows({{2, 40}});
        // The daily score 50 beats its best row (2,40), giving rank 1, and the weekly score 0
        // gives rank 0. Passing 40 does not ask for an update, as the cases with need false show.
        EXPECT_EQ(r.NeedUpdateRanking(c.score, 50, 0), c.need) << c.score;
        EXPECT_EQ(r.Rank, c.rank) << c.score;
        // The daily and weekly lists only move their own ranks.
        EXPECT_EQ(r.RankDaily, 1) << c.score;
        EXPECT_EQ(r.RankWeekly, 0) << c.score;
    }
}

TEST(Ranking100, CopyRanksAndSortList) {
    Ranking100 src;
    src.Rank = 1;
    src.RankDaily = 2;
    src.RankWeekly = 3;
    src.Score = 77;
    Ranking100 dst;
    dst.CopyRanks(src);
    EXPECT_EQ(dst.Rank, 1);
    EXPECT_EQ(dst.RankDaily, 2);
    EXPECT_EQ(dst.RankWeekly, 3);
    // The score is left out of the copy, although the source holds 77.
    EXPECT_EQ(dst.Score, 0);

    Ranking100::List list = Rows({{3, 10}, {1, 30}, {2, 20}});
    Ranking100::SortList(list);
    EXPECT_EQ((*list)[0].Rank(), 1);
    EXPECT_EQ((*list)[2].Rank(), 3);
    Ranking100::List none;
    Ranking100::SortList(none);
    EXPECT_FALSE(none);
    // Negative means "comes first", so the higher score leads. The rank plays no part: equal
    // scores with ranks 0 and 9 compare as equal.
    EXPECT_LT((ScoreRankUser{"", "", 5, 0}.CompareTo(ScoreRankUser{"", "", 4, 0})), 0);
    EXPECT_EQ((ScoreRankUser{"", "", 5, 0}.CompareTo(ScoreRankUser{"", "", 5, 9})), 0);
}

// A Player on a given root with a Loom in its scene, current on this thread while it lives.
struct Phone {
    std::unique_ptr<platform::Player> player;
    std::optional<platform::PlayerScope> scope;
    explicit Phone(const std::filesystem::path& root) {
        platform::PlayerOptions o;
        o.root = root;
        o.randomSeed = 1;
        player = std::make_unique<platform::Player>(o);
        scope.emplace(*player);
        player->LoadScene("test", [](platform::Player& p) { p.CreateObject("Loom")->AddComponent<Loom>(); });
        player->Step(1.0f / 30);
    }
    ~Phone() {
        // The scope ends first, while the player it made current still exists.
        scope.reset();
        player.reset();
    }
};

TEST(ScoreRankRecord, TheEightKeysSurviveARestartAndEachUserReadsHisOwn) {
    testing_support::TempFolder root;
    {
        // This Phone is gone at the end of the block, so the second one on the same folder can
        // only get the values from what was stored.
        Phone phone(root.Path());
        ScoreRankRecord a("userA");
        a.Score = 1234567890123;
        a.Rank = 5;
        a.ScoreDaily = 40;
        a.RankDaily = 6;
        a.DailyStartTime = DateTime(2024, 3, 5);
        a.ScoreWeekly = 70;
        a.RankWeekly = 7;
        a.WeeklyStartTime = DateTime(2024, 3, 3);
        a.Save();
        ScoreRankRecord b("userB");
        b.Score = 9;
        b.Save();
        phone.player->Step(1.0f / 30);
        const platform::Preferences& prefs = phone.player->Prefs();
        // Scores are kept as text, since this one is beyond a 32-bit integer; ranks are kept as
        // integers.
        EXPECT_EQ(prefs.GetString("userA_score"), "1234567890123");
        EXPECT_EQ(prefs.GetInt("userA_rank"), 5);
        EXPECT_EQ(prefs.GetString("userA_time_daily"), "20240305000000");
        EXPECT_EQ(prefs.GetString("userB_time_weekly"), "00010101000000");
    }
    Phone phone(root.Path());
    ScoreRankRecord a("userA");
    int called = 0;
    // On the Player's own thread the load is done when the call returns: the callback has run once
    // with no Step in between.
    a.Load([&] { ++called; });
    EXPECT_EQ(called, 1);
    EXPECT_EQ(a.Score, 1234567890123);
    EXPECT_EQ(a.Rank, 5);
    EXPECT_EQ(a.ScoreDaily, 40);
    EXPECT_EQ(a.RankDaily, 6);
    EXPECT_EQ(a.DailyStartTime, DateTime(2024, 3, 5));
    EXPECT_EQ(a.ScoreWeekly, 70);
    EXPECT_EQ(a.RankWeekly, 7);
    EXPECT_EQ(a.WeeklyStartTime, DateTime(2024, 3, 3));

    ScoreRankRecord b("userB");
    b.Load(nullptr);
    EXPECT_EQ(b.Score, 9);
    EXPECT_EQ(b.Rank, 0);
    EXPECT_EQ(b.ScoreDaily, 0);
    EXPECT_TRUE(b.DailyStartTime.IsEmpty());
    EXPECT_TRUE(b.WeeklyStartTime.IsEmpty());
    EXPECT_EQ(b.ToString(),
              "ScoreRankRecord: Score=9, Rank=0, ScoreDaily=0, RankDaily=0, DailyStartTime=0001/01/01 "
              "00:00:00.0000, ScoreWeekly=0, RankWeekly=0, WeeklyStartTime=0001/01/01 00:00:00.0000");
}

TEST(ScoreRankRecord, MalformedValuesReadAsNothingAndARecordWithoutOwnerDoesNothing) {
    testing_support::TempFolder root;
    Phone phone(root.Path());
    platform::Preferences& prefs = phone.player->Prefs();
    prefs.SetString("u_score", "abc");
    prefs.SetString("u_score_daily", "12");
    prefs.SetString("u_rank", "3");  // an integer key stored as text
    prefs.SetString("u_time_weekly", "2024");
    ScoreRankRecord r("u");
    r.Score = 5;
    r.Rank = 8;
    {
        // The stamp "2024" is too short for a date and time. The error is reported, but the load
        // goes on and leaves that time empty.
        testing_support::ExpectErrors expected("DateTimeFromSimpleStampString");
        r.Load(nullptr);
    }
    // Unreadable values replace what the record held: "abc" turns 5 into 0, and the rank stored as
    // text turns 8 into 0.
    EXPECT_EQ(r.Score, 0);
    EXPECT_EQ(r.ScoreDaily, 12);
    EXPECT_EQ(r.Rank, 0);
    EXPECT_TRUE(r.DailyStartTime.IsEmpty());
    EXPECT_TRUE(r.WeeklyStartTime.IsEmpty());

    const size_t keys = prefs.Size();
    // Made without an owner id, so there is no key to use: the load does not even call back, and
    // the save adds no key.
    ScoreRankRecord nobody;
    nobody.Score = 3;
    bool called = false;
    nobody.Load([&] { called = true; });
    nobody.Save();
    phone.player->Step(1.0f / 30);
    EXPECT_FALSE(called);
    EXPECT_EQ(prefs.Size(), keys);
}

TEST(ScoreRankRecord, WorkQueuedFromAnotherThreadRunsInTheNextFrameAndSkipsAGoneRecord) {
    testing_support::TempFolder root;
    Phone phone(root.Path());
    auto record = std::make_unique<ScoreRankRecord>("u");
    record->Score = 42;
    platform::Player* p = phone.player.get();
    // The worker needs its own scope, since the current Player is set per thread. It is joined
    // before the checks, so the missing key shows that the save was queued, not that the thread
    // was slow.
    std::thread([&] {
        platform::PlayerScope scope(*p);
        record->Save();
    }).join();
    EXPECT_FALSE(p->Prefs().HasKey("u_score"));
    p->Step(1.0f / 30);
    EXPECT_EQ(p->Prefs().GetString("u_score"), "42");

    bool called = false;
    std::thread([&] {
        platform::PlayerScope scope(*p);
        record->Load([&] { called = true; });
    }).join();
    // Destroyed after the load is queued and before the Step that would run it; the queued work
    // must notice this and drop the callback as well.
    record.reset();
    p->Step(1.0f / 30);
    EXPECT_FALSE(called);
}

}  // namespace
