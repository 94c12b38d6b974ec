/*
 * Wires the shared services to one simulated time and moves the apps through it frame by frame.
 * The constructor gives the services callbacks that read the world's time, and AddApp hands those
 * services to each app. Run, RunUntil and the sign-in helper all advance through Step, which
 * drains outstanding requests on both sides of the frames. Time is summed on the main thread and
 * published through an atomic, which the callbacks read.
 */
#include "tests/support/World.h"

#include "platform/sdk/FacebookLogin.h"
#include "platform/sdk/GoogleSignIn.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <utility>

#include "account/VORN_CloudConnection.h"
#include "foundation/core/VORN_ConfigController.h"
#include "platform/cloud/Auth.h"
#include "platform/cloud/Backend.h"
#include "platform/cloud/Client.h"
#include "platform/realtime/Service.h"
#include "platform/runtime/Player.h"
#include "platform/web/InProcessTransport.h"
#include "platform/web/WebClient.h"
#include "platform/web/WebService.h"
#include "tests/support/CloudFixture.h"

namespace testing_support {

// Subtracting the offset turns the local start into UTC before the Unix milliseconds are taken: a
// 10:00 start at offset +2 h counts as 08:00 UTC.
World::World(WorldOptions options)
    : m_options(options),
      m_startUnixMs((options.start - options.utcOffset - platform::DateTime::UnixEpoch).Ticks() /
                    platform::TimeSpan::TicksPerMillisecond),
      m_dateTime(options.start, options.utcOffset) {
    // The clock callbacks capture this and read m_micros, which is declared before m_services and
    // so outlives it.
    m_services.cloud = std::make_shared<platform::cloud::Backend>(
        TestBackendOptions(m_folder / "cloud", [this] { return m_startUnixMs + NowMs(); }));
    m_services.realtime = SharedServices::VerifiedRealtime(m_services.cloud);
    m_services.realtime->SetClock([this] { return NowMs(); });
    platform::web::WebServiceOptions web;
    web.dataDir = m_folder / "web";
    web.clockMs = [this] { return m_startUnixMs + NowMs(); };
    web.mintToken = SharedServices::MintWith(m_services.cloud);
    m_services.web = std::make_shared<platform::web::WebService>(std::move(web));
    // The apps' web time-outs run on the world's clock too.
    m_services.webTransport = [this] {
        return std::make_unique<platform::web::InProcessTransport>(m_services.web->AsHandler(),
                                                                   [this] { return NowMs(); });
    };
}

World::~World() {
    // Requests finish while their apps still exist; popping from the back then fixes the
    // destruction order, which a vector leaves open.
    Drain();
    while (!m_apps.empty()) m_apps.pop_back();
}

AppInstance& World::AddApp(AppInstanceOptions options) {
    const size_t i = m_apps.size();
    if (options.name.empty() || options.name == AppInstanceOptions{}.name)
        options.name = "app" + std::to_string(i);
    // The name must be settled first, since the default folder is derived from it.
    if (options.root.empty()) options.root = m_folder / ("apps/" + options.name);
    if (options.randomSeed == 0) options.randomSeed = i + 1;
    options.wallClock = false;
    m_apps.push_back(std::make_unique<AppInstance>(m_services, std::move(options)));
    return *m_apps.back();
}

AppInstance& World::RestartApp(size_t i) {
    std::unique_ptr<AppInstance>& slot = m_apps.at(i);
    // Copied before the slot is reset; the copy carries the root and seed that AddApp filled in,
    // so the restart reuses them.
    AppInstanceOptions options = slot->options();
    {
        platform::PlayerScope scope(slot->player());
        slot->player().Quit();
    }
    // The scope above has ended, and the old app is gone before its successor opens the same
    // folder.
    slot.reset();
    slot = std::make_unique<AppInstance>(m_services, std::move(options));
    return *slot;
}

void World::Drain() {
    // The limit is in real time, because the world's clock stands still while draining.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // The sign-in SDKs' answers (but the held ones) are in their apps' queues first.
    for (const auto& app : m_apps) {
        app->facebook().Flush();
        app->google().Flush();
    }
    if (!m_services.cloud->WaitUntilIdle(std::chrono::seconds(30)))
        ADD_FAILURE() << "the cloud backend still had work after 30 s";
    // Every web request under way but the held ones; a held one counts at the service once its call
    // waits there, so one still on its way to the service is waited for.
    while (true) {
        size_t inFlight = 0;
        for (const auto& app : m_apps)
            if (platform::web::WebClient* web = app->web()) inFlight += web->InFlight();
        // With three requests in flight and one held, 3 <= 1 fails and the loop waits; once the
        // other two finish, 1 <= 1 ends it.
        if (inFlight <= static_cast<size_t>(m_services.web->HeldCount())) break;
        if (std::chrono::steady_clock::now() > end) {
            ADD_FAILURE() << "web requests were still under way after 30 s";
            break;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

void World::Step(float dt) {
    if (dt < 0) dt = 0;
    Drain();
    m_seconds += dt;
    // Derived from the running total rather than added per step, so truncation does not build up.
    // A tick is 100 ns, hence the factor 10 below.
    m_micros.store(static_cast<int64_t>(m_seconds * 1e6));
    m_dateTime.Set(m_options.start.AddTicks(m_micros.load() * 10));
    m_services.realtime->Update();
    for (size_t i = 0; i < m_apps.size(); ++i) {
        if (appFrameHook) appFrameHook(i, false);
        m_apps[i]->player().Step(dt);
        if (appFrameHook) appFrameHook(i, true);
    }
    Drain();
}

void World::Run(float seconds, float dt) {
    if (dt <= 0) dt = kDt;
    const double end = m_seconds + seconds;
    do {
        // The small tolerance keeps rounding in the sum from costing an extra frame when the total
        // lands just short of the end.
        Step(dt);
    } while (m_seconds + 1e-9 < end);
}

bool World::SignInWithCustomToken(const std::string& uid) {
    // A missing controller also ends the wait, so an app without one goes straight on to the
    // token.
    if (!RunUntil([] {
            const VORN_ConfigController* config = VORN_ConfigController::Instance();
            return !config || config->IsEverRun();
        })) {
        ADD_FAILURE() << "the app did not finish starting";
        return false;
    }
    const auto token = Cloud().MintCustomToken(uid);
    platform::cloud::Client* client = VORN_CloudConnection::CurrentClient();
    if (!token || !client) {
        ADD_FAILURE() << "no custom token or cloud connection for " << uid;
        return false;
    }
    // Set on the cloud's worker (1 signed in, 2 failed); shared, as an answer may come after a give-up.
    auto done = std::make_shared<std::atomic<int>>(0);
    client->auth().SignInWithCustomToken(
        *token, [done](const platform::cloud::Outcome& o, const platform::cloud::SignInResult&) {
            *done = o.Ok() ? 1 : 2;
        });
    // The second test separates a refused sign-in (2) from a successful one; a time-out leaves 0.
    if (!RunUntil([&] { return *done != 0; }) || *done != 1) {
        ADD_FAILURE() << uid << " did not sign in";
        return false;
    }
    return true;
}

bool World::RunUntil(const std::function<bool()>& pred, float maxSeconds, float dt) {
    if (dt <= 0) dt = kDt;
    // The added step makes up for truncation and allows one step even when maxSeconds is 0.
    const int maxSteps = static_cast<int>(maxSeconds / dt) + 1;
    for (int i = 0; i < maxSteps; ++i) {
        if (pred()) return true;
        Step(dt);
    }
    // The last step may have made the condition true, so it is checked once more.
    return pred();
}

platform::DateTime World::Now() const {
    return m_dateTime.Current();
}

}  // namespace testing_support
