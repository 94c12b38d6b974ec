#pragma once
// Several phones in one process: N AppInstances on one realtime room service and one embedded cloud
// backend (in a temporary folder), all on ONE simulated clock, stepped in turn. The room service
// verifies sign-ins with the backend: an app connects with its cloud user's ID token.
//
//     testing_support::World world;
//     AppInstance& a = world.AddApp();
//     AppInstance& b = world.AddApp();
//     world.Run(60);                                    // a simulated minute
//     platform::PlayerScope scope(a.player());          // before touching one app's objects
//
// The clock. The world's time starts at 0 and moves only in Step. Everything that tells time reads it:
//   - each Player's frame clock: every app steps with the same dt, so an app made at the start shows
//     the world's time (one added later counts from when it was added, as a phone started later);
//   - the realtime service's millisecond clock (Service::SetClock), from 0;
//   - the cloud backend's clock (BackendOptions::clockMs): the start date-time in Unix milliseconds,
//     plus the world's time;
//   - the web service's clock (WebServiceOptions::clockMs): the same; the apps' web time-outs count
//     on the world's time as well;
//   - DateTime::Now / UtcNow (a ClockOverride): the start date-time plus the world's time.
//
// One Step(dt), always in this order:
//   1. the backend drains: every cloud request issued since the last step (by test code between
//      steps) runs on its worker, and its callback hands its result to the app (through Loom's queue);
//      so do the apps' web requests (each app reaches the one web service in process; its tokens are
//      the backend's), except those held at a Hold fault of the web service;
//   2. the clock moves by dt (all four readings above change together), and the realtime service
//      applies the time-to-live expiries now due;
//   3. every app, in the order added, runs one frame (Player::Step(dt), with its Player current): its
//      dispatch step delivers what the realtime service queued for it so far, and Loom's update runs
//      the hand-overs queued so far;
//   4. the backend drains again, so nothing runs on a worker between steps.
// So a cloud request issued in frame k has its completion in Loom's queue by the end of step k and run
// on the main thread in frame k + 1 (Loom's update), whatever the worker threads' timing. A request held
// by a Hold fault rule does not hold the drain up (nor do the requests queued behind it); once released,
// it completes in the next drain. A Delay rule's request is waited for (in real time).
// A web request waited for at a Delay fault is waited for (in real time); one held stays under way
// until ReleaseHeld, or until its time-out passes on the world's clock: it then fails in the drain of
// the step that passed it, and its app hears so in the next frame. The sign-in SDK stand-ins join the
// same two drains: their answers (but the held ones) are handed over before the cloud is waited for.
//
// A realtime message an app sends in frame k reaches apps stepped after it in frame k, and the sender
// and the apps before it in frame k + 1 (each dispatches at the start of its own frame).
//
// Main thread of the test only; the apps' Players all live on it. Destroy the World before anything
// its apps refer to (an account service given in their options).

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/AppInstance.h"
#include "platform/core/DateTime.h"
#include "tests/support/TempFolder.h"

namespace testing_support {

struct WorldOptions {
    // The local date-time at the start, and its offset from UTC.
    platform::DateTime start = platform::DateTime(2024, 3, 5, 10, 0, 0);
    platform::TimeSpan utcOffset = platform::TimeSpan::Zero;
};

class World {
public:
    static constexpr float kDt = 1.0f / 30;

    explicit World(WorldOptions options = {});
    // The apps go in the reverse order of their making, then the services.
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // A new app on the shared services, with its scene loaded (its first frame comes with the next
    // Step). Defaults: root = a folder of its own, name "app<i>", installation = name, random seed
    // i + 1, the virtual clock.
    AppInstance& AddApp(AppInstanceOptions options = {});
    // App i quits and starts again on the same folder, installation and options, as when the phone
    // restarts it: the old app's objects are gone (its Player is not current afterwards); the new one
    // has its scene loaded.
    AppInstance& RestartApp(size_t i);
    size_t Size() const { return m_apps.size(); }
    AppInstance& App(size_t i) { return *m_apps.at(i); }

    // One step of the world (see above).
    void Step(float dt = kDt);
    // Steps until `seconds` of world time have passed (at least one step).
    void Run(float seconds, float dt = kDt);
    // Steps until pred() holds (checked before each step) or `maxSeconds` have passed; returns pred().
    bool RunUntil(const std::function<bool()>& pred, float maxSeconds = 60, float dt = kDt);
    // Step 1 alone: waits until no cloud request and no web request (but the held ones) is under way
    // (fails the test after 30 s).
    void Drain();
    // Signs the cloud client of the app whose Player is current in as uid with a custom token: the
    // tests' quick path past the sign-in screens. It first waits for the app's first-run step (which
    // drops a sign-in the backend kept for the device once the cloud connection is up, and would undo
    // one made before). False (with the test failed) when either does not happen.
    bool SignInWithCustomToken(const std::string& uid);

    // The world's time: seconds since the start; the same in whole milliseconds.
    double Seconds() const { return m_seconds; }
    // Called around each app's frame in Step (after = false before it, true after it); for the
    // benchmarks that measure one app's frame.
    std::function<void(size_t appIndex, bool after)> appFrameHook;
    int64_t NowMs() const { return m_micros.load() / 1000; }
    // The date-time now (local).
    platform::DateTime Now() const;

    const SharedServices& Services() const { return m_services; }
    platform::cloud::Backend& Cloud() { return *m_services.cloud; }
    platform::realtime::Service& Realtime() { return *m_services.realtime; }
    platform::web::WebService& Web() { return *m_services.web; }
    const TempFolder& Folder() const { return m_folder; }

private:
    WorldOptions m_options;
    TempFolder m_folder;
    double m_seconds = 0;              // main thread
    std::atomic<int64_t> m_micros{0};  // what the other threads read
    int64_t m_startUnixMs = 0;
    platform::ClockOverride m_dateTime;
    SharedServices m_services;
    std::vector<std::unique_ptr<AppInstance>> m_apps;
};

}  // namespace testing_support
