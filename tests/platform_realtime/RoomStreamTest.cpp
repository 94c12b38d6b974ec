// Delivery: one ordered stream per room, at dispatch, to every client including the sender.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "RealtimeTestSupport.h"

namespace rt_test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Checks how events and property changes reach the clients of a room: in one common order, at
// dispatch, and marked with the sender's actor number. The tests issue operations through the
// fixture's Peers, dispatch the clients one after another and compare the recorded lines, so what
// is expected depends on who has dispatched and when. Further tests cover held streams, calls in
// the wrong state, the server clock, listeners that remove others or leave the room during a
// callback, and clients running on several threads.
TEST_F(RealtimeTest, EventsAndPropertyChangesArriveInOneOrderEverywhereWithTheirSender) {
    Peer& a = InRoom("r");
    Peer& b = InRoom("r");
    Peer& c = InRoom("r");
    ClearLogs();

    a->RaiseEvent(51, Table{{"s", int32_t(1)}, {"b", int64_t(500)}});
    b->SetRoomProperties(Table{{"gda", int32_t(1)}, {"gds", "Players Bet"}});
    c->RaiseEvent(151, Value("CMD_NEW_GAME_OK"));
    a->SetLocalPlayerProperties(Table{{"m", "ann"}});
    b->RaiseEvent(52, Table{});

    // The number after each @ is the sender: a, b and c joined in that order and are actors 1, 2
    // and 3.
    const std::vector<std::string> expected = {"event:51:{\"s\":1,\"b\":500}@1", "room:gda,gds@2",
                                               "event:151:\"CMD_NEW_GAME_OK\"@3", "player:1:m@1",
                                               "event:52:{}@2"};
    // Dispatch in a different order than the sends: each stream keeps the room's order.
    EXPECT_EQ(c.DispatchAndTake(), expected);
    EXPECT_EQ(a.DispatchAndTake(), expected);
    EXPECT_EQ(b.DispatchAndTake(), expected);
}

TEST_F(RealtimeTest, NothingIsDeliveredInsideTheSendingCallAndOwnEventsComeAtALaterDispatch) {
    Peer& a = InRoom("r");
    ClearLogs();
    ASSERT_TRUE(a->RaiseEvent(1, Value("x")));
    ASSERT_TRUE(a->SetRoomProperties(Table{{"k", int32_t(1)}}));
    // Both calls have returned true, yet the sender's own log stays empty until it dispatches.
    EXPECT_THAT(a.rec.lines, IsEmpty());
    EXPECT_THAT(a.DispatchAndTake(), ElementsAre("event:1:\"x\"@1", "room:k@1"));

    // An event raised from inside a callback waits for the next dispatch.
    struct Echo : IRealtimeListener {
        Client* client = nullptr;
        int seen = 0;
        void OnEvent(uint8_t code, const Value&, int32_t) override {
            ++seen;
            // Only code 1 is answered. The echo has code 2, so it cannot set off another echo when
            // it arrives.
            if (code == 1) client->RaiseEvent(2, Value("again"));
        }
    } echo;
    echo.client = a.client.get();
    a->AddListener(&echo);
    a->RaiseEvent(1, Value("first"));
    a->Dispatch();
    // The dispatch that delivers the first event does not go on to the one raised meanwhile, so a
    // callback that sends cannot keep a single dispatch running.
    EXPECT_EQ(echo.seen, 1);
    a->Dispatch();
    EXPECT_EQ(echo.seen, 2);
    // The listener is a local while the client belongs to the fixture and lives longer, so the
    // client must let go of it here.
    a->RemoveListener(&echo);
}

TEST_F(RealtimeTest, PropertySetsChangeTheLocalCopyAtOnceAndOthersAtDispatch) {
    Peer& a = InRoom("r", {}, Table{{"d", "user-a"}});
    Peer& b = InRoom("r");
    ClearLogs();

    ASSERT_TRUE(a->SetRoomProperties(Table{{"p", Value::FromInt32s({1, 2})}, {"gc", int32_t(2)}}));
    // Read without a dispatch in between: the writer sees its own change at once, while b still
    // has the old state.
    EXPECT_EQ(a->CurrentRoom()->CustomProperties().GetInt32("gc"), 2);
    EXPECT_FALSE(b->CurrentRoom()->CustomProperties().Has("gc"));
    b->Dispatch();
    EXPECT_EQ(b->CurrentRoom()->CustomProperties().GetInt32("gc"), 2);

    // A null value removes its key; the change set is applied whole.
    ASSERT_TRUE(b->SetRoomProperties(Table{{"gc", nullptr}, {"dj", true}}));
    EXPECT_FALSE(b->CurrentRoom()->CustomProperties().Has("gc"));
    // Brings a its own earlier change first and b's after it. Since b's removal of gc comes later
    // in the room's order, both copies end up without the key.
    a->Dispatch();
    EXPECT_FALSE(a->CurrentRoom()->CustomProperties().Has("gc"));
    EXPECT_EQ(a->CurrentRoom()->CustomProperties().GetBool("dj"), true);
    // The writer is told about its own change as well, although its copy already had it.
    EXPECT_THAT(a.rec.Take(), ElementsAre("room:p,gc@1", "room:gc=null,dj@2"));

    // Player properties: the profile given at connect travels with the player; changes reach all.
    MemberPtr aOnB = b->CurrentRoom()->GetMember(a->LocalActorNumber());
    ASSERT_TRUE(aOnB);
    EXPECT_EQ(*aOnB->CustomProperties().GetString("d"), "user-a");
    ASSERT_TRUE(a->SetLocalPlayerProperties(Table{{"ac", int64_t(900)}, {"d", nullptr}}));
    EXPECT_EQ(a->LocalPlayer()->CustomProperties().GetInt64("ac"), 900);
    b->Dispatch();
    EXPECT_EQ(aOnB->CustomProperties().GetInt64("ac"), 900);  // the kept object follows
    EXPECT_FALSE(aOnB->CustomProperties().Has("d"));
}

TEST_F(RealtimeTest, EveryClientKnowsWhoWroteEachRoomPropertyJoinersToo) {
    RoomOptions options;
    // Set through the options, so the room has this property from its creation and not through a
    // later call.
    options.CustomProperties.Set("made", true);
    Peer& a = InRoom("r", options);
    Peer& b = InRoom("r");
    ASSERT_TRUE(b->SetRoomProperties(Table{{"gda", int32_t(1)}, {"made", nullptr}}));
    // As with the values, the writer is known in the local copy before any dispatch.
    EXPECT_EQ(b->CurrentRoom()->PropertyWriter("gda"), b->LocalActorNumber());
    a->Dispatch();
    EXPECT_EQ(a->CurrentRoom()->PropertyWriter("gda"), b->LocalActorNumber());
    EXPECT_EQ(a->CurrentRoom()->PropertyWriter("made"), 0);  // removed: no writer

    // Gives the two remaining properties different writers, so the joiner c must learn the writer
    // of each one and not a single writer for the room.
    ASSERT_TRUE(a->SetRoomProperties(Table{{"gds", "x"}}));
    Peer& c = InRoom("r");
    EXPECT_EQ(c->CurrentRoom()->PropertyWriter("gda"), b->LocalActorNumber());
    EXPECT_EQ(c->CurrentRoom()->PropertyWriter("gds"), a->LocalActorNumber());
    EXPECT_EQ(c->CurrentRoom()->PropertyWriter("none"), 0);

    Peer& d = InRoom("s", options);
    // Properties from the creation options count as written by the creating player, whose number
    // in this new room is 1.
    EXPECT_EQ(d->CurrentRoom()->PropertyWriter("made"), d->LocalActorNumber());  // the creator
}

TEST_F(RealtimeTest, PlayerListCarriesActorsNicknamesUserIdsAndProperties) {
    Peer& a = NewPeer();
    ASSERT_TRUE(a->Connect("1", "Ann", Table{{"p", int32_t(3)}}, "token:uid-ann"));
    a->Dispatch();
    ASSERT_TRUE(a->JoinOrCreateRoom("r", {}));
    a->Dispatch();
    Peer& b = InRoom("r", {}, Table{{"p", int32_t(7)}});
    a->Dispatch();

    // Both clients must hold the same list, whether they were there first or joined later, with
    // members ordered by actor number.
    for (Client* c : {a.client.get(), b.client.get()}) {
        auto members = c->CurrentRoom()->Members();
        ASSERT_EQ(members.size(), 2u);
        EXPECT_EQ(members[0]->ActorNumber(), 1);
        EXPECT_EQ(members[0]->NickName(), "Ann");
        EXPECT_EQ(members[0]->UserId(), "uid-ann");
        EXPECT_EQ(members[0]->CustomProperties().GetInt32("p"), 3);
        EXPECT_EQ(members[1]->ActorNumber(), 2);
        EXPECT_EQ(members[1]->CustomProperties().GetInt32("p"), 7);
        EXPECT_FALSE(members[1]->UserId().empty());
        EXPECT_EQ(c->CurrentRoom()->MasterClientId(), 1);
    }
    EXPECT_TRUE(a->IsMasterClient());
    EXPECT_FALSE(b->IsMasterClient());
    EXPECT_TRUE(a->LocalPlayer()->IsLocal());
    EXPECT_EQ(a->OtherPlayers().size(), 1u);
    // This log was never cleared, so it covers everything since the connection.
    EXPECT_THAT(a.rec.Take(), ElementsAre("connected", "joined", "enter:2"));
}

TEST_F(RealtimeTest, AnEventRaisedToTheOthersNeverReachesItsSender) {
    Peer& a = InRoom("r");
    Peer& b = InRoom("r");
    ClearLogs();
    // Sent through the service with a's client as the sender, so b sees actor 1 just as for an
    // ordinary event.
    ASSERT_TRUE(service->RaiseEventToOthers(*a.client, 151, Value("CMD_PLAYER_BET_OK")));
    a->RaiseEvent(1, Value("own"));
    EXPECT_THAT(b.DispatchAndTake(), ElementsAre("event:151:\"CMD_PLAYER_BET_OK\"@1", "event:1:\"own\"@1"));
    // Only the ordinary event comes back to a; the one meant for the others leaves no trace in its
    // stream.
    EXPECT_THAT(a.DispatchAndTake(), ElementsAre("event:1:\"own\"@1"));
    a->LeaveRoom();
    a.DispatchAndTake();
    // Outside a room there are no others to send to, and the call reports this by returning false.
    EXPECT_FALSE(service->RaiseEventToOthers(*a.client, 151, Value("x")));
}

TEST_F(RealtimeTest, HeldStreamIsDeliveredLateButInOrder) {
    Peer& a = InRoom("r");
    Peer& b = InRoom("r");
    ClearLogs();
    // With times counted from here, event 1 is due for b at 100. Event 2 is sent at 40 and due at
    // 140. Event 3 is also sent at 40, without a delay, but has to wait behind event 2.
    service->SetStreamDelay(*b.client, 100);
    a->RaiseEvent(1, Value(int32_t(1)));
    service->Advance(40);
    a->RaiseEvent(2, Value(int32_t(2)));
    service->SetStreamDelay(*b.client, 0);  // a later message never overtakes a held one
    a->RaiseEvent(3, Value(int32_t(3)));
    EXPECT_THAT(b.DispatchAndTake(), IsEmpty());
    // Reaches 100, where only event 1 is due; the next 40 ms reach 140 and release the other two
    // together.
    service->Advance(60);
    EXPECT_THAT(b.DispatchAndTake(), ElementsAre("event:1:1@1"));
    service->Advance(40);
    EXPECT_THAT(b.DispatchAndTake(), ElementsAre("event:2:2@1", "event:3:3@1"));
    // The delay was set for b alone, so a gets all three events.
    EXPECT_EQ(a.DispatchAndTake().size(), 3u);
}

TEST_F(RealtimeTest, ALeftRoomDeliversNothingMoreOfIt) {
    Peer& a = InRoom("r");
    Peer& b = InRoom("r");
    ClearLogs();
    a->RaiseEvent(1, Value("before"));
    a->SetRoomProperties(Table{{"k", int32_t(1)}});
    // The event and the property change are still waiting for b at this point. Leaving discards
    // them, so b's next dispatch reports only the leave and the return to the master.
    ASSERT_TRUE(b->LeaveRoom());
    EXPECT_FALSE(b->InRoom());
    EXPECT_EQ(b->CurrentRoom(), nullptr);
    a->RaiseEvent(2, Value("after"));
    EXPECT_THAT(b.DispatchAndTake(), ElementsAre("left", "connected"));
    // The player who stays sees the leave exactly where it happened, between the two events.
    EXPECT_THAT(a.DispatchAndTake(),
                ElementsAre("event:1:\"before\"@1", "room:k@1", "leave:2", "event:2:\"after\"@1"));
    // Room operations need a room.
    EXPECT_FALSE(b->RaiseEvent(1, Value()));
    EXPECT_FALSE(b->SetRoomProperties(Table{{"k", int32_t(2)}}));
}

TEST_F(RealtimeTest, ServerClockWrapsAsASigned32BitValueAndCanBeSkewed) {
    Peer& a = Connected();
    Peer& b = Connected();
    // Chooses the offset so that the server time is INT32_MAX - 5 right now. The sum is done in 64
    // bits and takes off the current time, whatever it is.
    service->SetServerTimeOffset(int64_t(INT32_MAX) - 5 - service->NowMs());
    const int32_t before = a->ServerTimestamp();
    EXPECT_EQ(before, INT32_MAX - 5);
    service->Advance(10);
    const int32_t after = a->ServerTimestamp();
    // Ten milliseconds on, the value has passed INT32_MAX and continues from the negative end:
    // INT32_MAX - 5 + 10 wraps to INT32_MIN + 4.
    EXPECT_LT(after, 0);
    // Timestamps have to be compared this way. Unsigned subtraction is defined modulo 2^32 and
    // still gives 10 across the wrap, whereas subtracting the signed values would overflow.
    EXPECT_EQ(static_cast<int32_t>(static_cast<uint32_t>(after) - static_cast<uint32_t>(before)), 10);

    // The skew shifts only b's view of the server time, so a reads 250 ms more than b at the same
    // moment.
    service->SetClockSkew(*b.client, -250);
    EXPECT_EQ(static_cast<int32_t>(static_cast<uint32_t>(a->ServerTimestamp()) -
                                   static_cast<uint32_t>(b->ServerTimestamp())),
              250);
}

TEST_F(RealtimeTest, SeveralListenersEachGetEveryCallbackAndMayBeRemovedWhileCalled) {
    Peer& a = InRoom("r");
    ClearLogs();
    Recorder second;
    struct Remover : IRealtimeListener {
        Client* client = nullptr;
        IRealtimeListener* victim = nullptr;
        // Runs for both events, so the second call names a listener that has already been removed.
        void OnEvent(uint8_t, const Value&, int32_t) override { client->RemoveListener(victim); }
    } remover;
    remover.client = a.client.get();
    remover.victim = &second;
    // Listeners are called in the order they were added, so the remover has to be added before its
    // victim for the removal to come first.
    a->AddListener(&remover);
    a->AddListener(&second);
    a->RaiseEvent(9, Value());
    a->RaiseEvent(10, Value());
    a->Dispatch();
    EXPECT_THAT(a.rec.Take(), ElementsAre("event:9:null@1", "event:10:null@1"));
    EXPECT_THAT(second.lines, IsEmpty());  // removed before its turn in the first callback
    a->RemoveListener(&remover);
}

// A listener that leaves the room while it is told about it (the shell refusing a second login of
// the same account, say) ends that callback there: the listeners after it are never told about a
// room the client is no longer in.
TEST_F(RealtimeTest, AListenerThatLeavesTheRoomEndsTheRoomCallbackForTheListenersAfterIt) {
    struct Leaver : IRealtimeListener {
        Client* client = nullptr;
        void OnJoinedRoom() override { client->LeaveRoom(); }
        void OnEvent(uint8_t, const Value&, int32_t) override { client->LeaveRoom(); }
    };
    struct RoomWatcher : Recorder {
        Client* client = nullptr;
        // Stays true once set, so a single callback without a room is enough to fail the check at
        // the end.
        bool toldWithoutRoom = false;
        void OnJoinedRoom() override {
            Recorder::OnJoinedRoom();
            toldWithoutRoom |= client->CurrentRoom() == nullptr;
        }
        void OnEvent(uint8_t code, const Value& payload, int32_t sender) override {
            Recorder::OnEvent(code, payload, sender);
            toldWithoutRoom |= client->CurrentRoom() == nullptr;
        }
    };
    auto leaverFirst = [](Peer& p, Leaver& leaver, RoomWatcher& watcher) {
        // Takes the Peer's own recorder out, which leaves two listeners with the leaver called
        // first. The watcher then shows what reaches a listener after the room was left.
        p->RemoveListener(&p.rec);
        leaver.client = watcher.client = p.client.get();
        p->AddListener(&leaver);
        p->AddListener(&watcher);
    };

    Peer& a = InRoom("r");
    Peer& b = InRoom("r");
    Leaver leaveOnEvent;
    RoomWatcher afterEvent;
    leaverFirst(b, leaveOnEvent, afterEvent);
    ClearLogs();
    a->RaiseEvent(5, Value("go"));
    // Waits behind the event in b's stream. It must not reach the watcher either, as b has left by
    // the time its turn comes.
    a->SetRoomProperties(Table{{"k", int32_t(1)}});
    b->Dispatch();
    EXPECT_FALSE(b->InRoom());
    b->Dispatch();
    // Neither the event nor the room change was recorded, only the way out of the room.
    EXPECT_THAT(afterEvent.Take(), ElementsAre("left", "connected"));
    EXPECT_FALSE(afterEvent.toldWithoutRoom);

    // InRoom cannot be used here: it expects the client to be in the room after dispatching, while
    // this listener leaves during that very dispatch.
    Peer& c = Connected();
    Leaver leaveOnJoin;
    RoomWatcher afterJoin;
    leaverFirst(c, leaveOnJoin, afterJoin);
    ASSERT_TRUE(c->JoinOrCreateRoom("r", {}));
    c->Dispatch();
    EXPECT_FALSE(c->InRoom());
    c->Dispatch();
    // The watcher never gets a joined line, though it is told that the room was left.
    EXPECT_THAT(afterJoin.Take(), ElementsAre("left", "connected"));
    EXPECT_FALSE(afterJoin.toldWithoutRoom);
    // These four listeners are locals and the clients outlive them, so each is removed before the
    // test returns.
    b->RemoveListener(&leaveOnEvent);
    b->RemoveListener(&afterEvent);
    c->RemoveListener(&leaveOnJoin);
    c->RemoveListener(&afterJoin);
}

TEST_F(RealtimeTest, OperationsAreRefusedInTheWrongState) {
    Peer& a = NewPeer();
    // Without a connection all four operations are turned down by their return value, and none of
    // them adds a line to the log checked at the end.
    EXPECT_FALSE(a->JoinLobby());
    EXPECT_FALSE(a->JoinOrCreateRoom("r", {}));
    EXPECT_FALSE(a->LeaveRoom());
    EXPECT_FALSE(a->Disconnect());
    ASSERT_TRUE(a->Connect("1", "a", {}, a.token));
    EXPECT_FALSE(a->Connect("1", "a", {}, a.token));  // already connecting
    EXPECT_FALSE(a->JoinLobby());                     // not before the connection is ready
    a->Dispatch();
    EXPECT_TRUE(a->IsConnected());
    ASSERT_TRUE(a->JoinOrCreateRoom("r", {}));
    EXPECT_FALSE(a->JoinOrCreateRoom("other", {}));  // one join at a time
    a->Dispatch();
    EXPECT_TRUE(a->InRoom());
    // Being master is not enough: handing the role to oneself is refused.
    EXPECT_FALSE(a->SetMasterClient(a->LocalActorNumber()));
    ASSERT_TRUE(a->Disconnect());
    // Takes effect in the call itself, while the callback with the cause waits for the dispatch.
    EXPECT_FALSE(a->IsConnected());
    EXPECT_THAT(a.DispatchAndTake(), ElementsAre("connected", "joined", "disconnected:ClientDisconnect"));
}

TEST_F(RealtimeTest, ClientsOnSeveralThreadsShareTheService) {
    constexpr int kClients = 4, kEvents = 300;
    for (int i = 0; i < kClients; ++i) InRoom("r");
    ClearLogs();
    struct Count : IRealtimeListener {
        // Indexed by actor number, which runs from 1 to 4, hence one slot more than there are
        // clients. Starting at -1 lets the first payload, 0, count as an increase.
        std::vector<int32_t> lastFrom = std::vector<int32_t>(kClients + 1, -1);
        int total = 0;
        bool inOrder = true;
        void OnEvent(uint8_t, const Value& payload, int32_t sender) override {
            const int32_t n = *payload.AsInt32();
            // Order is checked per sender only, since events of different threads may mix in any
            // way.
            if (n <= lastFrom[sender]) inOrder = false;
            lastFrom[sender] = n;
            ++total;
        }
    };
    // Created at full size before any address is taken, because each client keeps a pointer to its
    // element.
    std::vector<Count> counts(kClients);
    std::vector<std::thread> threads;
    for (int i = 0; i < kClients; ++i) {
        peers[i]->client->AddListener(&counts[i]);
        // The index is captured by value, as the loop changes i while the thread is running.
        threads.emplace_back([&, i] {
            Client& c = *peers[i]->client;
            for (int n = 0; n < kEvents; ++n) {
                c.RaiseEvent(1, Value(int32_t(n)));
                // Dispatching at every seventh event mixes receiving with sending, so the service
                // is used in both ways by several threads at once.
                if (n % 7 == 0) c.Dispatch();
            }
            // Waits for 1200 events, 300 from each of the 4 clients, its own included. The counter
            // needs no lock: callbacks run inside this thread's Dispatch, so no other thread
            // touches it before the join.
            while (counts[i].total < kClients * kEvents) {
                c.Dispatch();
                std::this_thread::yield();
            }
        });
    }
    for (auto& t : threads) t.join();
    for (auto& c : counts) {
        EXPECT_EQ(c.total, kClients * kEvents);
        EXPECT_TRUE(c.inOrder);
    }
}

}  // namespace
}  // namespace rt_test
