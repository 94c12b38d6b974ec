// Seeded random traffic: clients join, leave, drop, rejoin and set properties; afterwards every
// client's view of the room is the service's.

#include <gtest/gtest.h>

#include <random>

#include "RealtimeTestSupport.h"

namespace rt_test {
namespace {

// Every event and property change carries the number of the operation that sent it; a client must
// see them in increasing order (the room's single order), whatever it missed while away.
class OrderCheck : public IRealtimeListener {
public:
    // Operation numbers start at 1 because op is incremented before it is sent, so the first one a
    // client sees passes against this 0.
    int64_t last = 0;
    int violations = 0;
    int64_t seen = 0;

    // Values that are not an int64 are skipped, so updates without an operation number do not
    // count. An equal number is a violation too, which catches a change delivered twice. After a
    // violation last follows the newer arrival: 5, 7, 6 counts once, and a 7 after that passes.
    void See(const Value& v) {
        auto k = v.AsInt64();
        if (!k) return;
        if (*k <= last) ++violations;
        last = *k;
        ++seen;
    }
    void OnEvent(uint8_t, const Value& payload, int32_t) override {
        if (auto t = payload.AsTable()) See(t->Get("k"));
    }
    void OnRoomPropertiesUpdate(const Table& changed, int32_t) override { See(changed.Get("op")); }
    void OnPlayerPropertiesUpdate(const MemberPtr&, const Table& changed, int32_t) override {
        See(changed.Get("op"));
    }
};

// The defaulted comparison covers each field, so a difference in one property or in the inactive
// flag makes two views unequal.
struct MemberView {
    int32_t actor;
    std::string nick, user;
    Table props;
    bool inactive;
    bool operator==(const MemberView&) const = default;
};

// Keeps the order of the members, so comparing two views also checks that both sides list them in
// the same order.
std::vector<MemberView> View(const std::vector<MemberPtr>& members) {
    std::vector<MemberView> out;
    for (const auto& m : members)
        out.push_back({m->ActorNumber(), m->NickName(), m->UserId(), m->CustomProperties(), m->IsInactive()});
    return out;
}

class Soak : public ::testing::TestWithParam<uint64_t> {};

TEST_P(Soak, EveryClientEndsWithTheSameRoom) {
    const uint64_t seed = GetParam();
    std::mt19937_64 rng(seed);
    // Every random choice comes from this one generator, so the seed decides the traffic. n must
    // not be 0, since it is the divisor.
    auto pick = [&](uint64_t n) { return static_cast<int>(rng() % n); };

    // Even seeds hold every stream, as a hosted service's latency would.
    ServiceOptions serviceOptions;
    serviceOptions.streamDelayMs = seed % 2 == 0 ? 30 : 0;
    auto service = std::make_shared<Service>(serviceOptions);
    service->Advance(0);
    // Gives 3 to 6 clients: seed 3 makes 6, seed 4 makes 3.
    const int n = 3 + static_cast<int>(seed % 4);
    std::vector<std::unique_ptr<Client>> clients;
    // Sized once and never grown, because each client is handed the address of its element as a
    // listener.
    std::vector<OrderCheck> checks(n);
    for (int i = 0; i < n; ++i) {
        clients.push_back(std::make_unique<Client>(service));
        clients.back()->AddListener(&checks[i]);
    }
    RoomOptions options;
    // The clock moves at most 29 ms per step, so a dropped client can come back either before or
    // after these 200 ms have run out.
    options.PlayerTtlMs = 200;
    options.CustomProperties = Table{{"g", "NN"}};
    options.LobbyProperties = {"g"};

    int64_t op = 0;
    for (int step = 0; step < 4000; ++step) {
        Client& c = *clients[pick(n)];
        // Each step acts on one client and picks only from what its present state allows.
        switch (c.State()) {
            case ClientState::Disconnected:
                if (pick(3) == 0)
                    c.Connect("1", "nick" + std::to_string(c.Id()), Table{{"i", int32_t(c.Id())}});
                break;
            case ClientState::ConnectedToMaster: {
                const int r = pick(10);
                if (r < 7)
                    c.JoinOrCreateRoom("soak", options);
                else if (r < 9)
                    c.JoinLobby();
                else
                    c.Disconnect();
                break;
            }
            case ClientState::Joined: {
                // Out of 100: 30 events, 20 room changes, 15 player changes, 5 leaves, 5 drops, 2
                // disconnects and 3 master changes. The remaining 20 do nothing.
                const int r = pick(100);
                if (r < 30) {
                    c.RaiseEvent(static_cast<uint8_t>(pick(256)), Table{{"k", ++op}});
                } else if (r < 50) {
                    Table t{{"op", ++op}};
                    // Runs one to three times, since pick(3) is 0 to 2 and j counts down through
                    // 0.
                    for (int j = pick(3); j >= 0; --j) {
                        const std::string key = fmt::format("r{}", pick(6));
                        if (pick(4) == 0)
                            t.Set(key, nullptr);
                        else
                            t.Set(key, int32_t(pick(1000)));
                    }
                    c.SetRoomProperties(t);
                } else if (r < 65) {
                    Table t{{"op", ++op}};
                    t.Set(fmt::format("p{}", pick(3)), pick(3) == 0 ? Value() : Value(int32_t(pick(9))));
                    c.SetLocalPlayerProperties(t);
                } else if (r < 70) {
                    c.LeaveRoom(pick(2) == 0);
                } else if (r < 75) {
                    service->DropConnection(c);
                } else if (r < 77) {
                    c.Disconnect();
                } else if (r < 80) {
                    auto others = c.OtherPlayers();
                    // The empty check also keeps pick from dividing by zero when the client is
                    // alone.
                    if (!others.empty()) c.SetMasterClient(others[pick(others.size())]->ActorNumber());
                }
                break;
            }
            default:
                break;  // a request is on its way
        }
        // Each client dispatches only about every other step, so the clients lag behind the
        // service by different amounts.
        for (auto& other : clients)
            if (pick(2) == 0) other->Dispatch();
        if (pick(3) == 0) service->Advance(pick(30));
        if (pick(50) == 0) service->SetStreamDelay(*clients[pick(n)], pick(80));
    }

    // Everyone back in the room, nothing held back, everything delivered.
    for (auto& c : clients) service->SetStreamDelay(*c, 0);
    // Getting back can take several exchanges, connecting first and then joining, so the loop
    // repeats and each round retries whatever state a client has reached.
    for (int round = 0; round < 20; ++round) {
        for (auto& c : clients) {
            if (c->State() == ClientState::Disconnected) c->Connect("1", "nick" + std::to_string(c->Id()));
            if (c->State() == ClientState::ConnectedToMaster) c->JoinOrCreateRoom("soak", options);
        }
        service->Advance(100);
        for (auto& c : clients) c->Dispatch();
    }

    auto truth = service->InspectRoom("1", "soak");
    ASSERT_TRUE(truth);
    std::vector<MemberView> expected;
    // The fields go in the same order as in View, so the two lists can be compared directly.
    for (const auto& m : truth->Members)
        expected.push_back({m.Actor, m.NickName, m.UserId, m.Properties, m.Inactive});
    // One member per client: an entry left over from an earlier stay would make the list longer
    // than n.
    EXPECT_EQ(static_cast<int>(expected.size()), n);
    for (int i = 0; i < n; ++i) {
        SCOPED_TRACE("client " + std::to_string(i));
        const Client& c = *clients[i];
        ASSERT_TRUE(c.InRoom());
        auto room = c.CurrentRoom();
        EXPECT_TRUE(room->CustomProperties() == truth->Properties);
        EXPECT_EQ(room->MasterClientId(), truth->MasterActor);
        // Without this, a client and a service that both held 0 would pass the line above.
        EXPECT_NE(room->MasterClientId(), 0);
        EXPECT_TRUE(View(room->Members()) == expected);
        int locals = 0;
        for (const auto& m : room->Members()) locals += m->IsLocal();
        EXPECT_EQ(locals, 1);
        EXPECT_EQ(checks[i].violations, 0);
        // Guards the order check against passing only because nothing numbered arrived.
        EXPECT_GT(checks[i].seen, 0);
    }
}

// Eight seeds run each client count from 3 to 6 twice, and stream delays of 0 and 30 ms four times
// each.
INSTANTIATE_TEST_SUITE_P(Seeds, Soak, ::testing::Values(1, 2, 3, 4, 5, 6, 7, 8));

}  // namespace
}  // namespace rt_test
