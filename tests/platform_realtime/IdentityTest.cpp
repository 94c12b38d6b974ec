// Who a member is comes from its verified sign-in token, never from the client: a refused token
// ends the connect, and only the real user returns as its dropped actor.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>

#include "RealtimeTestSupport.h"
#include "tests/support/StrictMode.h"

namespace rt_test {
namespace {

using ::testing::ElementsAre;

TEST_F(RealtimeTest, AWrongOrMissingTokenFailsTheConnect) {
    for (const std::string token : {"", "forged:u1", "token:", "u1"}) {
        SCOPED_TRACE(token);
        Peer& p = NewPeer();
        ASSERT_TRUE(p->Connect("1", "p", {}, token));
        EXPECT_EQ(p->State(), ClientState::Connecting);
        EXPECT_THAT(p.DispatchAndTake(), ElementsAre("disconnected:InvalidAuthentication"));
        EXPECT_EQ(p->State(), ClientState::Disconnected);
        EXPECT_TRUE(p->UserId().empty());
        EXPECT_FALSE(p->JoinLobby());
        // The same client connects once it has a good token.
        ASSERT_TRUE(p->Connect("1", "p", {}, "token:ok"));
        EXPECT_THAT(p.DispatchAndTake(), ElementsAre("connected"));
        EXPECT_EQ(p->UserId(), "ok");
        p->Disconnect();
        p.rec.Take();
    }
}

TEST_F(RealtimeTest, TheMembersUserIdIsTheVerifiedOne) {
    Peer& a = InRoom("r");
    Peer& b = InRoom("r");
    EXPECT_EQ(a->UserId(), "u1");
    EXPECT_EQ(b->CurrentRoom()->GetMember(1)->UserId(), "u1");
    EXPECT_EQ(a->CurrentRoom()->GetMember(2)->UserId(), "u2");
    EXPECT_EQ(service->InspectRoom("1", "r")->Members[1].UserId, "u2");
}

TEST_F(RealtimeTest, AnotherUserCannotTakeADroppedPlayersActor) {
    RoomOptions ttl;
    ttl.PlayerTtlMs = 60000;
    Peer& real = InRoom("r", ttl);
    Peer& other = InRoom("r");
    ASSERT_TRUE(real->SetLocalPlayerProperties(Table{{"seat", int32_t{1}}}));
    DispatchAll();
    service->DropConnection(*real.client);
    real->Dispatch();
    ClearLogs();

    // Someone else, signed in as themselves, names the room of the dropped player.
    Peer& mallory = Connected();
    ASSERT_TRUE(mallory->RejoinRoom("r"));
    EXPECT_THAT(mallory.DispatchAndTake(),
                ElementsAre("failed:6:No inactive player of this user in the room"));
    ASSERT_TRUE(mallory->JoinRoom("r"));
    mallory->Dispatch();
    ASSERT_TRUE(mallory->InRoom());
    EXPECT_EQ(mallory->LocalActorNumber(), 3);  // a new actor, not the dropped one
    EXPECT_TRUE(mallory->CurrentRoom()->GetMember(1)->IsInactive());
    // Nor can it connect as the dropped user without that user's token.
    Peer& impostor = NewPeer();
    ASSERT_TRUE(impostor->Connect("1", "p1", {}, "forged:u1"));
    EXPECT_THAT(impostor.DispatchAndTake(), ElementsAre("disconnected:InvalidAuthentication"));

    // The real user comes back as its actor, with its properties.
    ASSERT_TRUE(real->Connect("1", "p1", {}, real.token));
    real->Dispatch();
    ASSERT_TRUE(real->RejoinRoom("r"));
    real->Dispatch();
    ASSERT_TRUE(real->InRoom());
    EXPECT_EQ(real->LocalActorNumber(), 1);
    EXPECT_EQ(real->LocalPlayer()->CustomProperties().GetInt32("seat"), 1);
    EXPECT_THAT(other.DispatchAndTake(), ElementsAre("master:2", "inactive:1", "enter:3", "active:1"));
}

TEST(RealtimeIdentity, WithoutAVerifierEachClientHasAnIdOfItsOwn) {
    auto service = std::make_shared<Service>();
    service->Advance(0);
    Client a(service), b(service);
    ASSERT_TRUE(a.Connect("1", "a", {}, "token:b"));
    ASSERT_TRUE(b.Connect("1", "b"));
    a.Dispatch();
    b.Dispatch();
    ASSERT_EQ(a.State(), ClientState::ConnectedToMaster);
    EXPECT_FALSE(a.UserId().empty());
    EXPECT_NE(a.UserId(), b.UserId());
    const std::string first = a.UserId();
    a.Disconnect();
    ASSERT_TRUE(a.Connect("1", "a"));
    a.Dispatch();
    EXPECT_EQ(a.UserId(), first);  // kept for its rejoins
}

}  // namespace
}  // namespace rt_test

namespace rt_test {
namespace {

TEST(RealtimeIdentity, AVerifierThatFailsRefusesTheToken) {
    ServiceOptions o;
    o.verifier = [](const std::string&) -> std::optional<std::string> {
        throw std::runtime_error("db down");
    };
    auto service = std::make_shared<Service>(o);
    service->Advance(0);
    Peer p(service, "token:u1");
    testing_support::ExpectErrors expected("db down");
    ASSERT_TRUE(p->Connect("1", "p", {}, p.token));
    EXPECT_THAT(p.DispatchAndTake(), ::testing::ElementsAre("disconnected:InvalidAuthentication"));
}

}  // namespace
}  // namespace rt_test
