// The default lobby's room list.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "RealtimeTestSupport.h"

namespace rt_test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Drives the lobby's room list through clients on one virtual-time service and checks the text
// lines their recorders write. The tests open rooms with InRoom, then dispatch a client that sits
// in the lobby and compare the update it receives. Table2 supplies a two-seat room whose lobby
// properties name g, n and gc but not secret, so a list entry can be checked for both a shown and
// a withheld property. The key gc is named before it has a value, and one test sets it later to
// trigger an update.
RoomOptions Table2() {
    RoomOptions o;
    o.MaxPlayers = 2;
    o.CustomProperties = Table{{"g", "NN"}, {"n", "NN_Hall_B_Fast"}, {"secret", int32_t(1)}};
    o.LobbyProperties = {"g", "n", "gc"};
    return o;
}

TEST_F(RealtimeTest, JoiningTheLobbyGivesTheFullListWithLobbyPropertiesOnly) {
    InRoom("a", Table2());
    RoomOptions hidden;
    hidden.IsVisible = false;
    InRoom("hidden", hidden);
    RoomOptions closed;
    closed.IsOpen = false;
    // Four rooms exist after this block, but an invisible or closed one must not be listed, so
    // only a and b are expected.
    InRoom("closed", closed);
    InRoom("b");

    Peer& l = Connected();
    ASSERT_TRUE(l->JoinLobby());
    EXPECT_THAT(l.DispatchAndTake(), ElementsAre("lobby", "list:a(1);b(1);"));
    EXPECT_TRUE(l->InLobby());
    // Refers into lastList, which the next list callback overwrites, so it is read before the
    // second join is dispatched.
    const RoomInfo& a = l.rec.lastList[0];
    EXPECT_EQ(a.MaxPlayers, 2);
    EXPECT_EQ(*a.CustomProperties.GetString("n"), "NN_Hall_B_Fast");
    EXPECT_FALSE(a.CustomProperties.Has("secret"));

    // Joining again (also while already in the lobby) gives the full list again.
    ASSERT_TRUE(l->JoinLobby());
    EXPECT_THAT(l.DispatchAndTake(), ElementsAre("lobby", "list:a(1);b(1);"));
}

TEST_F(RealtimeTest, LobbyUpdatesFollowRoomsThatOpenFillChangeAndClose) {
    Peer& l = Connected();
    ASSERT_TRUE(l->JoinLobby());
    EXPECT_THAT(l.DispatchAndTake(), ElementsAre("lobby", "list:"));

    Peer& a = InRoom("a", Table2());
    EXPECT_THAT(l.DispatchAndTake(), ElementsAre("list:a(1);"));

    a->SetRoomProperties(Table{{"secret", int32_t(2)}});  // not lobby-visible: no update
    EXPECT_THAT(l.DispatchAndTake(), IsEmpty());
    a->SetRoomProperties(Table{{"gc", int32_t(1)}});
    EXPECT_THAT(l.DispatchAndTake(), ElementsAre("list:a(1);"));
    EXPECT_EQ(l.rec.lastList[0].CustomProperties.GetInt32("gc"), 1);

    Peer& b = InRoom("a");  // full now
    EXPECT_THAT(l.DispatchAndTake(), ElementsAre("list:a(removed);"));
    b->LeaveRoom();  // room for one again
    EXPECT_THAT(l.DispatchAndTake(), ElementsAre("list:a(1);"));
    a->LeaveRoom();  // last player gone: the room closes
    EXPECT_THAT(l.DispatchAndTake(), ElementsAre("list:a(removed);"));
    EXPECT_EQ(service->RoomCount(), 0u);
}

TEST_F(RealtimeTest, InactivePlayersHoldTheirPlaceInTheListUntilTheirTtlEnds) {
    RoomOptions o = Table2();
    o.PlayerTtlMs = 1000;
    Peer& a = InRoom("a", o);
    Peer& l = Connected();
    ASSERT_TRUE(l->JoinLobby());
    l->Dispatch();
    l.rec.Take();
    // The dropped player still counts, so a stays listed with 1; at 1000 ms it is gone, the room
    // is empty and its entry is removed.
    service->DropConnection(*a.client);
    EXPECT_THAT(l.DispatchAndTake(), ElementsAre("list:a(1);"));
    service->Advance(1000);
    EXPECT_THAT(l.DispatchAndTake(), ElementsAre("list:a(removed);"));
}

TEST_F(RealtimeTest, AClientBackFromARoomGetsTheFullListOnItsNextLobbyJoin) {
    Peer& l = Connected();
    ASSERT_TRUE(l->JoinLobby());
    l->Dispatch();
    ASSERT_TRUE(l->JoinOrCreateRoom("mine", Table2()));
    l->Dispatch();
    EXPECT_FALSE(l->InLobby());
    InRoom("other");  // made while l was away from the lobby
    // Drops the lines so far, so the expected ones start at the leave. The room "mine" closes with
    // its only player and is absent from the new list.
    l.rec.Take();
    ASSERT_TRUE(l->LeaveRoom());
    l->Dispatch();
    ASSERT_TRUE(l->JoinLobby());
    EXPECT_THAT(l.DispatchAndTake(), ElementsAre("left", "connected", "lobby", "list:other(1);"));
}

}  // namespace
}  // namespace rt_test
