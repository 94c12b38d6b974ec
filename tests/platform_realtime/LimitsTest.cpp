// The hosted service's limits: message size, messages per second, bounded streams, held streams and
// full rooms in the lobby list.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "RealtimeTestSupport.h"

namespace rt_test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Counts delivered events without keeping them.
struct Count : IRealtimeListener {
    int events = 0;
    void OnEvent(uint8_t, const Value&, int32_t) override { ++events; }
};

class LimitsTest : public RealtimeTest {
protected:
    // Replaces the fixture's service, so it has to come before the peers a test creates. The
    // verifier is set here whatever the options say, because the peers sign in with test tokens.
    void Use(ServiceOptions o) {
        o.verifier = VerifyTestToken;
        service = std::make_shared<Service>(std::move(o));
        service->Advance(0);
    }
};

TEST_F(LimitsTest, RequestsOverTheMessageSizeAreRefusedAndReachNobody) {
    ServiceOptions o;
    o.maxMessageBytes = 1024;
    Use(o);
    Peer& a = InRoom("r");
    Peer& b = InRoom("r");
    ClearLogs();
    // 2000 characters exceed the 1024-byte limit on their own, whatever else the message carries.
    const std::string big(2000, 'x');
    struct Case {
        const char* name;
        std::function<bool(Client&)> send;
    };
    const std::vector<Case> cases = {
        {"event", [&](Client& c) { return c.RaiseEvent(1, big); }},
        {"room properties",
         [&](Client& c) {
             return c.SetRoomProperties(Table{{"k", big}});
         }},
        {"player properties",
         [&](Client& c) {
             return c.SetLocalPlayerProperties(Table{{"k", big}});
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The call reports the refusal at once by returning false; the listener hears the reason
        // at the next dispatch.
        EXPECT_FALSE(c.send(*a.client));
        EXPECT_THAT(a.DispatchAndTake(), ElementsAre("refused:1:Message too large"));
    }
    EXPECT_THAT(b.DispatchAndTake(), IsEmpty());
    EXPECT_FALSE(a->CurrentRoom()->CustomProperties().Has("k"));  // the local copy did not change
    EXPECT_FALSE(a->LocalPlayer()->CustomProperties().Has("k"));
    ASSERT_TRUE(a->RaiseEvent(1, std::string(900, 'x')));  // under the limit
    EXPECT_EQ(b.DispatchAndTake().size(), 1u);
}

TEST_F(LimitsTest, AFloodIsRefusedAtTheRateLimitAndTheSenderIsToldOnce) {
    Use(ServiceOptions{});  // the defaults: 500 per second
    Peer& a = InRoom("r");
    Peer& b = InRoom("r");
    Peer& c = InRoom("r");
    Count atB, atC;
    b->AddListener(&atB);
    c->AddListener(&atC);
    // Moves into a new second, so the messages spent on connecting and joining do not count
    // against the 500.
    service->Advance(1000);  // a fresh second for the flood
    ClearLogs();
    int accepted = 0;
    // RaiseEvent returns a bool, so the sum is the number of accepted events.
    for (int i = 0; i < 100000; ++i) accepted += a->RaiseEvent(51, Table{{"s", int32_t{1}}, {"i", i}});
    EXPECT_EQ(accepted, 500);
    EXPECT_EQ(service->QueuedMessages(*b.client), 500u);
    auto lines = a.DispatchAndTake();
    // The sender receives its own 500 events and a single refusal, although 99500 requests were
    // turned away.
    ASSERT_EQ(lines.size(), 501u);
    EXPECT_EQ(lines.back(), "refused:2:Too many messages per second");
    b->Dispatch();
    c->Dispatch();
    EXPECT_EQ(atB.events, 500);
    EXPECT_EQ(atC.events, 500);
    EXPECT_EQ(service->QueuedMessages(*b.client), 0u);

    // The next second takes requests again.
    service->Advance(1000);
    EXPECT_TRUE(a->RaiseEvent(51, Value()));
    b->Dispatch();
    EXPECT_EQ(atB.events, 501);
    // The counters are locals and end before the fixture's peers do, so they must be detached
    // first.
    b->RemoveListener(&atB);
    c->RemoveListener(&atC);
}

TEST_F(LimitsTest, AFullStreamRefusesNewMessagesUntilItsClientDispatches) {
    ServiceOptions o;
    // Zero switches the rate limit off, leaving the queue bound as the limit under test.
    o.maxMessagesPerSecond = 0;
    o.maxQueuedMessages = 100;
    Use(o);
    Peer& a = InRoom("r");
    Peer& b = InRoom("r");
    ClearLogs();
    // Events also go to their sender, so its stream has to be empty for the count to start at
    // zero.
    a->Dispatch();
    int accepted = 0;
    for (int i = 0; i < 150; ++i) accepted += a->RaiseEvent(1, i);
    EXPECT_EQ(accepted, 100);
    EXPECT_EQ(service->QueuedMessages(*b.client), 100u);
    // The sender's own stream is full as well; once both are delivered the room takes messages again.
    EXPECT_FALSE(a->SetRoomProperties(Table{{"k", int32_t{1}}}));
    EXPECT_EQ(b.DispatchAndTake().size(), 100u);
    auto lines = a.DispatchAndTake();
    // 100 events and one refusal: the 50 surplus events and the property change were all refused,
    // but the sender is told once.
    ASSERT_EQ(lines.size(), 101u);
    EXPECT_EQ(lines.back(), "refused:3:A receiver's queue is full");
    EXPECT_TRUE(a->SetRoomProperties(Table{{"k", int32_t{1}}}));
    EXPECT_THAT(b.DispatchAndTake(), ElementsAre("room:k@1"));
}

TEST_F(LimitsTest, TheStreamDelayHoldsEveryClientsMessages) {
    ServiceOptions o;
    o.streamDelayMs = 40;
    Use(o);
    // Connecting and joining each need their own 40 ms step, because the answer to either is held
    // back like any other message.
    auto enter = [&](Peer& p) {
        ASSERT_TRUE(p->Connect("1", "p", {}, p.token));
        p->Dispatch();
        EXPECT_EQ(p->State(), ClientState::Connecting);  // held
        service->Advance(40);
        p->Dispatch();
        ASSERT_TRUE(p->JoinOrCreateRoom("r", {}));
        service->Advance(40);
        p->Dispatch();
        ASSERT_TRUE(p->InRoom());
    };
    Peer& a = NewPeer();
    enter(a);
    Peer& b = NewPeer();
    enter(b);
    ClearLogs();
    ASSERT_TRUE(a->RaiseEvent(3, "x"));
    service->Advance(39);
    EXPECT_THAT(b.DispatchAndTake(), IsEmpty());
    // The entry of the second peer is old enough to arrive now, while the sender's own event is
    // still held after 39 ms.
    EXPECT_THAT(a.DispatchAndTake(), ElementsAre("enter:2"));
    service->Advance(1);
    EXPECT_THAT(b.DispatchAndTake(), ElementsAre("event:3:\"x\"@1"));
    EXPECT_THAT(a.DispatchAndTake(), ElementsAre("event:3:\"x\"@1"));
}

TEST_F(LimitsTest, FullRoomsStayListedWhenTheOptionSaysSo) {
    for (bool listFull : {false, true}) {
        SCOPED_TRACE(listFull);
        ServiceOptions o;
        o.listFullRooms = listFull;
        Use(o);
        // Lets go of the peers from the previous round, which belonged to the service just
        // replaced.
        peers.clear();
        Peer& watcher = Connected();
        ASSERT_TRUE(watcher->JoinLobby());
        RoomOptions two;
        two.MaxPlayers = 2;
        InRoom("pair", two);
        // The second member fills the room, which was created for two.
        InRoom("pair");
        watcher->Dispatch();
        ASSERT_EQ(watcher.rec.lastList.size(), 1u);
        // A watcher already in the lobby gets one entry either way: a removal, or the room with
        // its count of 2.
        EXPECT_EQ(watcher.rec.lastList[0].RemovedFromList, !listFull);
        if (listFull) {
            EXPECT_EQ(watcher.rec.lastList[0].PlayerCount, 2);
        }
        Peer& late = Connected();
        ASSERT_TRUE(late->JoinLobby());
        late->Dispatch();
        // A client that enters the lobby afterwards sees the full room only when full rooms are
        // listed.
        EXPECT_EQ(late.rec.lastList.size(), listFull ? 1u : 0u);
    }
}

}  // namespace
}  // namespace rt_test
