/*
 * Tests the main-thread action queue: which calls run at once, which wait for a frame, in what
 * order, and what happens to them on errors, at shutdown or across threads. A test builds a Phone,
 * opens a PlayerScope so that the static Loom calls find that phone's queue, queues actions that
 * record a number or raise a count, and then steps frames by hand. Time moves only through those
 * steps, so due times can be worked out exactly. The queue has an immediate list and a delayed
 * list, and within a frame the immediate one runs first.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <stdexcept>
#include <thread>
#include <vector>

#include "foundation/core/Loom.h"
#include "foundation/core/VORN_ActionHelper.h"
#include "platform/runtime/Log.h"
#include "platform/runtime/Player.h"
#include "tests/support/StrictMode.h"
#include "tests/support/TempFolder.h"

using platform::Player;
using platform::PlayerScope;

namespace {

// One phone: a Player whose scene holds a Loom.
struct Phone {
    testing_support::TempFolder root;
    std::unique_ptr<Player> player;
    // Stays null when the phone is built without a Loom, and dangles once a test destroys that
    // object.
    Loom* loom = nullptr;

    // The scope here ends with the constructor, so a test must open its own before calling Loom's
    // static functions. No frame has been stepped yet, so the Loom exists but has not started.
    explicit Phone(const std::string& tag, bool withLoom = true) {
        platform::PlayerOptions options;
        options.root = root.Path();
        options.name = tag;
        player = std::make_unique<Player>(options);
        PlayerScope scope(*player);
        player->LoadScene("main", [&](Player& p) {
            if (withLoom) loom = p.CreateObject("Loom")->AddComponent<Loom>();
        });
    }
    ~Phone() { player.reset(); }
    void Step(float dt = 0.1f) { player->Step(dt); }
};

// Runs fn on a worker thread that serves `player`, as the cloud and SDK stand-ins do.
template <class F>
void OnWorker(Player& player, F&& fn) {
    // The scope is opened inside the thread because the caller's scope does not carry over to it.
    // Joining before returning keeps fn's by-reference captures valid and lets the caller check
    // results without a race.
    std::thread worker([&] {
        PlayerScope scope(player);
        fn();
    });
    worker.join();
}

class LoomTest : public ::testing::Test {
protected:
    // The scope is declared after phone because its initializer needs phone.player; on teardown it
    // therefore closes before the Player goes.
    LoomTest() : scope(*phone.player) { phone.Step(); }  // the first frame starts the Loom

    Phone phone{"main"};
    PlayerScope scope;
    std::vector<int> ran;
    // The returned action writes to this fixture's ran, so the order of the numbers there is the
    // order of execution.
    auto Record(int n) {
        return [this, n] { ran.push_back(n); };
    }
};

}  // namespace

TEST_F(LoomTest, AMainThreadCallWithoutDelayRunsBeforeReturning) {
    ASSERT_EQ(Loom::Current(), phone.loom);
    ASSERT_TRUE(Loom::IsOnMainThread());
    Loom::QueueOnMainThread(Record(1));
    EXPECT_EQ(ran, std::vector<int>{1});
    Loom::QueueOnMainThread(Record(2), -1.0f);  // a negative delay too
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
    // The named and the three-argument forms always queue.
    Loom::QueueOnMainThread(Record(3), 0.0f, "");
    EXPECT_EQ(ran.size(), 2u);
    phone.Step();
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
}

TEST_F(LoomTest, AWorkerThreadsActionsRunInTheNextFrameInQueueOrder) {
    OnWorker(*phone.player, [&] {
        EXPECT_FALSE(Loom::IsOnMainThread());
        for (int i = 0; i < 3; ++i) Loom::QueueOnMainThread(Record(i));
        // A negative delay off the main thread goes to the delayed list, not the immediate one,
        // which is why 9 comes last and the pending counts are 3 and 1.
        Loom::QueueOnMainThread(Record(9), -0.5f);  // due at once, in the delayed batch
    });
    EXPECT_TRUE(ran.empty());
    EXPECT_EQ(phone.loom->PendingActions(), 3u);
    EXPECT_EQ(phone.loom->PendingDelayed(), 1u);
    phone.Step();
    EXPECT_EQ(ran, (std::vector<int>{0, 1, 2, 9}));
}

// With 4001 actions queued, the first frame runs 4000 and leaves one, which the second frame runs.
TEST_F(LoomTest, AtMost4000ImmediateActionsRunPerFrame) {
    int count = 0;
    for (int i = 0; i < 4001; ++i) Loom::QueueOnMainThread([&] { ++count; }, 0.0f, "");
    phone.Step();
    EXPECT_EQ(count, 4000);
    EXPECT_EQ(phone.loom->PendingActions(), 1u);
    phone.Step();
    EXPECT_EQ(count, 4001);
}

TEST_F(LoomTest, DueDelayedActionsRunNewestFirstAtMost3999PerFrame) {
    Loom::QueueOnMainThread(Record(1), 0.05f);
    Loom::QueueOnMainThread(Record(2), 0.08f);
    Loom::QueueOnMainThread(Record(3), 0.02f);
    Loom::QueueOnMainThread(Record(4), 5.0f);  // not due
    phone.Step();
    // A step is 0.1 s, so the first three are due together. The order is the reverse of queueing,
    // not the order of due times, which would give 3, 1, 2.
    EXPECT_EQ(ran, (std::vector<int>{3, 2, 1}));
    EXPECT_EQ(phone.loom->PendingDelayed(), 1u);

    ran.clear();
    for (int i = 0; i < 4000; ++i) Loom::QueueOnMainThread(Record(i), 0.01f);
    phone.Step();
    // Running down from 3999, a batch of 3999 actions ends at 1, so action 0, the oldest, is left
    // for the next frame.
    ASSERT_EQ(ran.size(), 3999u);
    EXPECT_EQ(ran.front(), 3999);  // the newest first
    EXPECT_EQ(ran.back(), 1);
    phone.Step();
    EXPECT_EQ(ran.back(), 0);
}

TEST_F(LoomTest, ADelayRunsOnTheFrameClock) {
    Loom::QueueOnMainThread(Record(1), 1.0f);
    for (int i = 0; i < 9; ++i) phone.Step();  // 0.9 s
    EXPECT_TRUE(ran.empty());
    // The longer step brings the clock to about 1.1 s, clearly past the due time, so rounding in
    // the summed steps cannot decide the result.
    phone.Step(0.2f);
    EXPECT_EQ(ran, std::vector<int>{1});
}

TEST_F(LoomTest, AWaitingNameKeepsItsFirstActionAndMovesItsDueTime) {
    Loom::QueueOnMainThread(Record(1), 1.0f, "save");
    for (int i = 0; i < 6; ++i) phone.Step();  // 0.6 s later
    // The due time moves from 1.0 s to 1.6 s while Record(2) is dropped. Nothing has run at 1.2 s,
    // and Record(1) runs by 1.8 s.
    Loom::QueueOnMainThread(Record(2), 1.0f, "save");
    EXPECT_EQ(phone.loom->PendingDelayed(), 1u);
    for (int i = 0; i < 6; ++i) phone.Step();  // past the first due time
    EXPECT_TRUE(ran.empty());
    for (int i = 0; i < 6; ++i) phone.Step();
    EXPECT_EQ(ran, std::vector<int>{1});
    // A zero delay with a name also waits in the delayed list, for the next frame.
    Loom::QueueOnMainThread(Record(3), 0.0f, "other");
    EXPECT_EQ(ran.size(), 1u);
    phone.Step();
    EXPECT_EQ(ran, (std::vector<int>{1, 3}));
}

TEST_F(LoomTest, AThrowingActionIsLoggedAndTheOthersStillRun) {
    testing_support::ExpectErrors logged("Loom: bad action");
    testing_support::ExpectErrors nonStandard("Loom: an action threw a non-standard exception");
    const size_t before = phone.player->Log().Count(platform::LogLevel::Exception);
    Loom::QueueOnMainThread(Record(1), 0.0f, "");
    Loom::QueueOnMainThread([] { throw std::runtime_error("bad action"); }, 0.0f, "");
    Loom::QueueOnMainThread(Record(2), 0.0f, "");
    Loom::QueueOnMainThread([] { throw 7; }, 0.01f);
    // The delayed batch runs newest first, so this action runs before the one that throws 7.
    Loom::QueueOnMainThread(Record(3), 0.01f);
    phone.Step();
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
    // Only the std::exception is logged at Exception level; the thrown int is logged at Error
    // level.
    EXPECT_EQ(phone.player->Log().Count(platform::LogLevel::Exception), before + 1);
    EXPECT_TRUE(phone.player->Log().Contains("bad action"));
    EXPECT_EQ(phone.player->Log().Count(platform::LogLevel::Error), 1u);
    // A throwing action that runs at once does not reach its caller.
    EXPECT_NO_THROW(Loom::QueueOnMainThread([] { throw std::runtime_error("x"); }));
}

TEST_F(LoomTest, NullActionsAndAnOddDelayAreHarmless) {
    EXPECT_NO_THROW(Loom::QueueOnMainThread(nullptr));
    EXPECT_NO_THROW(Loom::QueueOnMainThread(nullptr, 1.0f, "n"));
    // A null action is dropped when it is queued and takes no place in the list.
    EXPECT_EQ(phone.loom->PendingDelayed(), 0u);
    // Comparisons with NaN are false, so a due time computed from it would never be reached.
    Loom::QueueOnMainThread(Record(1), std::numeric_limits<float>::quiet_NaN(), "");
    phone.Step();
    EXPECT_EQ(ran, std::vector<int>{1});  // NaN counts as no delay instead of never
}

TEST_F(LoomTest, ActionsQueuedByARunningActionWaitForTheNextFrame) {
    Loom::QueueOnMainThread(
        [&] {
            ran.push_back(1);
            Loom::QueueOnMainThread(Record(2), 0.0f, "");
            Loom::QueueOnMainThread(Record(3));  // main thread, no delay: at once
        },
        0.0f, "");
    phone.Step();
    EXPECT_EQ(ran, (std::vector<int>{1, 3}));
    phone.Step();
    EXPECT_EQ(ran, (std::vector<int>{1, 3, 2}));
}

TEST(Loom, BeforeTheSceneStartsEveryCallIsQueued) {
    Phone phone("prestart");
    PlayerScope scope(*phone.player);
    std::vector<int> ran;
    EXPECT_FALSE(Loom::IsOnMainThread());  // no main thread recorded yet
    // The main thread is recorded when the Loom starts, so even this call without a delay is
    // treated as coming from elsewhere and waits.
    Loom::QueueOnMainThread([&] { ran.push_back(1); });
    EXPECT_TRUE(ran.empty());
    phone.Step();
    EXPECT_EQ(ran, std::vector<int>{1});
}

TEST(Loom, WithoutAQueueARequestIsLostQuietly) {
    // Quietly for the app: only the failure hook hears of the lost requests.
    testing_support::ExpectErrors noPlayer("QueueOnMainThread: Loom: no current Player");
    testing_support::ExpectErrors noQueue("QueueOnMainThread: Loom: no queue in the scene");
    int count = 0;
    EXPECT_NO_THROW(Loom::QueueOnMainThread([&] { ++count; }));  // no current Player at all
    Phone phone("noloom", /*withLoom=*/false);
    PlayerScope scope(*phone.player);
    EXPECT_EQ(Loom::Current(), nullptr);
    EXPECT_NO_THROW(Loom::QueueOnMainThread([&] { ++count; }, 1.0f));
    phone.Step();
    // Runs well past the 1 s delay, so a request that had been kept would show up in count.
    phone.player->RunFor(2.0f);
    EXPECT_EQ(count, 0);
}

TEST(Loom, ADestroyedQueueDropsItsActionsAndLaterRequestsAreLost) {
    testing_support::ExpectErrors lost("QueueOnMainThread: Loom: no queue in the scene");
    Phone phone("destroy");
    PlayerScope scope(*phone.player);
    phone.Step();
    int count = 0;
    // Each queued lambda holds a copy of the pointer, so the use count is 3 while both wait and
    // falls to 1 only when both have been destroyed.
    auto flag = std::make_shared<int>(0);
    Loom::QueueOnMainThread([&count, flag] { ++count; }, 0.0f, "");
    Loom::QueueOnMainThread([&count, flag] { ++count; }, 0.5f);
    phone.player->DestroyImmediate(phone.loom->gameObject());
    EXPECT_EQ(flag.use_count(), 1);  // the waiting actions are gone
    EXPECT_EQ(Loom::Current(), nullptr);
    OnWorker(*phone.player, [&] { Loom::QueueOnMainThread([&] { ++count; }); });
    phone.player->RunFor(1.0f);
    EXPECT_EQ(count, 0);
}

TEST(Loom, ASecondQueueServesAndTheOldOneRemovesItself) {
    Phone phone("second");
    PlayerScope scope(*phone.player);
    phone.Step();
    Loom* first = phone.loom;
    // A weak reference, since the first Loom's object is destroyed during the following frames and
    // phone.loom must not be used after that.
    platform::Weak<platform::GameObject> firstObject(first->gameObject());
    Loom* second = phone.player->CreateObject("Loom2")->AddComponent<Loom>();
    // The newer Loom takes over as soon as it is added, before its first frame.
    EXPECT_EQ(Loom::Current(), second);
    phone.Step();
    phone.Step();
    EXPECT_FALSE(firstObject);
    int count = 0;
    Loom::QueueOnMainThread([&] { ++count; }, 0.0f, "");
    phone.Step();
    EXPECT_EQ(count, 1);
}

TEST(Loom, TwoPlayersKeepSeparateQueuesAndAWorkerReachesThePlayerThatAsked) {
    Phone a("a"), b("b");
    a.Step();
    b.Step();
    std::vector<std::string> ran;
    {
        PlayerScope scope(*a.player);
        EXPECT_EQ(Loom::Current(), a.loom);
        Loom::QueueOnMainThread([&] { ran.push_back("a-main"); }, 0.0f, "");
    }
    {
        PlayerScope scope(*b.player);
        EXPECT_EQ(Loom::Current(), b.loom);
    }
    // A request issued by b completes on a worker that serves b.
    OnWorker(*b.player, [&] { Loom::QueueOnMainThread([&] { ran.push_back("b-worker"); }); });
    EXPECT_EQ(a.loom->PendingActions(), 1u);
    EXPECT_EQ(b.loom->PendingActions(), 1u);
    // Stepping b runs only b's queue, so a's action still waits although it was queued earlier.
    b.Step();
    EXPECT_EQ(ran, std::vector<std::string>{"b-worker"});
    a.Step();
    EXPECT_EQ(ran, (std::vector<std::string>{"b-worker", "a-main"}));
}

TEST(Loom, ManyWorkersMayQueueWhileFramesRun) {
    Phone phone("threads");
    phone.Step();
    std::atomic<int> count{0};
    std::atomic<bool> done{false};
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t)
        workers.emplace_back([&, t] {
            PlayerScope scope(*phone.player);
            // Even values of i go to the delayed list and odd ones to the immediate list, so both
            // are filled while frames drain them.
            for (int i = 0; i < 500; ++i) Loom::QueueOnMainThread([&] { ++count; }, (i % 2) ? 0.0f : 0.01f);
            (void)t;
        });
    // The joins happen on a separate thread so that this one can go on stepping frames until all
    // workers have finished.
    std::thread joiner([&] {
        for (auto& w : workers) w.join();
        done = true;
    });
    while (!done) phone.Step();
    joiner.join();
    // Actions queued after the last loop frame may remain. At most 2000 exist, below both
    // per-frame limits, and a 0.1 s step outlasts the 0.01 s delay.
    phone.Step();
    phone.Step();
    EXPECT_EQ(count.load(), 2000);
}
