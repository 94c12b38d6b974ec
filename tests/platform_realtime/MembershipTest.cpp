// Joining, leaving, dropped connections, time-to-live and the master client.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "RealtimeTestSupport.h"

namespace rt_test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Checks who is in a room, and who is its master, as clients leave, drop out, run past their time
// limit and come back. Tests typically fill a room with InRoom, clear the recorders, act on the
// service or a client, and compare the lines each client gets at its next dispatch. Actor numbers
// follow the order of joining, so the first client is actor 1 and starts as master. The creating
// client's options shape the room, which is why WithTtl is passed by the first client alone. Time
// is moved with Advance, so limits can be tested to the millisecond.
RoomOptions WithTtl(int32_t ttl) {
    RoomOptions o;
    o.PlayerTtlMs = ttl;
    return o;
}

TEST_F(RealtimeTest, MasterLeavingHandsOverToTheLowestActorAndEveryoneIsTold) {
    Peer& a = InRoom("r");
    Peer& b = InRoom("r");
    Peer& c = InRoom("r");
    Peer& d = InRoom("r");
    ClearLogs();
    ASSERT_TRUE(b->LeaveRoom());  // not the master: no hand-over
    ASSERT_TRUE(a->LeaveRoom());
    // Actor 2 has already left when the master goes, so the lowest actor still present is 3. The
    // new master is announced before the old one's leave line.
    EXPECT_THAT(c.DispatchAndTake(), ElementsAre("leave:2", "master:3", "leave:1"));
    EXPECT_THAT(d.DispatchAndTake(), ElementsAre("leave:2", "master:3", "leave:1"));
    EXPECT_TRUE(c->IsMasterClient());
    EXPECT_FALSE(d->IsMasterClient());
    EXPECT_EQ(d->CurrentRoom()->PlayerCount(), 2);
}

TEST_F(RealtimeTest, DroppedMasterStaysInactiveAndRejoinsAsTheSameActorWithinTheTtl) {
    Peer& a = InRoom("r", WithTtl(3000));
    Peer& b = InRoom("r");
    Peer& c = InRoom("r");
    ClearLogs();
    service->DropConnection(*a.client);
    EXPECT_THAT(b.DispatchAndTake(), ElementsAre("master:2", "inactive:1"));
    EXPECT_THAT(c.DispatchAndTake(), ElementsAre("master:2", "inactive:1"));
    EXPECT_TRUE(b->IsMasterClient());
    EXPECT_TRUE(b->CurrentRoom()->GetMember(1)->IsInactive());
    EXPECT_EQ(b->CurrentRoom()->ActivePlayerCount(), 2);
    EXPECT_TRUE(a->InRoom());  // a learns of it at its dispatch
    EXPECT_FALSE(a->RaiseEvent(1, Value()));
    EXPECT_THAT(a.DispatchAndTake(), ElementsAre("disconnected:ConnectionLost"));
    EXPECT_FALSE(a->InRoom());

    // One millisecond short of the 3000 ms limit, so the place in the room is still held.
    service->Advance(2999);
    // The token carries the user's identity. Connecting with the same one is what lets the service
    // match this client to inactive actor 1.
    ASSERT_TRUE(a->Connect("1", "p1", {}, a.token));
    a->Dispatch();
    ASSERT_TRUE(a->RejoinRoom(a->LastRoomName()));
    a->Dispatch();
    ASSERT_TRUE(a->InRoom());
    EXPECT_EQ(a->LocalActorNumber(), 1);
    EXPECT_FALSE(a->IsMasterClient());  // the role stays where it went
    EXPECT_EQ(a->CurrentRoom()->MasterClientId(), 2);
    // The others see a return as a change of activity, not as a new player entering.
    EXPECT_THAT(b.DispatchAndTake(), ElementsAre("active:1"));
    EXPECT_FALSE(b->CurrentRoom()->GetMember(1)->IsInactive());

    service->Advance(10000);
    EXPECT_THAT(b.DispatchAndTake(), IsEmpty());  // an active player has no time limit
}

TEST_F(RealtimeTest, AfterTheTtlTheInactivePlayerIsGoneAndComesBackAsANewActor) {
    Peer& a = InRoom("r", WithTtl(3000));
    Peer& b = InRoom("r");
    ClearLogs();
    service->DropConnection(*a.client);
    // Lets a learn of the lost connection, so that it is free to connect again further down.
    a->Dispatch();
    // The limit itself already counts as expired: 2999 ms keeps the player in the test above, 3000
    // ms removes it.
    service->Advance(3000);
    EXPECT_THAT(b.DispatchAndTake(), ElementsAre("master:2", "inactive:1", "leave:1"));
    EXPECT_EQ(b->CurrentRoom()->GetMember(1), nullptr);

    a.rec.Take();
    ASSERT_TRUE(a->Connect("1", "p1", {}, a.token));
    a->Dispatch();
    // True here only means the request was sent. The refusal comes at the dispatch as a failed
    // callback, after which a plain join is possible.
    ASSERT_TRUE(a->RejoinRoom("r"));
    a->Dispatch();
    ASSERT_TRUE(a->JoinRoom("r"));
    a->Dispatch();
    // Actor numbers are not handed out again: 1 and 2 were used, so the returning user becomes 3.
    EXPECT_EQ(a->LocalActorNumber(), 3);
    EXPECT_THAT(a.rec.Take(),
                ElementsAre("connected", "failed:6:No inactive player of this user in the room", "joined"));
}

TEST_F(RealtimeTest, WithoutTtlADroppedPlayerLeavesAtOnceAndWithTheForeverTtlNever) {
    struct Case {
        int32_t ttl;
        std::vector<std::string> seen;
    };
    const std::vector<Case> cases = {
        {0, {"master:2", "leave:1"}},
        {-3000, {"master:2", "leave:1"}},  // negative: the service's default, 0
        {kTtlForever, {"master:2", "inactive:1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ttl);
        // Each case gets a room of its own, such as r0 or r-3000, so nothing carries over from the
        // case before.
        const std::string room = fmt::format("r{}", c.ttl);
        Peer& a = InRoom(room, WithTtl(c.ttl));
        Peer& b = InRoom(room);
        ClearLogs();
        service->DropConnection(*a.client);
        // Thirty days are 2,592,000,000 ms, more than an int32_t can hold, so the product is
        // computed in 64 bits from its first factor on.
        service->Advance(int64_t(30) * 24 * 3600 * 1000);
        EXPECT_EQ(b.DispatchAndTake(), c.seen);
        b->LeaveRoom();
    }
}

TEST_F(RealtimeTest, DisconnectAndLeaveAsInactiveKeepThePlayerForItsTtl) {
    Peer& a = InRoom("r", WithTtl(500));
    Peer& b = InRoom("r");
    Peer& c = InRoom("r");
    ClearLogs();
    // Two ways to go inactive, leaving with the flag and disconnecting, must look the same to the
    // players who stay.
    ASSERT_TRUE(b->LeaveRoom(/*becomeInactive=*/true));
    ASSERT_TRUE(c->Disconnect());
    EXPECT_THAT(a.DispatchAndTake(), ElementsAre("inactive:2", "inactive:3"));
    // A plain join by the same user returns it as the same actor.
    ASSERT_TRUE(b->JoinOrCreateRoom("r", {}));
    b->Dispatch();
    EXPECT_EQ(b->LocalActorNumber(), 2);
    // Actor 2 came back before the limit, so only actor 3 is removed when it ends.
    service->Advance(500);
    EXPECT_THAT(a.DispatchAndTake(), ElementsAre("active:2", "leave:3"));
}

TEST_F(RealtimeTest, MasterCanHandTheRoleToAnotherActivePlayer) {
    Peer& a = InRoom("r", WithTtl(1000));
    Peer& b = InRoom("r");
    Peer& c = InRoom("r");
    ClearLogs();
    EXPECT_FALSE(b->SetMasterClient(3));  // only the master may
    service->DropConnection(*b.client);
    EXPECT_THAT(a.DispatchAndTake(), ElementsAre("inactive:2"));
    EXPECT_FALSE(a->SetMasterClient(2));  // not to an inactive player
    EXPECT_FALSE(a->SetMasterClient(9));
    // The candidates are the active others only.
    ASSERT_EQ(a->OtherPlayers().size(), 1u);
    // Others counts the inactive actor 2 as well as actor 3, while OtherPlayers holds actor 3
    // alone. Picking a new master from Others could therefore choose a player the service refuses.
    EXPECT_EQ(a->CurrentRoom()->Others(1).size(), 2u);
    ASSERT_TRUE(a->SetMasterClient(a->OtherPlayers().front()->ActorNumber()));
    EXPECT_THAT(a.DispatchAndTake(), ElementsAre("master:3"));
    // Client c was not dispatched before, so it also gets the older inactive line, still in room
    // order.
    EXPECT_THAT(c.DispatchAndTake(), ElementsAre("inactive:2", "master:3"));
    EXPECT_TRUE(c->IsMasterClient());
    EXPECT_FALSE(a->IsMasterClient());
}

TEST_F(RealtimeTest, ARoomWithOnlyInactivePlayersGetsAMasterWhenOneReturns) {
    Peer& a = InRoom("r", WithTtl(1000));
    Peer& b = InRoom("r");
    service->DropConnection(*a.client);
    service->DropConnection(*b.client);
    a->Dispatch();
    b->Dispatch();
    // With no active player left nobody can hold the role, and the room records master 0.
    ASSERT_EQ(service->InspectRoom("1", "r")->MasterActor, 0);
    ASSERT_TRUE(b->Connect("1", "p2", {}, b.token));
    b->Dispatch();
    ASSERT_TRUE(b->RejoinRoom("r"));
    b->Dispatch();
    // Actor 1 has the lower number but is still inactive, so the role goes to the returning actor
    // 2.
    EXPECT_TRUE(b->IsMasterClient());
    EXPECT_TRUE(b->CurrentRoom()->GetMember(1)->IsInactive());
}

TEST_F(RealtimeTest, JoinsAreRefusedWithTheirReason) {
    RoomOptions two;
    two.MaxPlayers = 2;
    InRoom("full", two);
    // Takes the second of two seats, so later joins find the room full.
    InRoom("full");
    RoomOptions closed;
    closed.IsOpen = false;
    InRoom("closed", closed);
    Peer& dup = NewPeer();
    // Signs in with a token that the twin client below uses too. Both are then one user, and the
    // second is refused while the first is active in the room.
    ASSERT_TRUE(dup->Connect("1", "dup", {}, "token:same-user"));
    dup->Dispatch();
    ASSERT_TRUE(dup->JoinOrCreateRoom("mine", {}));
    dup->Dispatch();

    struct Case {
        std::function<bool(Client&)> join;
        JoinError expected;
    };
    const std::vector<Case> cases = {
        {[](Client& c) { return c.JoinOrCreateRoom("full", {}); }, JoinError::GameFull},
        {[](Client& c) { return c.JoinRoom("full"); }, JoinError::GameFull},
        {[](Client& c) { return c.JoinRoom("closed"); }, JoinError::GameClosed},
        {[](Client& c) { return c.JoinRoom("nowhere"); }, JoinError::GameDoesNotExist},
        {[](Client& c) { return c.CreateRoom("full", {}); }, JoinError::GameAlreadyExists},
        {[](Client& c) { return c.RejoinRoom("full"); }, JoinError::CannotRejoin},
        {[](Client& c) { return c.JoinOrCreateRoom("", {}); }, JoinError::InvalidRoomName},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        // A fresh client for each case, so that one refusal cannot influence the next.
        Peer& p = Connected();
        ASSERT_TRUE(cases[i].join(*p.client));
        // The call itself succeeds and only starts the join; the refusal becomes visible at the
        // dispatch.
        EXPECT_EQ(p->State(), ClientState::Joining);
        auto lines = p.DispatchAndTake();
        ASSERT_EQ(lines.size(), 1u);
        // Searching backwards from position 0 can only match at the start, which makes this a
        // prefix test. It fixes the error code and leaves the message text open; the closing colon
        // keeps a code from matching a longer one that begins with the same digits.
        EXPECT_EQ(lines[0].rfind("failed:" + std::to_string(static_cast<int>(cases[i].expected)) + ":", 0),
                  0u)
            << lines[0];
        EXPECT_EQ(p->State(), ClientState::ConnectedToMaster);  // ready for another try
    }
    Peer& twin = NewPeer();
    ASSERT_TRUE(twin->Connect("1", "twin", {}, "token:same-user"));
    twin->Dispatch();
    ASSERT_TRUE(twin->JoinRoom("mine"));
    EXPECT_THAT(twin.DispatchAndTake(), ElementsAre("connected", "failed:5:User already in the room"));
}

TEST_F(RealtimeTest, NamesAreKeptAsGiven) {
    const std::string longName(5000, 'x');
    // Path parts, a line break and quotes, joined to 5000 letters for the room name: neither
    // length nor content may alter a name.
    const std::string odd = "../../etc/passwd\n\"quoted\"";
    Peer& a = NewPeer();
    ASSERT_TRUE(a->Connect("1", odd, {}, a.token));
    a->Dispatch();
    ASSERT_TRUE(a->JoinOrCreateRoom(longName + odd, {}));
    a->Dispatch();
    ASSERT_TRUE(a->InRoom());
    EXPECT_EQ(a->CurrentRoom()->Name(), longName + odd);
    EXPECT_EQ(a->LocalPlayer()->NickName(), odd);
}

TEST_F(RealtimeTest, GameVersionsDoNotShareRooms) {
    Peer& a = InRoom("r");
    Peer& b = NewPeer();
    // Only the game version differs from a's, so the same room name leads to a separate room where
    // b is actor 1.
    ASSERT_TRUE(b->Connect("2", "b", {}, b.token));
    b->Dispatch();
    ASSERT_TRUE(b->JoinOrCreateRoom("r", {}));
    b->Dispatch();
    a->Dispatch();
    EXPECT_EQ(a->CurrentRoom()->PlayerCount(), 1);
    EXPECT_EQ(b->LocalActorNumber(), 1);
}

TEST_F(RealtimeTest, AnEmptyRoomClosesAfterItsOwnTtl) {
    RoomOptions o;
    o.EmptyRoomTtlMs = 1000;
    Peer& a = InRoom("kept", o);
    ASSERT_TRUE(a->SetRoomProperties(Table{{"k", "v"}}));
    a->LeaveRoom();
    // One millisecond before the empty room would close.
    service->Advance(999);
    ASSERT_EQ(service->RoomCount(), 1u);
    Peer& b = InRoom("kept");
    // InRoom would also create a missing room, so the surviving property is what proves that this
    // is the old one.
    EXPECT_EQ(*b->CurrentRoom()->CustomProperties().GetString("k"), "v");
    EXPECT_TRUE(b->IsMasterClient());
    b->LeaveRoom();
    service->Advance(1000);
    EXPECT_EQ(service->RoomCount(), 0u);

    Peer& c = InRoom("gone");  // default: closes as soon as the last player is gone
    c->LeaveRoom();
    EXPECT_EQ(service->RoomCount(), 0u);
}

TEST_F(RealtimeTest, DestroyingAClientCountsAsALostConnection) {
    Peer& a = InRoom("r", WithTtl(100));
    Peer& b = InRoom("r");
    ClearLogs();
    // The Peer stays in peers without a client. DispatchAll, and InRoom which calls it, would now
    // go through a null pointer, so this test dispatches b directly. ClearLogs touches only the
    // recorders.
    a.client.reset();
    EXPECT_THAT(b.DispatchAndTake(), ElementsAre("master:2", "inactive:1"));
    service->Advance(100);
    EXPECT_THAT(b.DispatchAndTake(), ElementsAre("leave:1"));
}

}  // namespace
}  // namespace rt_test
