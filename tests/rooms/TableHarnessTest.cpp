// Four phones at one table: they reach one room and see the same seats, and keep agreeing when the
// master's connection is lost, when one's stream is slow, and when a lost phone comes back.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "tests/support/StrictMode.h"
#include "tests/support/TableHarness.h"
#include "tests/support/World.h"

namespace {

using testing_support::TableHarness;
using testing_support::TableState;
using testing_support::TableStateOf;

bool Seated(const TableState& s, const std::string& id) {
    return std::any_of(s.seats.begin(), s.seats.end(), [&](const auto& seat) { return seat.id == id; });
}

// Four apps at one table; users 1 and 2 sit down with the table's minimum and maximum bring-in, and
// every app agrees on the table.
void Start(testing_support::World& world, TableHarness& table) {
    ASSERT_TRUE(table.Enter());
    ASSERT_NE(table.SitDown(1), 0) << table.DescribeAll();
    ASSERT_NE(table.SitDown(2, 0, table.Table().MaxBringInChips), 0) << table.DescribeAll();
    world.Run(10);
    ASSERT_TRUE(table.RunUntilAgreed()) << table.DescribeAll();
}

class TableHarnessTest : public ::testing::Test {
protected:
    testing_support::World world;
    TableHarness table{world, {.bots = false}};

    void SetUp() override { ASSERT_NO_FATAL_FAILURE(Start(world, table)); }
};

TEST_F(TableHarnessTest, FourAppsReachOneTableAndSeeTheSameSeats) {
    const TableState s = TableStateOf(table.App(0));
    EXPECT_EQ(s.room.rfind(table.Table().RoomTypeName(), 0), 0u) << s.room;
    EXPECT_EQ(s.masterUserId, table.UserId(0));  // the room's maker
    EXPECT_TRUE(Seated(s, table.UserId(1)));
    EXPECT_TRUE(Seated(s, table.UserId(2)));
    for (const auto& seat : s.seats) {
        if (seat.id == table.UserId(1)) {
            EXPECT_EQ(seat.chips, table.Table().MinBringInChips);
        } else if (seat.id == table.UserId(2)) {
            EXPECT_EQ(seat.chips, table.Table().MaxBringInChips);
        }
    }
    // A hand-over on request: every client names the new master, and the seats stay.
    ASSERT_TRUE(table.MakeMaster(3)) << table.DescribeAll();
    EXPECT_EQ(table.MasterIndex(), 3u);
    ASSERT_TRUE(table.RunUntilAgreed()) << table.DescribeAll();
    EXPECT_EQ(TableStateOf(table.App(0)).seats, s.seats);
}

TEST_F(TableHarnessTest, AMasterDropHandsTheRoleOnAndTheSurvivorsAgree) {
    ASSERT_TRUE(table.MakeMaster(1));
    table.Drop(1);
    // The lost player goes at the end of its time-to-live, and the new master unseats it for everyone
    // once the round it plays in has settled it (its time-outs act for it meanwhile).
    ASSERT_TRUE(world.RunUntil(
        [&] {
            const auto m = table.MasterIndex();
            return m && *m != 1 && table.Agreed() && !Seated(TableStateOf(table.App(0)), table.UserId(1));
        },
        90))
        << table.DescribeAll();
    const TableState s = TableStateOf(table.App(0));
    EXPECT_NE(s.masterUserId, table.UserId(1));
    EXPECT_TRUE(Seated(s, table.UserId(2)));
    EXPECT_TRUE(TableStateOf(table.App(1)).room.empty());
}

// A slow stream with a skewed clock sees the hand-over late and the master's bots come and go
// before it hears of them, and still ends where the others are.
TEST_F(TableHarnessTest, ADelayedStreamStillConverges) {
    table.DelayStream(3, 800);
    table.SkewClock(3, 250);
    ASSERT_TRUE(table.MakeMaster(2)) << table.DescribeAll();
    world.Run(30);
    ASSERT_TRUE(table.RunUntilAgreed(5)) << table.DescribeAll();
    const TableState s = TableStateOf(table.App(3));
    EXPECT_EQ(s.masterUserId, table.UserId(2));
    EXPECT_TRUE(Seated(s, table.UserId(1)));
}

// A lost app that comes back goes to the same table and sees what the others see: its seat kept when it
// is back within the room's time-to-live, gone (it watches) once the round it left is settled when it is
// back later; a master that comes back finds the seats as the master that took over holds them.
TEST(TableHarnessRestore, ARestoredClientReentersAndSeesTheSameSeats) {
    struct Case {
        size_t app;
        float away;  // seconds between the drop and the return
        bool seatedAfter;
    };
    // The master (app 0) back within the time-to-live reads the seats its successor holds.
    for (const Case& c : {Case{3, 1, false}, Case{1, 1, true}, Case{1, 6, false}, Case{0, 1, false}}) {
        SCOPED_TRACE("app " + std::to_string(c.app) + " away " + std::to_string(c.away) + " s");
        testing_support::World world;
        TableHarness table(world, {.bots = false});
        ASSERT_NO_FATAL_FAILURE(Start(world, table));
        const std::string room = TableStateOf(table.App(0)).room;
        table.Drop(c.app);
        world.Run(c.away);
        EXPECT_TRUE(TableStateOf(table.App(c.app)).room.empty());
        ASSERT_TRUE(table.Restore(c.app)) << table.DescribeAll();
        ASSERT_TRUE(table.RunUntilAgreed()) << table.DescribeAll();
        EXPECT_EQ(TableStateOf(table.App(c.app)).room, room);
        // A seat given up in a running round stays until that round has settled it.
        if (!c.seatedAfter) {
            ASSERT_TRUE(world.RunUntil(
                [&] {
                    return table.Agreed() && !Seated(TableStateOf(table.App(c.app)), table.UserId(c.app));
                },
                90))
                << table.DescribeAll();
        }
        const TableState s = TableStateOf(table.App(c.app));
        EXPECT_EQ(s.room, room);
        EXPECT_EQ(Seated(s, table.UserId(c.app)), c.seatedAfter) << table.DescribeAll();
        EXPECT_TRUE(Seated(s, table.UserId(2)));
    }
}

}  // namespace

namespace {

// The apps draw from seeded sources: the same seed brings the same room and bots, another seed others.
TEST(TableHarnessSeed, TheSameSeedPlaysTheSameTable) {
    const auto played = [](uint64_t seed) {
        testing_support::World world;
        TableHarness table(world, {.apps = 2, .seed = seed});
        EXPECT_TRUE(table.Enter());
        world.Run(20);
        EXPECT_TRUE(table.RunUntilAgreed()) << table.DescribeAll();
        return testing_support::Describe(TableStateOf(table.App(1)));
    };
    const std::string first = played(7);
    EXPECT_NE(first.find(":vb"), std::string::npos) << first;  // bots came
    EXPECT_EQ(played(7), first);
    EXPECT_NE(played(8), first);
}

}  // namespace

namespace {

size_t BotsSeated(const TableState& s) {
    return static_cast<size_t>(std::count_if(s.seats.begin(), s.seats.end(),
                                             [](const auto& seat) { return seat.id.rfind("vb", 0) == 0; }));
}

// The master seats the table's first bots as it enters, before the bots' own schedule has run once,
// and leaves a seat for itself; a table without bots gets none then or later.
TEST(TableHarnessSeed, TheMasterSeatsTheFirstBotsAsItEnters) {
    for (const bool bots : {true, false}) {
        SCOPED_TRACE(bots ? "bots" : "no bots");
        testing_support::World world;
        TableHarness table(world, {.apps = 1, .bots = bots});
        ASSERT_TRUE(table.Enter());
        const size_t first = BotsSeated(TableStateOf(table.App(0)));
        if (bots) {
            // A four-seat table draws one to four, and one seat is left for the user.
            EXPECT_GE(first, 1u) << table.DescribeAll();
            EXPECT_LE(first, 3u) << table.DescribeAll();
        } else {
            world.Run(20);
            EXPECT_EQ(first + BotsSeated(TableStateOf(table.App(0))), 0u) << table.DescribeAll();
        }
    }
}

}  // namespace
