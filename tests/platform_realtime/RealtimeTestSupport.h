/*
 * Supplies the shared fixture of the realtime tests. RealtimeTest owns one service and the Peers
 * that use it; a Peer pairs a Client with the Recorder listening to it, which turns callbacks into
 * short lines that a test compares after a dispatch. NewPeer, Connected and InRoom build on one
 * another, each taking a client one stage further. Connected empties the new client's log but
 * InRoom does not, so a joined line remains until Take or ClearLogs removes it.
 */
#pragma once
// A service on virtual time, clients that connect and join in one call, and a listener that
// writes every callback as a line of text.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/core/Value.h"
#include "platform/realtime/Client.h"
#include "platform/realtime/IRealtimeListener.h"
#include "platform/realtime/Service.h"

namespace rt_test {

using namespace platform;
using namespace platform::realtime;

// Lists a change set by its keys only, in table order, and marks removals: a null gc followed by
// dj gives "gc=null,dj".
inline std::string Keys(const Table& t) {
    std::string s;
    for (const auto& e : t) {
        if (!s.empty()) s += ",";
        s += e.key.ToString();
        if (e.value.IsNull()) s += "=null";
    }
    return s;
}

class Recorder : public IRealtimeListener {
public:
    std::vector<std::string> lines;
    // The rooms of the latest update, kept because the text line shows only name and count. Each
    // update replaces them, and Take leaves them in place.
    std::vector<RoomInfo> lastList;

    void OnConnectedToMaster() override { lines.push_back("connected"); }
    void OnDisconnected(DisconnectCause c) override {
        lines.push_back(std::string("disconnected:") + DisconnectCauseName(c));
    }
    void OnJoinedLobby() override { lines.push_back("lobby"); }
    void OnLeftLobby() override { lines.push_back("left-lobby"); }
    void OnRoomListUpdate(const std::vector<RoomInfo>& rooms) override {
        lastList = rooms;
        // Rooms a and b with one player each give "list:a(1);b(1);", and an update without rooms
        // gives just "list:".
        std::string s = "list:";
        for (const auto& r : rooms) {
            s += r.RemovedFromList ? fmt::format("{}(removed)", r.Name)
                                   : fmt::format("{}({})", r.Name, r.PlayerCount);
            s += ";";
        }
        lines.push_back(s);
    }
    void OnJoinedRoom() override { lines.push_back("joined"); }
    void OnJoinRoomFailed(JoinError code, const std::string& message) override {
        lines.push_back("failed:" + std::to_string(static_cast<int>(code)) + ":" + message);
    }
    void OnLeftRoom() override { lines.push_back("left"); }
    void OnPlayerEnteredRoom(const MemberPtr& m) override {
        lines.push_back("enter:" + std::to_string(m->ActorNumber()));
    }
    void OnPlayerLeftRoom(const MemberPtr& m) override {
        lines.push_back("leave:" + std::to_string(m->ActorNumber()));
    }
    void OnPlayerActivityChanged(const MemberPtr& m) override {
        // One callback reports both directions, so the word is chosen from the member's state at
        // the time of the call.
        lines.push_back((m->IsInactive() ? "inactive:" : "active:") + std::to_string(m->ActorNumber()));
    }
    void OnMasterClientSwitched(const MemberPtr& m) override {
        lines.push_back("master:" + std::to_string(m->ActorNumber()));
    }
    void OnRoomPropertiesUpdate(const Table& changed, int32_t sender) override {
        lines.push_back("room:" + Keys(changed) + "@" + std::to_string(sender));
    }
    void OnPlayerPropertiesUpdate(const MemberPtr& target, const Table& changed, int32_t sender) override {
        lines.push_back("player:" + std::to_string(target->ActorNumber()) + ":" + Keys(changed) + "@" +
                        std::to_string(sender));
    }
    void OnRequestRefused(RequestError error, const std::string& message) override {
        lines.push_back("refused:" + std::to_string(static_cast<int>(error)) + ":" + message);
    }
    void OnEvent(uint8_t code, const Value& payload, int32_t sender) override {
        // The code is a uint8_t, which std::to_string prints as a number, so 51 appears as "51"
        // and not as a character.
        lines.push_back("event:" + std::to_string(code) + ":" + ToJsonText(payload) + "@" +
                        std::to_string(sender));
    }

    std::vector<std::string> Take() {
        auto out = std::move(lines);
        // A moved-from vector has no guaranteed content, so clearing it makes sure the next line
        // starts an empty log.
        lines.clear();
        return out;
    }
};

// The verifier of the tests' services: "token:<user>" signs in as <user>; anything else is refused.
inline std::optional<std::string> VerifyTestToken(const std::string& token) {
    const std::string prefix = "token:";
    // The search is pinned to position 0, so the prefix counts only at the start. A bare "token:"
    // is refused too, as it would sign in a user with an empty name.
    if (token.rfind(prefix, 0) != 0 || token.size() == prefix.size()) return std::nullopt;
    return token.substr(prefix.size());
}

inline ServiceOptions TestServiceOptions() {
    ServiceOptions o;
    o.verifier = VerifyTestToken;
    return o;
}

// One client with its recorder and its user's sign-in token.
struct Peer {
    std::unique_ptr<Client> client;
    Recorder rec;
    std::string token;

    Peer(std::shared_ptr<Service> s, std::string userToken)
        : client(std::make_unique<Client>(std::move(s))), token(std::move(userToken)) {
        client->AddListener(&rec);
    }
    // Makes p->X reach the client, while p.rec and p.token reach the Peer itself.
    Client* operator->() { return client.get(); }
    std::vector<std::string> DispatchAndTake() {
        client->Dispatch();
        return rec.Take();
    }
};

class RealtimeTest : public ::testing::Test {
protected:
    std::shared_ptr<Service> service = std::make_shared<Service>(TestServiceOptions());
    // Held by pointer so that a Peer keeps its address when the vector grows: tests keep Peer
    // references, and each client was given the address of its recorder.
    std::vector<std::unique_ptr<Peer>> peers;

    void SetUp() override { service->Advance(0); }  // virtual time from here on

    // A client of user "u<n>" (n counts from 1).
    Peer& NewPeer() {
        // The size is read before the new Peer is added, so the first one gets "token:u1".
        peers.push_back(std::make_unique<Peer>(service, fmt::format("token:u{}", peers.size() + 1)));
        return *peers.back();
    }

    // Connects (and dispatches the connection) with nickname "p<n>" as user "u<n>".
    Peer& Connected(const Table& props = {}) {
        Peer& p = NewPeer();
        // The new Peer is already counted here, so the nickname number equals the user number: p1
        // goes with u1.
        EXPECT_TRUE(p->Connect("1", fmt::format("p{}", peers.size()), props, p.token));
        p->Dispatch();
        EXPECT_EQ(p->State(), ClientState::ConnectedToMaster);
        p.rec.Take();
        return p;
    }

    // A connected client that joined (or created) the room, everything dispatched.
    Peer& InRoom(const std::string& room, const RoomOptions& options = {}, const Table& props = {}) {
        Peer& p = Connected(props);
        EXPECT_TRUE(p->JoinOrCreateRoom(room, options));
        p->Dispatch();
        EXPECT_TRUE(p->InRoom());
        // Lets the clients made earlier take in the newcomer now, so a later ClearLogs removes the
        // enter lines. It also delivers whatever else was waiting for them.
        DispatchAll();
        return p;
    }

    void DispatchAll() {
        for (auto& p : peers) p->client->Dispatch();
    }
    void ClearLogs() {
        for (auto& p : peers) p->rec.Take();
    }
};

}  // namespace rt_test
