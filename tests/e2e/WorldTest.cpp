// Several apps in one World: one simulated clock for everything that tells time, and cloud completions
// handed over at fixed frames.

#include <array>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "account/VORN_CloudConnection.h"
#include "foundation/core/Loom.h"
#include "platform/cloud/Backend.h"
#include "platform/cloud/Client.h"
#include "platform/realtime/Service.h"
#include "scene/MainScene.h"
#include "tests/support/AppFixture.h"
#include "tests/support/World.h"

namespace {

using testing_support::FakeAccount;
using testing_support::World;

// The shown screens of an app, bottom to top.
std::vector<std::string> ShownScreens(AppInstance& app) {
    std::vector<std::string> out;
    platform::GameObject* screens = MainScene::Screens(app.player());
    for (int i = 0; i < screens->ChildCount(); ++i)
        if (screens->GetChild(i)->activeSelf() && screens->GetChild(i)->name() != "GameUI")
            out.push_back(screens->GetChild(i)->name());
    return out;
}

TEST(World, FourAppsReachTheirLobbiesAndRunForASimulatedHour) {
    std::array<FakeAccount, 4> accounts;  // outlive the World
    World world;
    for (FakeAccount& account : accounts) {
        AppInstanceOptions options;
        options.accountService = &account;
        world.AddApp(std::move(options));
    }
    world.Step();  // every component starts
    for (size_t i = 0; i < world.Size(); ++i) {
        AppInstance& app = world.App(i);
        EXPECT_EQ(app.player().options().name, "app" + std::to_string(i));
        EXPECT_EQ(ShownScreens(app), std::vector<std::string>{"LoginUI"}) << i;
        ASSERT_TRUE(app.player().Input().Tap("AcceptPolicyToggleEN")) << i;  // the terms accepted
        ASSERT_TRUE(app.player().Input().Tap("LoginUI/Guest")) << i;
    }
    world.Step();  // one tap a frame: the consent, then the sign-in
    world.Step();
    for (size_t i = 0; i < world.Size(); ++i) {
        EXPECT_EQ(ShownScreens(world.App(i)), std::vector<std::string>{"LobbyUI"}) << i;
        EXPECT_EQ(accounts[i].calls, (std::vector<std::string>{"Login 1", "OnEnterLobby"})) << i;
    }

    // The hour in frames of a third of a second, the longest frame the terminal player runs: 10800
    // frames for each app.
    world.Run(3600, 1.0f / 3);
    // One clock: every Player's frame clock, the room service's, the backend's and the date-time.
    EXPECT_GE(world.Seconds(), 3600.0);
    for (size_t i = 0; i < world.Size(); ++i) {
        EXPECT_DOUBLE_EQ(world.App(i).player().UnscaledTimeExact(), world.Seconds());
        EXPECT_EQ(ShownScreens(world.App(i)), std::vector<std::string>{"LobbyUI"}) << i;
    }
    const platform::DateTime start(2024, 3, 5, 10, 0, 0);
    EXPECT_EQ(world.Realtime().NowMs(), world.NowMs());
    EXPECT_EQ(world.Cloud().NowMs(), (start - platform::DateTime::UnixEpoch).Ticks() / 10000 + world.NowMs());
    const platform::DateTime now = platform::DateTime::Now();
    EXPECT_GE(now, platform::DateTime(2024, 3, 5, 11, 0, 0));
    EXPECT_EQ((now - start).Ticks() / 10000, world.NowMs());
}

// A request issued in frame k has its answer run on the main thread in frame k + 1, for every app,
// whatever the worker threads' timing; a held one waits without holding the world up.
TEST(World, CloudCompletionsComeInTheFrameAfterTheRequest) {
    World world;
    for (int i = 0; i < 3; ++i) world.AddApp();
    world.Step();

    // Each request's answer goes through Loom; the frame it runs in is recorded.
    struct Probe {
        int64_t issuedFrame = -1;
        int64_t answeredFrame = -1;
    };
    const auto issue = [](Probe& probe) {
        probe.issuedFrame = platform::Player::Require().FrameCount();
        probe.answeredFrame = -1;
        VORN_CloudConnection::CurrentClient()->database().GetValue(
            "/nothing/here", [&probe](const platform::cloud::Outcome&, const platform::cloud::Snapshot&) {
                Loom::QueueOnMainThread(
                    [&probe] { probe.answeredFrame = platform::Player::Require().FrameCount(); });
            });
    };
    std::vector<Probe> probes(world.Size());
    for (int round = 0; round < 4; ++round) {
        const bool inFrame = round % 2 == 1;
        for (size_t i = 0; i < world.Size(); ++i) {
            platform::PlayerScope scope(world.App(i).player());
            if (inFrame)  // from the app's own next frame (Loom's update)
                Loom::QueueOnMainThread([&issue, &probe = probes[i]] { issue(probe); }, 0.0f, "");
            else  // between frames, as a test does
                issue(probes[i]);
        }
        world.Step();
        world.Step();
        for (size_t i = 0; i < world.Size(); ++i) {
            EXPECT_GT(probes[i].issuedFrame, 0) << i;
            EXPECT_EQ(probes[i].answeredFrame, probes[i].issuedFrame + 1)
                << "app " << i << ", round " << round << (inFrame ? " (in a frame)" : " (between frames)");
        }
    }

    platform::cloud::Client* client = nullptr;
    {
        platform::PlayerScope scope(world.App(0).player());
        client = VORN_CloudConnection::CurrentClient();
    }
    client->InjectFault({platform::cloud::RequestKind::Read, "/held", platform::cloud::FaultAction::Hold});
    bool answered = false;
    {
        platform::PlayerScope scope(world.App(0).player());
        client->database().GetValue("/held",
                                    [&](const platform::cloud::Outcome&, const platform::cloud::Snapshot&) {
                                        Loom::QueueOnMainThread([&] { answered = true; });
                                    });
    }
    world.Run(1);
    EXPECT_EQ(client->HeldCount(), 1);
    EXPECT_FALSE(answered);
    client->ReleaseHeld();
    world.Step();  // completes in the drain that opens the step, runs in its frame
    EXPECT_TRUE(answered);
}

}  // namespace
