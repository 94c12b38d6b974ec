// The converter's road to the table's flow graph and rounds helper, and the app's wiring of the
// room components to its realtime client.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "RoomsTestSupport.h"
#include "platform/flow/FlowGraph.h"
#include "tests/support/World.h"

namespace rooms_test {
namespace {

using ::testing::ElementsAre;

TEST_F(RoomsTest, ARelayedNameMovesTheFlowGraphAndThenReachesTheRoundsHelper) {
    Phone& a = Join();
    Phone& b = Join();
    auto def = flow::FlowDefinition::Parse(
        R"({"start": "Idle", "events": ["CMD_NEW_GAME"], "states": [{"name": "Idle", "transitions": [{"event": "CMD_NEW_GAME", "to": "NewGame"}]}, {"name": "NewGame"}]})",
        "table.flow.json");
    flow::FlowGraph graph(def, {}, [] { return 0.0; });
    graph.Start();
    // Only b's converter is given the graph while a does the sending, so the state change checked
    // below has to come from the relayed event.
    b.converter->fsm = &graph;
    {
        PlayerScope scope(a.player());
        a.handler->SendGameCommand_RelayStateMachineEvent("CMD_NEW_GAME", false);
    }
    // With two clients in the room the relay goes through the service, so it has to be pumped
    // before b can be checked.
    Pump();
    EXPECT_EQ(graph.ActiveStateName(), "NewGame");
    EXPECT_THAT(b.game->Take(), ElementsAre("Relay CMD_NEW_GAME"));
    // The graph is a local while the phones belong to the fixture, so the pointer is taken back
    // before the graph is destroyed.
    b.converter->fsm = nullptr;
}

TEST(RoomsApp, TheAppsRoomComponentsListenToItsRealtimeClient) {
    testing_support::World world;
    AppInstanceOptions options;
    PunEventHandler* handler = nullptr;
    // The scene callback hands the component out through a captured local, which stays null if the
    // callback does not run; the assertion below stops the test before such a null is used.
    options.scene = [&handler](Player& player) {
        handler = player.CreateObject("Table")->AddComponent<PunEventHandler>();
    };
    AppInstance& app = world.AddApp(options);
    PlayerScope scope(app.player());
    EXPECT_EQ(VORN_RealtimeConnection::CurrentClient(), &app.realtime());
    ASSERT_NE(handler, nullptr);
    EXPECT_EQ(handler->RealtimeClient(), &app.realtime());
}

}  // namespace
}  // namespace rooms_test
