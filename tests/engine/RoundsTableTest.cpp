// A rounds table of two phones on the table harness: matching with bots on the master, the
// contestant list followed by the other client, the start at the count-down, a master hand-over in
// the middle of the tournament, and the end booked once on every client.

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>

#include "account/VORN_GameLogManager.h"
#include "account/VORN_User.h"
#include "engine/GameServerBase.h"
#include "engine/RoundsHelper.h"
#include "engine/VORN_RoundsGameResultPopup.h"
#include "foundation/shell/GameManager.h"
#include "platform/realtime/Client.h"
#include "platform/runtime/Player.h"
#include "rooms/VORN_Player.h"
#include "rooms/VORN_PlayerManager.h"
#include "tests/support/StrictMode.h"
#include "tests/support/TableHarness.h"
#include "tests/support/World.h"

namespace {

using testing_support::TableHarness;

class RoundsTableTest : public ::testing::Test {
protected:
    explicit RoundsTableTest(uint64_t seed = 1)
        : table(world, {.apps = 2, .table = GAME_TABLE_TYPE::ROUNDS, .fast = true, .seed = seed}) {}

    testing_support::World world;
    TableHarness table;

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
    // Every client plays a shorter tournament (each reads its own copy of the table row).
    void PlayRounds(int32_t rounds) {
        for (size_t i = 0; i < table.Size(); ++i) {
            platform::PlayerScope scope(table.App(i).player());
            GameServerBase* game = GameManager::Instance()->GetGameServer();
            ASSERT_TRUE(game && game->CurrentGameTable);
            game->CurrentGameTable->Rounds = rounds;
        }
    }
    bool Booked(size_t i) { return !Helper(i)->BookedGameId().empty(); }
    bool InRoom(size_t i) {
        platform::PlayerScope scope(table.App(i).player());
        return table.App(i).realtime().InRoom();
    }
    int64_t Balance(size_t i) {
        platform::PlayerScope scope(table.App(i).player());
        return VORN_User::CurrentUser()->ChipAmount;
    }
    // The user confirms the result popup, which takes him back to the lobby.
    bool ConfirmResult(size_t i) {
        platform::PlayerScope scope(table.App(i).player());
        auto* popup = table.App(i).player().FindObjectOfType<VORN_RoundsGameResultPopup>();
        if (!popup) return false;
        popup->OnSave();
        return true;
    }
    // The crediting step of a lobby entry (the quick sign-in of the harness skips the user record's
    // load, after which a lobby entry runs it).
    void CreditLogs(size_t i) {
        platform::PlayerScope scope(table.App(i).player());
        VORN_GameLogManager::Instance()->RefreshFileDb();
    }
    // The user leaves for the lobby as the leave dialog's choice does.
    void LeaveToLobby(size_t i) {
        platform::PlayerScope scope(table.App(i).player());
        GameManager::Instance()->GetGameServer()->BeforeLeaving();
        GameManager::Instance()->LeaveGameRoom(false);
    }
    // The records of one game id this client holds for a user.
    std::vector<VORN_GameLogList::LogPtr> LogsFor(size_t i, const std::string& gameId,
                                                  const std::string& userId) {
        platform::PlayerScope scope(table.App(i).player());
        std::vector<VORN_GameLogList::LogPtr> out;
        if (VORN_GameLogManager* logs = VORN_GameLogManager::Instance())
            for (const auto& log : logs->Logs)
                if (log->GameId == gameId && log->PlayerId == userId) out.push_back(log);
        return out;
    }
    // The master fills the contestant list with bots up to the seat count, leaving app `out` out.
    void FillWithBotsWithout(size_t master, size_t out) {
        platform::PlayerScope scope(table.App(master).player());
        RoundsHelper& h = *Helper(master);
        if (auto p = h.ContestPlayers().FindById(table.UserId(out))) h.RemoveContestant(p);
        GameServerBase* game = GameManager::Instance()->GetGameServer();
        while (static_cast<int32_t>(h.ContestPlayers().size()) < h.SeatCount()) {
            auto npc = game->playerManager->JoinRoundGameNpc(h.ContestPlayers());
            ASSERT_TRUE(npc && h.AddContestant(npc));
        }
        h.SyncMatching(false);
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

TEST_F(RoundsTableTest, EachUserIsCreditedHisOwnFeeAndPrizeOnce) {
    testing_support::ExpectErrors noFolder("folder", 0);
    testing_support::ExpectErrors noMissions("IncDailyPlay", 0);
    ASSERT_TRUE(table.Enter());
    PlayRounds(2);
    ASSERT_TRUE(RunUntil([&] { return Booked(0) && Booked(1); }, 200)) << table.DescribeAll();
    world.Run(2);
    const std::string gameId = Helper(0)->BookedGameId();
    ASSERT_EQ(Helper(1)->BookedGameId(), gameId);
    const int64_t fee = table.Table().EntryFee;
    int64_t prize[2] = {0, 0};
    for (size_t j = 0; j < 2; ++j) {
        auto p = Helper(j)->ContestPlayers().FindById(table.UserId(j));
        ASSERT_TRUE(p) << j;
        prize[j] = p->RoundsPrizeAmount;
    }
    // Every client logs every human contestant, with the values the others log.
    for (size_t i = 0; i < 2; ++i)
        for (size_t j = 0; j < 2; ++j) {
            const auto logs = LogsFor(i, gameId, table.UserId(j));
            ASSERT_EQ(logs.size(), 1u) << i << " of " << j;
            EXPECT_EQ(logs[0]->BetChips, fee) << i << " of " << j;
            EXPECT_EQ(logs[0]->WonChips, prize[j] - fee) << i << " of " << j;
        }
    // The end is reached once more, then each user confirms the result and is back in the lobby,
    // whose entry credits the logged results.
    for (size_t i = 0; i < 2; ++i) {
        platform::PlayerScope scope(table.App(i).player());
        Helper(i)->EndRoundsGame();
        Helper(i)->OnEndRoundsGame();
    }
    world.Run(1);
    for (size_t i = 0; i < 2; ++i) ASSERT_TRUE(ConfirmResult(i)) << i;
    world.Run(2);
    for (size_t i = 0; i < 2; ++i) CreditLogs(i);
    world.Run(5);
    // The balance stands on what the cloud holds (the harness gives its users chips in memory only):
    // what one crediting pass adds is the measure.
    int64_t after[2] = {0, 0};
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_FALSE(InRoom(i)) << i;
        platform::PlayerScope scope(table.App(i).player());
        const VORN_GameLogManager::Credit& credit = VORN_GameLogManager::Instance()->LastCredit();
        EXPECT_EQ(credit.Count, 1) << i;
        EXPECT_EQ(credit.Chips, prize[i] - fee) << i;
        after[i] = VORN_User::CurrentUser()->ChipAmount;
    }
    // Later lobby entries, after the other client's upload of the same results, credit nothing more.
    for (int pass = 0; pass < 2; ++pass) {
        for (size_t i = 0; i < 2; ++i) CreditLogs(i);
        world.Run(5);
    }
    for (size_t i = 0; i < 2; ++i) EXPECT_EQ(Balance(i), after[i]) << i;
}

// A seed whose matching is still open when both users are in.
class RoundsWatcherTest : public RoundsTableTest {
protected:
    RoundsWatcherTest() : RoundsTableTest(2) {}
};

TEST_F(RoundsWatcherTest, AWatcherLeavesAndTheTournamentGoesOnWithoutHim) {
    testing_support::ExpectErrors noFolder("folder", 0);
    testing_support::ExpectErrors noMissions("IncDailyPlay", 0);
    ASSERT_TRUE(table.Enter());
    const size_t master = table.MasterIndex().value_or(0);
    const size_t watcher = 1 - master;
    ASSERT_TRUE(Helper(master)->IsMatching()) << "the table started before the test could fill it";
    // The seats fill with bots while the other user is in the room but no contestant.
    FillWithBotsWithout(master, watcher);
    const std::string room = table.States()[master].room;
    // He leaves at the first frame of play, switching to another table.
    ASSERT_TRUE(RunUntil([&] { return table.States()[watcher].room != room; }, 10)) << table.DescribeAll();
    const std::set<std::string> contestants = Ids(master);
    EXPECT_EQ(static_cast<int32_t>(contestants.size()), Helper(master)->SeatCount());
    EXPECT_FALSE(contestants.count(table.UserId(watcher)));
    const int32_t round = Helper(master)->RoundNo();
    ASSERT_TRUE(RunUntil([&] { return Helper(master)->RoundNo() > round; }, 60)) << table.DescribeAll();
    EXPECT_TRUE(Helper(master)->IsPlaying());
    EXPECT_EQ(Ids(master), contestants);
    // The watcher books nothing of a tournament he did not play.
    const std::string gameId = [&] {
        platform::PlayerScope scope(table.App(master).player());
        return GameManager::Instance()->GetGameServer()->GetGameId();
    }();
    ASSERT_FALSE(gameId.empty());
    EXPECT_EQ(LogsOf(watcher, gameId), 0);
    EXPECT_NE(Helper(watcher)->BookedGameId(), gameId);
}

TEST_F(RoundsTableTest, AStoppedTournamentChargesEveryContestantTheFeeOnce) {
    testing_support::ExpectErrors noFolder("folder", 0);
    testing_support::ExpectErrors noMissions("IncDailyPlay", 0);
    ASSERT_TRUE(table.Enter());
    const size_t master = table.MasterIndex().value_or(0);
    const size_t other = 1 - master;
    ASSERT_TRUE(RunUntil([&] { return Helper(0)->RoundNo() >= 2 && Helper(1)->RoundNo() >= 2; }, 120));
    const std::string gameId = [&] {
        platform::PlayerScope scope(table.App(master).player());
        return GameManager::Instance()->GetGameServer()->GetGameId();
    }();
    const std::set<std::string> contestants = Ids(master);
    // One user leaves in the middle: the tournament goes on with the last one, until he leaves too.
    LeaveToLobby(other);
    ASSERT_TRUE(RunUntil([&] { return !InRoom(other); }, 5));
    world.Run(2);
    EXPECT_TRUE(Helper(other)->BookedGameId().empty());
    LeaveToLobby(master);
    world.Run(2);
    RoundsHelper& h = *Helper(master);
    EXPECT_EQ(h.BookedGameId(), gameId);
    EXPECT_EQ(Ids(master), contestants);
    const int64_t fee = table.Table().EntryFee;
    for (const auto& p : h.ContestPlayers()) {
        EXPECT_EQ(p->RoundsFeeAmount, fee) << p->Id;
        EXPECT_EQ(p->RoundsPrizeAmount, 0) << p->Id;
    }
    for (size_t j = 0; j < 2; ++j) {
        const auto logs = LogsFor(master, gameId, table.UserId(j));
        ASSERT_EQ(logs.size(), 1u) << j;
        EXPECT_EQ(logs[0]->BetChips, fee) << j;
        EXPECT_EQ(logs[0]->WonChips, -fee) << j;
    }
    platform::PlayerScope scope(table.App(master).player());
    EXPECT_FALSE(h.CommitGameLog(true));
    EXPECT_FALSE(h.CommitGameLog(false));
}

// Several seeded tournaments with a lost connection and a master hand-over: the pool is conserved (the
// fees paid in are the prizes paid out and the house's share the table's prize ratio leaves), and each
// client books the tournament once.
class RoundsPoolTest : public RoundsTableTest, public ::testing::WithParamInterface<uint64_t> {
protected:
    RoundsPoolTest() : RoundsTableTest(GetParam()) {}
};

TEST_P(RoundsPoolTest, FeesInArePrizesOutAndTheHouseShare) {
    testing_support::ExpectErrors noFolder("folder", 0);
    testing_support::ExpectErrors noMissions("IncDailyPlay", 0);
    ASSERT_TRUE(table.Enter());
    PlayRounds(4);
    const size_t first = table.MasterIndex().value_or(0);
    const size_t second = 1 - first;
    ASSERT_TRUE(RunUntil([&] { return Helper(0)->RoundNo() >= 1 && Helper(1)->RoundNo() >= 1; }, 60));
    ASSERT_TRUE(table.MakeMaster(second));
    ASSERT_TRUE(RunUntil([&] { return Helper(first)->RoundNo() >= 2; }, 60)) << table.DescribeAll();
    // The new master's connection is lost: the service hands the room back to the first client, which
    // plays the tournament to its end; the lost one comes back at another table.
    table.Drop(second);
    world.Run(3);
    ASSERT_TRUE(table.Restore(second)) << table.DescribeAll();
    ASSERT_TRUE(RunUntil([&] { return Booked(first); }, 300)) << table.DescribeAll();
    world.Run(2);

    const std::string gameId = Helper(first)->BookedGameId();
    EXPECT_EQ(LogsOf(second, gameId), 0);
    const GameTableConfig& row = table.Table();
    {
        const size_t i = first;
        RoundsHelper& h = *Helper(i);
        int64_t fees = 0;
        int64_t prizes = 0;
        int64_t winners = 0;
        int humans = 0;
        for (const auto& p : h.ContestPlayers()) {
            fees += p->RoundsFeeAmount;
            prizes += p->RoundsPrizeAmount;
            winners += p->RoundsPrizeAmount > 0;
            humans += !p->IsNpc;
        }
        const int64_t n = static_cast<int64_t>(h.ContestPlayers().size());
        EXPECT_EQ(fees, row.EntryFee * n) << i;
        const int64_t house = fees - fees * row.PrizeRatio / 100;
        // What a split of the pool truncates stays with the house too, less than a chip per winner.
        const int64_t rest = fees - prizes - house;
        EXPECT_GE(rest, 0) << i;
        EXPECT_LT(rest, std::max<int64_t>(1, winners)) << i;
        EXPECT_EQ(humans, 2) << i;
        EXPECT_EQ(LogsOf(i, gameId), humans) << i;
        platform::PlayerScope scope(table.App(i).player());
        EXPECT_FALSE(h.CommitGameLog(false)) << i;
        EXPECT_FALSE(h.CommitGameLog(true)) << i;
    }
}
INSTANTIATE_TEST_SUITE_P(Seeds, RoundsPoolTest, ::testing::Values<uint64_t>(3, 5, 8));

}  // namespace
