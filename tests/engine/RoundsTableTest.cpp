// A rounds table of two phones on the table harness: matching with bots on the master, the
// contestant list followed by the other client, the start at the count-down, a master hand-over in
// the middle of the tournament, and the end booked once on every client.

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>

#include "account/VORN_GameLogManager.h"
#include "engine/GameServerBase.h"
#include "engine/RoundsHelper.h"
#include "foundation/shell/GameManager.h"
#include "platform/runtime/Player.h"
#include "rooms/VORN_Player.h"
#include "tests/support/StrictMode.h"
#include "tests/support/TableHarness.h"
#include "tests/support/World.h"

namespace {

using testing_support::TableHarness;

class RoundsTableTest : public ::testing::Test {
protected:
    testing_support::World world;
    TableHarness table{world, {.apps = 2, .table = GAME_TABLE_TYPE::ROUNDS, .fast = true}};

    RoundsHelper* Helper(size_t i) {
        platform::PlayerScope scope(table.App(i).player());
        GameServerBase* game = GameManager::Instance()->GetGameServer();
        return game ? game->GetRoundsHelper() : nullptr;
    }
    std::set<std::string> Ids(size_t i) {
        std::set<std::string> ids;
        for (const auto& p : Helper(i)->ContestPlayers()) ids.insert(p->Id);
        return ids;
    }
    // Game-log records of this client for a game id.
    int LogsOf(size_t i, const std::string& gameId) {
        platform::PlayerScope scope(table.App(i).player());
        int n = 0;
        if (VORN_GameLogManager* logs = VORN_GameLogManager::Instance())
            for (const auto& log : logs->Logs) n += log->GameId == gameId;
        return n;
    }
    bool RunUntil(const std::function<bool()>& done, float maxSeconds) {
        for (float t = 0; t < maxSeconds; t += 0.5f) {
            if (done()) return true;
            world.Run(0.5f);
        }
        return done();
    }
};

TEST_F(RoundsTableTest, MatchingIsLedByTheMasterAndStartsAtTheCountDown) {
    ASSERT_TRUE(table.Enter());
    ASSERT_NE(Helper(0), nullptr);
    ASSERT_NE(Helper(1), nullptr);
    const size_t master = table.MasterIndex().value_or(0);
    world.Run(0.5f);
    EXPECT_TRUE(Helper(master)->IsMatching() || Helper(master)->IsStarted);
    EXPECT_TRUE(Ids(master).count(table.UserId(master)));
    if (Helper(master)->IsMatching()) {
        EXPECT_FALSE(Helper(master)->AllowWatch());
    }
    // The list travels in "mp": the other client holds the same contestants.
    world.Run(2);
    EXPECT_EQ(Ids(0), Ids(1));
    // The count-down of a fast table runs out within its 10 seconds, and the tournament starts with
    // a full table of both humans and bots, each on a seat of its own.
    world.Run(11);
    for (size_t i = 0; i < 2; ++i) {
        RoundsHelper& h = *Helper(i);
        EXPECT_TRUE(h.IsStarted) << i;
        EXPECT_FALSE(h.IsMatching()) << i;
        EXPECT_TRUE(h.IsPlaying()) << i;
        EXPECT_TRUE(h.AllowWatch()) << i;
        std::set<int32_t> seats;
        for (const auto& p : h.ContestPlayers()) seats.insert(p->SeatNo);
        EXPECT_EQ(seats.size(), h.ContestPlayers().size()) << i;
        EXPECT_FALSE(seats.count(0)) << i;
    }
    EXPECT_EQ(Ids(0), Ids(1));
    EXPECT_TRUE(Ids(0).count(table.UserId(0)) && Ids(0).count(table.UserId(1)));
}

TEST_F(RoundsTableTest, AHandOverKeepsTheRoundCountAndTheEndIsBookedOnce) {
    // The test users' saved files have no folder of their own here, and their missions are not
    // loaded; the records are kept in memory all the same.
    testing_support::ExpectErrors noFolder("folder", 0);
    testing_support::ExpectErrors noMissions("IncDailyPlay", 0);
    ASSERT_TRUE(table.Enter());
    const size_t master = table.MasterIndex().value_or(0);
    const size_t other = 1 - master;
    ASSERT_TRUE(RunUntil([&] { return Helper(0)->RoundNo() >= 3 && Helper(1)->RoundNo() >= 3; }, 200));
    const int32_t roundNo = Helper(master)->RoundNo();
    const std::set<std::string> contestants = Ids(master);
    ASSERT_TRUE(table.MakeMaster(other));
    world.Run(1);
    EXPECT_GE(Helper(other)->RoundNo(), roundNo);
    EXPECT_EQ(Ids(other), contestants);

    const int32_t rounds = table.Table().Rounds;
    ASSERT_TRUE(
        RunUntil([&] { return !Helper(0)->BookedGameId().empty() && !Helper(1)->BookedGameId().empty(); },
                 60.0f * static_cast<float>(rounds)))
        << "round " << Helper(0)->RoundNo() << " of " << rounds;
    world.Run(2);
    const std::string gameId = Helper(0)->BookedGameId();
    EXPECT_EQ(Helper(1)->BookedGameId(), gameId);
    const int64_t pool =
        table.Table().EntryFee * static_cast<int64_t>(contestants.size()) * table.Table().PrizeRatio / 100;
    for (size_t i = 0; i < 2; ++i) {
        RoundsHelper& h = *Helper(i);
        EXPECT_EQ(h.RoundNo(), rounds) << i;
        EXPECT_FALSE(h.IsPlaying()) << i;
        EXPECT_EQ(Ids(i), contestants) << i;
        int64_t paid = 0;
        for (const auto& p : h.ContestPlayers()) {
            EXPECT_EQ(p->RoundsFeeAmount, table.Table().EntryFee) << p->Id;
            paid += p->RoundsPrizeAmount;
        }
        // The pool is shared out whole, up to what a split truncates.
        EXPECT_LE(paid, pool) << i;
        EXPECT_GT(paid, pool - static_cast<int64_t>(contestants.size())) << i;
        ASSERT_EQ(h.LastRanking().size(), contestants.size()) << i;
        // One record per human contestant: the two users.
        EXPECT_EQ(LogsOf(i, gameId), 2) << i;
        // The end reached once more books nothing.
        platform::PlayerScope scope(table.App(i).player());
        h.EndRoundsGame();
        h.OnEndRoundsGame();
        EXPECT_FALSE(h.CommitGameLog(false));
        EXPECT_FALSE(h.CommitGameLog(true));
    }
    world.Run(2);
    for (size_t i = 0; i < 2; ++i) EXPECT_EQ(LogsOf(i, gameId), 2) << i;
}

}  // namespace
