/*
 * Checks the list of player records: seat queries, lookup by id, seat or room member, and the way
 * through serialized values and back. Most lists are built by a helper from short seating
 * descriptions, while the member test goes through Add and Remove. Records are shared pointers, so
 * the tests tell the same object from another object with the same id. The serialization test
 * reuses one list for several rebuilds in a row, so the order of its steps matters.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/core/Value.h"
#include "platform/realtime/RoomMember.h"
#include "rooms/VORN_Player.h"
#include "rooms/VORN_PlayerList.h"
#include "tests/support/TestPlayer.h"

namespace {

using platform::Table;
using platform::Value;

// Seat numbers start at 1; a seatNo of 0 describes someone who has no seat.
struct Seating {
    std::string id;
    int32_t seatNo;
    bool playing;
    bool leaving;
};

// Pushes the records directly instead of using Add, so no room member is attached to them and
// duplicates would not be noticed.
VORN_PlayerList Seat(const std::vector<Seating>& seatings) {
    VORN_PlayerList list;
    for (const auto& s : seatings) {
        auto p = std::make_shared<VORN_Player>();
        p->Id = s.id;
        p->SeatNo = s.seatNo;
        p->IsPlaying = s.playing;
        p->IsLeaving = s.leaving;
        list.push_back(p);
    }
    return list;
}

// In "two seated", b is leaving but still holds seat 3, so seats 2 and 4 are free and one player
// is not leaving. In "one free", c has seat 0 and blocks nothing, yet counts as not leaving.
// Leaving and playing are independent: a is both there.
TEST(PlayerListTest, QueriesOnSeatings) {
    testing_support::TestPlayer tp;
    struct Case {
        const char* name;
        std::vector<Seating> seatings;
        int32_t seatCount;
        // In ascending order, because the loop below collects the seats that way.
        std::vector<int32_t> freeSeats;
        int32_t playing;
        int32_t notLeaving;
    };
    const std::vector<Case> cases = {
        {"empty", {}, 4, {1, 2, 3, 4}, 0, 0},
        {"two seated", {{"a", 1, true, false}, {"b", 3, false, true}}, 4, {2, 4}, 1, 1},
        {"full", {{"a", 1, true, false}, {"b", 2, true, false}}, 2, {}, 2, 2},
        {"one free", {{"a", 2, true, true}, {"b", 3, true, false}, {"c", 0, false, false}}, 3, {1}, 2, 2},
        {"no seats", {{"a", 1, true, false}}, 0, {}, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        VORN_PlayerList list = Seat(c.seatings);
        std::vector<int32_t> free;
        // Starts below 1 and ends above the last seat, -1 to 5 for four seats, to show that
        // numbers outside the table are never available.
        for (int32_t s = -1; s <= c.seatCount + 1; ++s)
            if (list.IsSeatAvailable(s, c.seatCount)) free.push_back(s);
        EXPECT_EQ(free, c.freeSeats);
        EXPECT_EQ(list.PlayingCount(), c.playing);
        EXPECT_EQ(list.NotLeavingCount(), c.notLeaving);
        // Records with seat 0 are skipped, since they have no seat to be found by.
        for (const auto& s : c.seatings)
            if (s.seatNo > 0) {
                EXPECT_EQ(list.FindBySeatNo(s.seatNo)->Id, s.id);
            }
        // Every draw is one of the free seats, and with none the answer is 0.
        std::set<int32_t> drawn;
        // The draw is random, so forty answers are collected. The test demands that each is a free
        // seat, not that every free seat turns up.
        for (int i = 0; i < 40; ++i) drawn.insert(list.GetRandomAvailSeatNo(c.seatCount));
        if (c.freeSeats.empty()) {
            EXPECT_EQ(drawn, std::set<int32_t>{0});
        } else {
            for (int32_t d : drawn)
                EXPECT_NE(std::find(c.freeSeats.begin(), c.freeSeats.end(), d), c.freeSeats.end());
        }
        // With a single free seat the answer is fully determined.
        if (c.freeSeats.size() == 1) {
            EXPECT_EQ(drawn, std::set<int32_t>{c.freeSeats[0]});
        }
    }
}

// A blank id never matches in FindById, even though the second record has exactly that id.
TEST(PlayerListTest, FindByIdAndContains) {
    testing_support::TestPlayer tp;
    VORN_PlayerList list = Seat({{"a", 1, true, false}, {"  ", 2, true, false}});
    EXPECT_EQ(list.FindById(std::string("a")), list[0]);
    EXPECT_FALSE(list.FindById(std::string("  ")));
    EXPECT_FALSE(list.FindById(std::string("")));
    EXPECT_FALSE(list.FindById(std::nullopt));
    EXPECT_FALSE(list.FindById(std::string("z")));
    // Contains does find the record with the blank id, unlike FindById.
    EXPECT_TRUE(list.Contains(list[1]));
    auto sameId = std::make_shared<VORN_Player>();
    sameId->Id = "a";
    // A different object counts as contained when its id equals that of a listed record.
    EXPECT_TRUE(list.Contains(sameId));
    sameId->Id = "q";
    EXPECT_FALSE(list.Contains(sameId));
    EXPECT_FALSE(list.Contains(nullptr));
    // No user is created in this test, so no record can be the local one.
    EXPECT_FALSE(list.FindLocal());
}

// The first constructor argument of a member is its actor number, which ties it to its record; the
// record takes its id from the member's user id, such as "u2".
TEST(PlayerListTest, MembersAreFoundByActorNumber) {
    testing_support::TestPlayer tp;
    auto m1 = std::make_shared<platform::realtime::RoomMember>(1, "One", "u1", Table{}, false, false);
    auto m2 = std::make_shared<platform::realtime::RoomMember>(2, "Two", "u2", Table{}, false, false);
    auto negative = std::make_shared<platform::realtime::RoomMember>(-1, "Neg", "u3", Table{}, false, false);
    VORN_PlayerList list;
    auto p1 = list.Add(nullptr, m1, "p");
    ASSERT_TRUE(p1);
    EXPECT_EQ(list.Add(nullptr, m1, "p"), p1);  // no second record for the same member
    list.Add(nullptr, m2, "p");
    EXPECT_EQ(list.size(), 2u);
    EXPECT_EQ(list.FindByPunPlayer(m2)->Id, "u2");
    // A negative actor number and null find nothing, and adding null creates no record.
    EXPECT_FALSE(list.FindByPunPlayer(negative));
    EXPECT_FALSE(list.FindByPunPlayer(nullptr));
    EXPECT_FALSE(list.Add(nullptr, nullptr, "p"));
    list.Remove(m1);
    EXPECT_EQ(list.size(), 1u);
    EXPECT_FALSE(list.FindByPunPlayer(m1));
}

// The record of b is placed first, so copying by position would give 900 instead of 300.
TEST(PlayerListTest, CopyRoomRecordReadsOnlyTheRecordsOfTheId) {
    testing_support::TestPlayer tp;
    VORN_Player a;
    a.Id = "a";
    a.ChipAmount = 300;
    VORN_Player b;
    b.Id = "b";
    b.ChipAmount = 900;
    Table room{{"p", Value(platform::Array{Value(VORN_Player::Serialize(nullptr, b)),
                                           Value(VORN_Player::Serialize(nullptr, a))})}};
    auto target = std::make_shared<VORN_Player>();
    target->Id = "a";
    VORN_PlayerList::CopyRoomRecord(nullptr, target, room, "p");
    EXPECT_EQ(target->ChipAmount, 300);
    // A property that the room does not have leaves the target's values alone.
    VORN_PlayerList::CopyRoomRecord(nullptr, target, room, "missing");
    EXPECT_EQ(target->ChipAmount, 300);
}

TEST(PlayerListTest, SerializeAndRebuild) {
    testing_support::TestPlayer tp;
    VORN_PlayerList list = Seat({{"vb0000001", 1, true, false}, {"vb0000002", 2, false, false}});
    list[0]->ChipAmount = 111;
    auto arr = list.Serialize(nullptr);
    ASSERT_TRUE(arr);
    ASSERT_EQ(arr->AsArray()->size(), 2u);

    // Empty arrays (or no array) leave the list as it was.
    VORN_PlayerList rebuilt = Seat({{"old", 3, true, false}});
    rebuilt.Deserialize(Value(platform::Array{}), nullptr);
    rebuilt.Deserialize(Value(), nullptr);
    ASSERT_EQ(rebuilt.size(), 1u);
    EXPECT_EQ(rebuilt[0]->Id, "old");

    // A non-empty array replaces the content: "old" is gone afterwards.
    rebuilt.Deserialize(*arr, nullptr);
    ASSERT_EQ(rebuilt.size(), 2u);
    EXPECT_EQ(rebuilt[0]->Id, "vb0000001");
    EXPECT_EQ(rebuilt[0]->ChipAmount, 111);
    EXPECT_EQ(rebuilt[1]->SeatNo, 2);
    EXPECT_NE(rebuilt[0], list[0]);  // new record objects

    // Two elements with the same id fill one record; the later one wins.
    list[1]->Id = "vb0000001";
    list[1]->ChipAmount = 222;
    rebuilt.Deserialize(*list.Serialize(nullptr), nullptr);
    ASSERT_EQ(rebuilt.size(), 1u);
    EXPECT_EQ(rebuilt[0]->ChipAmount, 222);

    // An element that does not read is left out; the good ones are kept in order.
    platform::Array mixed = *list.Serialize(nullptr)->AsArray();
    // Works on a copy, so the good elements in the array stay whole.
    Table spoiled = *mixed[0].AsTable();
    spoiled.Set("d", "vb0000009");
    spoiled.Remove("c");
    // The unreadable elements stand at both ends, a damaged table in front and a plain number
    // behind, so reading must go on after a bad element. One record remains because the two good
    // ones share an id.
    mixed.insert(mixed.begin(), Value(spoiled));
    mixed.push_back(Value(int32_t{7}));
    rebuilt.Deserialize(Value(mixed), nullptr);
    ASSERT_EQ(rebuilt.size(), 1u);
    EXPECT_EQ(rebuilt[0]->Id, "vb0000001");
    EXPECT_FALSE(rebuilt.FindById(std::string("vb0000009")));

    // One element leaves exactly one record.
    VORN_PlayerList one = Seat({{"vb0000003", 4, true, false}});
    rebuilt.Deserialize(*one.Serialize(nullptr), nullptr);
    ASSERT_EQ(rebuilt.size(), 1u);
    EXPECT_EQ(rebuilt[0]->SeatNo, 4);
    // Rebuilt without a game to look members up in, the record has no room member behind it.
    EXPECT_FALSE(rebuilt[0]->PunPlayer());
}

}  // namespace
