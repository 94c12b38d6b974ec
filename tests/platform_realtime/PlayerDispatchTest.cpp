// Two Players (two phones) in one process share a service; each client's callbacks run in its
// own Player's dispatch step, with that Player current.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/realtime/Client.h"
#include "platform/realtime/Service.h"
#include "tests/support/TestPlayer.h"

namespace {

using namespace platform;
using namespace platform::realtime;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Runs two clients of one service inside two Players and notes, for each callback, which Player
// was current and whether it was in a frame. Each client is registered as a dispatcher with its
// own Player, so its callbacks arrive when that Player runs a frame. The test steps the Players
// one at a time, which shows that a frame of one never delivers to the other's client.
struct WhereCalled : IRealtimeListener {
    std::vector<std::string> lines;
    void Note(const std::string& what) {
        Player* p = Player::Current();
        lines.push_back(what + "@" + (p ? p->options().name : "none") + (p && p->InFrame() ? ":frame" : ""));
    }
    void OnConnectedToMaster() override { Note("connected"); }
    void OnJoinedRoom() override { Note("joined"); }
    void OnPlayerEnteredRoom(const MemberPtr&) override { Note("enter"); }
    void OnEvent(uint8_t, const Value&, int32_t) override { Note("event"); }
};

TEST(RealtimePlayers, CallbacksRunInTheDispatchStepOfTheirOwnPlayer) {
    auto service = std::make_shared<Service>();
    PlayerOptions oa, ob;
    oa.name = "phone-a";
    ob.name = "phone-b";
    testing_support::TestPlayer a(oa);
    testing_support::TestPlayer b(ob);
    // Both clients share one service and so one clock, taken from a's time and scaled by 1000 to
    // whole units.
    service->SetClock([&] { return static_cast<int64_t>(a->RealtimeExact() * 1000); });

    Client ca(service), cb(service);
    WhereCalled wa, wb;
    ca.AddListener(&wa);
    cb.AddListener(&wb);
    a->AddDispatcher(&ca);
    b->AddDispatcher(&cb);

    ca.Connect("1", "a");
    cb.Connect("1", "b");
    a.Frames(1);
    b.Frames(1);
    ca.JoinOrCreateRoom("table", {});
    a.Frames(1);
    cb.JoinOrCreateRoom("table", {});
    b.Frames(1);
    cb.RaiseEvent(51, Table{{"s", int32_t(2)}});
    EXPECT_THAT(wb.lines, ElementsAre("connected@phone-b:frame", "joined@phone-b:frame"));
    b.Frames(1);
    EXPECT_THAT(wb.lines,
                ElementsAre("connected@phone-b:frame", "joined@phone-b:frame", "event@phone-b:frame"));
    // Player a has run no frame since its own join, so b's entry and event are still waiting.
    EXPECT_THAT(wa.lines, ElementsAre("connected@phone-a:frame", "joined@phone-a:frame"));
    a.Frames(1);
    EXPECT_THAT(wa.lines, ElementsAre("connected@phone-a:frame", "joined@phone-a:frame",
                                      "enter@phone-a:frame", "event@phone-a:frame"));
    // Locals are destroyed in reverse order, so the clients go before the Players and must be
    // unregistered first.
    a->RemoveDispatcher(&ca);
    b->RemoveDispatcher(&cb);
}

}  // namespace
