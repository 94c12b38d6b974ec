// Four phones at one table: they reach one room and see the same seats, and keep agreeing when the
// master's connection is lost, when one's stream is slow, and when a lost phone comes back.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/support/StrictMode.h"
#include "tests/support/TableHarness.h"
#include "tests/support/World.h"

namespace {

using testing_support::TableState;

class TableHarnessTest : public ::testing::Test {
protected:
    testing_support::World world;
    testing_support::TableHarness table{world};

    void SetUp() override {
        ASSERT_TRUE(table.Enter());
        // Two users sit down; the bots the master seats fill the rest over time.
        ASSERT_NE(table.SitDown(1), 0) << table.DescribeAll();
        ASSERT_NE(table.SitDown(2, 0, table.Table().MaxBringInChips), 0) << table.DescribeAll();
        world.Run(10);
        ASSERT_TRUE(table.RunUntilAgreed()) << table.DescribeAll();
    }
    static bool Seated(const TableState& s, const std::string& id) {
        return std::any_of(s.seats.begin(), s.seats.end(), [&](const auto& seat) { return seat.id == id; });
    }
};

TEST_F(TableHarnessTest, FourAppsReachOneTableAndSeeTheSameSeats) {
    const TableState s = testing_support::TableStateOf(table.App(0));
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
    EXPECT_EQ(testing_support::TableStateOf(table.App(0)).seats, s.seats);
}

TEST_F(TableHarnessTest, AMasterDropHandsTheRoleOnAndTheSurvivorsAgree) {
    ASSERT_TRUE(table.MakeMaster(1));
    table.Drop(1);
    // The lost player goes at the end of its time-to-live; the new master unseats it for everyone.
    ASSERT_TRUE(world.RunUntil(
        [&] {
            const auto m = table.MasterIndex();
            return m && *m != 1 && table.Agreed() &&
                   !Seated(testing_support::TableStateOf(table.App(0)), table.UserId(1));
        },
        15))
        << table.DescribeAll();
    const TableState s = testing_support::TableStateOf(table.App(0));
    EXPECT_NE(s.masterUserId, table.UserId(1));
    EXPECT_TRUE(Seated(s, table.UserId(2)));
    EXPECT_TRUE(testing_support::TableStateOf(table.App(1)).room.empty());
}

TEST_F(TableHarnessTest, ADelayedStreamStillConverges) {
    table.DelayStream(3, 800);
    table.SkewClock(3, 250);
    ASSERT_NE(table.SitDown(0), 0) << table.DescribeAll();
    world.Run(10);
    ASSERT_TRUE(table.RunUntilAgreed(5)) << table.DescribeAll();
    EXPECT_TRUE(Seated(testing_support::TableStateOf(table.App(3)), table.UserId(0)));
}

TEST_F(TableHarnessTest, ARestoredClientReentersAndSeesTheSameSeats) {
    table.Drop(3);
    world.Run(1);
    EXPECT_TRUE(testing_support::TableStateOf(table.App(3)).room.empty());
    ASSERT_TRUE(table.Restore(3)) << table.DescribeAll();
    ASSERT_TRUE(table.RunUntilAgreed()) << table.DescribeAll();
    const TableState s = testing_support::TableStateOf(table.App(3));
    EXPECT_EQ(s.room, testing_support::TableStateOf(table.App(0)).room);
    EXPECT_TRUE(Seated(s, table.UserId(1)));
    EXPECT_TRUE(Seated(s, table.UserId(2)));
}

}  // namespace
