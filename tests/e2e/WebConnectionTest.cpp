// Each app's web client on the world's web service: answers come back on the app's main thread, in
// the frame after the request, whatever the worker threads' timing.

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "account/VORN_WebConnection.h"
#include "platform/cloud/Backend.h"
#include "platform/runtime/Player.h"
#include "platform/web/WebService.h"
#include "tests/support/TempFolder.h"
#include "tests/support/World.h"

namespace {

using platform::web::Method;
using platform::web::Request;
using platform::web::Response;
using testing_support::World;

// Sends the same small configuration request from an app's web client and checks in which frame,
// if at all, the callback runs. Client and settings belong to the current player, so requests are
// built and sent inside a PlayerScope. Stepping the world then delivers the answers. Faults that
// hold a request let the tests place release, time-out and detaching at chosen moments, and the
// last test swaps the in-process service for a real loopback socket.
Request ConfigRequest() {
    return Request{Method::Get,
                   VORN_WebConnection::AddressOf("gameconfigs/" +
                                                 VORN_WebConnection::CurrentSettings().gameCode + ".txt"),
                   {},
                   {}};
}

TEST(WebConnection, EachAppHasAClientAndHearsItsAnswerInTheNextFrame) {
    World world;
    AppInstance& a = world.AddApp();
    AppInstance& b = world.AddApp();
    ASSERT_NE(a.web(), nullptr);
    // Each app has a client of its own, so one app's answers and detaching do not go through
    // another's.
    EXPECT_NE(a.web(), b.web());
    EXPECT_EQ(world.Web().NowMs(), world.Cloud().NowMs());  // one clock

    std::optional<Response> got;
    {
        platform::PlayerScope scope(a.player());
        EXPECT_EQ(VORN_WebConnection::CurrentClient(), a.web());
        EXPECT_EQ(VORN_WebConnection::CurrentSettings().baseAddress, VORN_WebSettings::Load().baseAddress);
        ASSERT_TRUE(VORN_WebConnection::Send(ConfigRequest(), [&](const Response& r) {
            // The sending scope has ended by the time this runs, so the current player here is the
            // one set by the app's own frame.
            EXPECT_EQ(platform::Player::Current(), &a.player());
            got = r;
        }));
    }
    EXPECT_FALSE(got);  // never inside the sending call
    world.Step();
    ASSERT_TRUE(got);
    EXPECT_TRUE(got->ok) << got->error;
    EXPECT_NE(got->body.find("\"ads\""), std::string::npos);
}

TEST(WebConnection, AHeldAnswerDoesNotHoldTheWorldUpAndComesOnceReleased) {
    World world;
    AppInstance& a = world.AddApp();
    // Set before the request is sent, so that the request meets the fault on arrival.
    world.Web().InjectFault({"", platform::web::WebFaultKind::Hold});
    int answers = 0;
    {
        platform::PlayerScope scope(a.player());
        ASSERT_TRUE(VORN_WebConnection::Send(ConfigRequest(), [&](const Response& r) {
            EXPECT_TRUE(r.ok) << r.error;
            ++answers;
        }));
    }
    // A whole simulated second passes with the request still held, which shows that stepping does
    // not wait for it.
    world.Run(1);
    EXPECT_EQ(answers, 0);
    EXPECT_EQ(world.Web().HeldCount(), 1);
    // Releasing alone does not run the callback; the answer is heard in the step that follows.
    world.Web().ReleaseHeld();
    world.Step();
    EXPECT_EQ(answers, 1);
}

TEST(WebConnection, AHeldRequestTimesOutOnTheWorldsClock) {
    World world;
    AppInstance& a = world.AddApp();
    world.Web().InjectFault({"", platform::web::WebFaultKind::Hold});
    std::optional<Response> got;
    {
        platform::PlayerScope scope(a.player());
        const int timeout = VORN_WebConnection::CurrentSettings().timeoutSeconds;
        Request request = ConfigRequest();
        request.timeout = std::chrono::seconds(timeout);
        ASSERT_TRUE(VORN_WebConnection::Send(std::move(request), [&](const Response& r) { got = r; }));
        // Stops half a second short of the limit: a time-out of 10 would run 9.5 seconds here and
        // the remaining 0.5 below, so the request is seen both just before and just after it
        // expires.
        world.Run(static_cast<float>(timeout) - 0.5f);
    }
    EXPECT_FALSE(got);
    EXPECT_EQ(world.Web().HeldCount(), 1);
    world.Run(0.5f);  // the step that passes the time-out fails the request in its drain
    world.Step();     // and the app hears it in its next frame
    ASSERT_TRUE(got);
    EXPECT_FALSE(got->ok);
    EXPECT_EQ(got->error, "timed out");
    // A request that has timed out no longer counts as held.
    EXPECT_EQ(world.Web().HeldCount(), 0);
}

TEST(WebConnection, AnEndedAppHearsNothingMore) {
    World world;
    AppInstance& a = world.AddApp();
    world.Web().InjectFault({"", platform::web::WebFaultKind::Hold});
    bool answered = false;
    // Stays open for the whole test, because Detach, CurrentClient and Send all act on the current
    // player's app.
    platform::PlayerScope scope(a.player());
    ASSERT_TRUE(VORN_WebConnection::Send(ConfigRequest(), [&](const Response&) { answered = true; }));
    VORN_WebConnection::Detach();
    EXPECT_EQ(VORN_WebConnection::CurrentClient(), nullptr);
    // Without a client, Send reports false and its callback is not run either; both callbacks
    // share one flag, so a late answer to either would show.
    EXPECT_FALSE(VORN_WebConnection::Send(ConfigRequest(), [&](const Response&) { answered = true; }));
    // Lets the first request finish after its app has detached, the case in which a stale callback
    // could still be called.
    world.Web().ReleaseHeld();
    world.Run(0.2f);
    EXPECT_FALSE(answered);
}

TEST(WebConnection, OverLoopbackHttpTheAppReachesTheSameService) {
    // Declared first so that the folder outlives the services and the app that keep their files in
    // it.
    testing_support::TempFolder dir;
    SharedServices services = SharedServices::Embedded(dir / "data");
    // The switch to HTTP comes before the app is built, and the app's base address is then the
    // loopback one.
    services.UseWebOverHttp();
    ASSERT_TRUE(services.webBaseAddress.starts_with("http://127.0.0.1:"));
    AppInstance app(services, {.root = dir / "app", .name = "http"});
    platform::PlayerScope scope(app.player());
    EXPECT_EQ(VORN_WebConnection::CurrentSettings().baseAddress, services.webBaseAddress);
    std::optional<Response> got;
    ASSERT_TRUE(VORN_WebConnection::Send(ConfigRequest(), [&](const Response& r) { got = r; }));
    // A real socket: step frames until the answer has come (a few milliseconds).
    for (int i = 0; i < 5000 && !got; ++i) {
        app.player().Step(World::kDt);
        // Steps advance only simulated time, so a real pause gives the socket time to answer. With
        // 5000 rounds of at least a millisecond, a missing answer fails the test after some five
        // seconds or more.
        if (!got) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(got);
    EXPECT_TRUE(got->ok) << got->error;
    // Exactly one call counted on the service object shows that the request reached this service
    // and was sent once.
    EXPECT_EQ(services.web->Calls("gameconfigs/vorn.txt"), 1);
}

}  // namespace
