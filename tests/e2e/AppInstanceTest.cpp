// One complete app on shared services: its own connections, attached before its scene loads.

#include <memory>
#include <stdexcept>

#include <gtest/gtest.h>

#include "account/VORN_CloudConnection.h"
#include "foundation/core/Loom.h"
#include "foundation/shell/GameManager.h"
#include "platform/cloud/Backend.h"
#include "platform/cloud/Client.h"
#include "platform/realtime/Client.h"
#include "tests/support/World.h"

namespace {

using testing_support::World;

TEST(AppInstance, EachAppHasItsOwnConnectionsOnTheSharedServices) {
    World world;
    AppInstance& a = world.AddApp();
    AppInstance& b = world.AddApp();
    EXPECT_EQ(platform::Player::Current(), nullptr);  // the caller makes an app current
    platform::cloud::Client* clientA = nullptr;
    platform::cloud::Client* clientB = nullptr;
    {
        platform::PlayerScope scope(a.player());
        clientA = VORN_CloudConnection::CurrentClient();
        EXPECT_EQ(VORN_CloudConnection::CurrentBackend(), world.Services().cloud);
        EXPECT_NE(GameManager::Instance(), nullptr);  // the main scene is loaded
    }
    {
        platform::PlayerScope scope(b.player());
        clientB = VORN_CloudConnection::CurrentClient();
        EXPECT_EQ(VORN_CloudConnection::CurrentBackend(), world.Services().cloud);
    }
    ASSERT_NE(clientA, nullptr);
    EXPECT_NE(clientA, clientB);

    // The realtime client connects with its cloud user's ID token, and answers at its app's dispatch
    // step, not inside the call.
    std::string idToken;
    clientA->auth().SignInWithCustomToken(*world.Cloud().MintCustomToken("ann"), {});
    world.Drain();  // a request acts as the user signed in when it is issued
    clientA->auth().GetIdToken([&](const platform::cloud::Outcome& o, const std::string& token) {
        if (o.Ok()) idToken = token;
    });
    world.Drain();
    ASSERT_FALSE(idToken.empty());
    ASSERT_TRUE(b.realtime().Connect("1", "eve", {}, "not a token"));
    ASSERT_TRUE(a.realtime().Connect("1", "ann", {}, idToken));
    EXPECT_EQ(a.realtime().State(), platform::realtime::ClientState::Connecting);
    world.Step();
    EXPECT_EQ(a.realtime().State(), platform::realtime::ClientState::ConnectedToMaster);
    EXPECT_EQ(a.realtime().UserId(), "ann");
    EXPECT_EQ(b.realtime().State(), platform::realtime::ClientState::Disconnected);  // refused
    EXPECT_TRUE(b.realtime().UserId().empty());

    // A reconnection makes a fresh client; work waiting for the old one can tell.
    platform::PlayerScope scope(a.player());
    const uint64_t generation = VORN_CloudConnection::CurrentGeneration();
    a.ReconnectCloud();
    EXPECT_EQ(VORN_CloudConnection::CurrentGeneration(), generation + 1);
    EXPECT_NE(VORN_CloudConnection::CurrentClient(), nullptr);
}

TEST(AppInstance, ASceneThatFailsToLoadLeavesNothingRunning) {
    World world;
    AppInstanceOptions options;
    options.root = world.Folder() / "broken";
    options.scene = [](platform::Player& p) {
        p.CreateObject("Loom")->AddComponent<Loom>();
        throw std::runtime_error("no scene");
    };
    EXPECT_THROW(AppInstance(world.Services(), options), std::runtime_error);
    EXPECT_EQ(platform::Player::Current(), nullptr);
    world.Step();  // the world's own apps (none) and services go on
    EXPECT_THROW(AppInstance(SharedServices{}, AppInstanceOptions{}), std::invalid_argument);
}

}  // namespace
