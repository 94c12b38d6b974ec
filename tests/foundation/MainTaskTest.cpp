#include "foundation/core/MainTask.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "foundation/core/Loom.h"
#include "foundation/core/VORN_FormatHelper.h"
#include "platform/runtime/Log.h"
#include "platform/runtime/Player.h"
#include "tests/support/StrictMode.h"
#include "tests/support/TestPlayer.h"

namespace {

using platform::Player;

// The completion a request handed out, kept by the test as a service would keep it.
using Held = std::function<void(int)>;

// What a task saw when it went on after its wait.
struct Probe {
    bool resumed = false;
    std::thread::id thread;
    Player* player = nullptr;
    int value = 0;
    std::string text;
    std::string error;
};

// Counts the destruction of the frame it lives in.
struct FrameMark {
    std::shared_ptr<int> destroyed;
    ~FrameMark() { ++*destroyed; }
};

void Saw(Probe* probe) {
    probe->resumed = true;
    probe->thread = std::this_thread::get_id();
    probe->player = Player::Current();
}

MainTask<> AwaitHeld(Held* held, Probe* probe, std::shared_ptr<int> destroyed) {
    FrameMark mark{destroyed};
    MainRequest<int> request{[held](auto done) { *held = std::move(done); }};
    try {
        probe->value = co_await request;
    } catch (const std::exception& e) {
        probe->error = e.what();
    }
    Saw(probe);
}

// A component whose task belongs to it: going on after the wait touches the component.
class Waiter : public platform::Component {
public:
    Probe* probe = nullptr;
    int resumes = 0;

    MainTask<> Wait(Held* held, std::shared_ptr<int> destroyed) {
        FrameMark mark{destroyed};
        MainRequest<int> request{[held](auto done) { *held = std::move(done); }};
        co_await request;
        ++resumes;
        Saw(probe);
    }
};

MainTask<> AwaitWaiter(Waiter* waiter, Held* held, std::shared_ptr<int> destroyed, Probe* probe) {
    FrameMark mark{destroyed};
    MainTask<> inner = waiter->Wait(held, destroyed);
    co_await inner;
    Saw(probe);
}

// A Player whose scene has the main-thread queue, started.
struct QueuePlayer {
    testing_support::TestPlayer tp;
    QueuePlayer() {
        tp.Load([](Player& p) { p.CreateObject("Loom")->AddComponent<Loom>(); });
        tp.Frames(1);
    }
    Player& player() { return tp.player(); }
};

// Calls the completion here, from a copy: going on at once, the task may hand out its next one.
void Answer(Held& held, int value) {
    Held done = std::move(held);
    done(value);
}

// Calls the completion on a worker thread, with `player` current as the cloud's worker has it (or
// none).
void AnswerFromWorker(Held& held, int value, Player* player) {
    std::thread worker([&held, value, player] {
        platform::PlayerScope scope(player);
        held(value);
    });
    worker.join();
}

TEST(MainTask, AWorkersAnswerResumesTheTaskOnItsMainThreadWithItsPlayerCurrent) {
    QueuePlayer a;
    QueuePlayer b;  // current now; the task belongs to a
    Held held;
    Probe probe;
    auto destroyed = std::make_shared<int>(0);
    {
        platform::PlayerScope scope(a.player());
        AwaitHeld(&held, &probe, destroyed).Start();
    }
    ASSERT_TRUE(held);
    EXPECT_FALSE(probe.resumed);

    AnswerFromWorker(held, 42, &a.player());
    EXPECT_FALSE(probe.resumed);  // queued for a's next frame
    b.tp.Frames(3);
    EXPECT_FALSE(probe.resumed);
    a.tp.Frames(1);
    EXPECT_TRUE(probe.resumed);
    EXPECT_EQ(probe.value, 42);
    EXPECT_EQ(probe.thread, std::this_thread::get_id());
    EXPECT_EQ(probe.player, &a.player());
    EXPECT_EQ(*destroyed, 1);  // the finished task freed its frame
}

TEST(MainTask, AnAnswerOnTheMainThreadGoesOnAtOnceAndOnlyTheFirstCounts) {
    QueuePlayer app;
    // Answered while the request starts: no wait at all.
    {
        Probe probe;
        auto destroyed = std::make_shared<int>(0);
        [](Probe* p) -> MainTask<> {
            MainRequest<int> request{[](auto done) { done(7); }};
            p->value = co_await request;
            Saw(p);
        }(&probe)
                            .Start();
        EXPECT_TRUE(probe.resumed);
        EXPECT_EQ(probe.value, 7);
    }
    // Answered later on the main thread, twice.
    Held held;
    Probe probe;
    auto destroyed = std::make_shared<int>(0);
    AwaitHeld(&held, &probe, destroyed).Start();
    Held done = held;
    done(1);
    EXPECT_TRUE(probe.resumed);
    EXPECT_EQ(probe.value, 1);
    probe.value = 0;
    done(2);
    EXPECT_EQ(probe.value, 0);
    EXPECT_EQ(*destroyed, 1);
}

MainTask<int> Throws(std::string what) {
    throw std::runtime_error(what);
    co_return 0;
}

MainTask<std::string> EchoLater(Held* held, std::string text) {
    MainRequest<int> request{[held](auto done) { *held = std::move(done); }};
    const int n = co_await request;
    co_return text + std::to_string(n);
}

TEST(MainTask, NestedTasksGiveTheirResultsAndTheirExceptions) {
    QueuePlayer app;
    Held held;
    Probe probe;
    auto task = [](Held* h, Probe* p) -> MainTask<> {
        const std::string b = "b";
        // Named and as a call with named arguments.
        MainTask<std::string> later = EchoLater(h, b);
        p->text = co_await later;
        p->text += co_await EchoLater(h, b);
        try {
            co_await Throws(b);
        } catch (const std::runtime_error& e) {
            p->error = e.what();
        }
        Saw(p);
    };
    task(&held, &probe).Start();
    Answer(held, 1);
    EXPECT_EQ(probe.text, "b1");
    AnswerFromWorker(held, 2, &app.player());
    app.tp.Frames(1);
    EXPECT_TRUE(probe.resumed);
    EXPECT_EQ(probe.text, "b1b2");
    EXPECT_EQ(probe.error, "b");
}

TEST(MainTask, RequestFailuresComeOutOfTheWait) {
    QueuePlayer app;
    auto run = [](std::function<void(std::function<void(int)>)> start, Probe* p) -> MainTask<> {
        MainRequest<int> request{std::move(start)};
        try {
            p->value = co_await request;
        } catch (const MainTaskDropped&) {
            p->error = "dropped";
        } catch (const std::exception& e) {
            p->error = e.what();
        }
        Saw(p);
    };
    struct Case {
        const char* name;
        std::function<void(std::function<void(int)>)> start;
        int value;
        const char* error;
        bool reported;  // the failure hook heard of it
    };
    const Case cases[] = {
        {"throws before answering", [](auto) { throw std::runtime_error("no connection"); }, 0,
         "no connection", false},
        {"drops its completion", [](auto) {}, 0, "dropped", false},
        {"answers, then throws",
         [](auto done) {
             done(5);
             throw std::runtime_error("late");
         },
         5, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> failures;
        VORN_FormatHelper::ScopedExceptionListener listen(
            [&](std::string_view title, const std::exception*) { failures.emplace_back(title); });
        testing_support::ExpectErrors expected("start failed after its answer", c.reported ? 1 : 0);
        Probe probe;
        run(c.start, &probe).Start();
        app.tp.Frames(1);
        EXPECT_TRUE(probe.resumed);
        EXPECT_EQ(probe.value, c.value);
        EXPECT_EQ(probe.error, c.error);
        EXPECT_EQ(failures.size(), c.reported ? 1u : 0u);
    }

    // A dropped completion on a worker (a service that gave up) resumes in the next frame.
    Held held;
    Probe probe;
    auto destroyed = std::make_shared<int>(0);
    AwaitHeld(&held, &probe, destroyed).Start();
    std::thread worker([&] {
        platform::PlayerScope scope(app.player());
        held = nullptr;
    });
    worker.join();
    EXPECT_FALSE(probe.resumed);
    app.tp.Frames(1);
    EXPECT_TRUE(probe.resumed);
    EXPECT_EQ(probe.error, "the request was dropped without an answer");
}

TEST(MainTask, AnExceptionThatEndsAStartedTaskGoesToThePlayersLog) {
    QueuePlayer app;
    testing_support::ExpectErrors expected("MainTask: lost");
    Throws("lost").Start();
    bool logged = false;
    for (const platform::LogEntry& e : app.player().Log().Entries(platform::LogLevel::Exception))
        logged = logged ||
                 (e.text.find("lost") != std::string::npos && e.text.find("MainTask") != std::string::npos);
    EXPECT_TRUE(logged);
}

TEST(MainTask, StartsOnlyOnAPlayersMainThreadAndRunsNothingUntilStarted) {
    auto destroyed = std::make_shared<int>(0);
    Held held;
    Probe probe;
    EXPECT_THROW(AwaitHeld(&held, &probe, destroyed).Start(), std::logic_error);  // no current Player
    EXPECT_FALSE(held);
    QueuePlayer app;
    std::thread worker([&] {
        platform::PlayerScope scope(app.player());
        EXPECT_THROW(AwaitHeld(&held, &probe, destroyed).Start(), std::logic_error);
    });
    worker.join();
    { MainTask<> never = AwaitHeld(&held, &probe, destroyed); }
    EXPECT_FALSE(held);
    EXPECT_EQ(*destroyed, 0);             // none of them ran
    EXPECT_EQ(destroyed.use_count(), 1);  // and each frame, with its copy of the counter, is gone
}

// The owner of the task, or of a task it awaits, destroyed during the wait: the chain ends without
// going on (which would touch the freed component) and frees its frames.
TEST(MainTask, ATaskWhoseOwnerIsGoneNeverGoesOn) {
    for (const bool nested : {false, true}) {
        SCOPED_TRACE(nested ? "owner of the awaited task" : "owner of the task");
        QueuePlayer app;
        Waiter* waiter = app.player().CreateObject("Waiter")->AddComponent<Waiter>();
        Probe inner, outer;
        waiter->probe = &inner;
        Held held;
        auto destroyed = std::make_shared<int>(0);
        if (nested)
            AwaitWaiter(waiter, &held, destroyed, &outer).Start();
        else
            waiter->Wait(&held, destroyed).Start();
        ASSERT_TRUE(held);
        app.player().DestroyImmediate(waiter->gameObject());

        AnswerFromWorker(held, 1, &app.player());
        app.tp.Frames(2);
        EXPECT_FALSE(inner.resumed);
        EXPECT_FALSE(outer.resumed);
        EXPECT_EQ(*destroyed, nested ? 2 : 1);
    }
    // With its owner alive the same task goes on.
    QueuePlayer app;
    Waiter* waiter = app.player().CreateObject("Waiter")->AddComponent<Waiter>();
    Probe probe;
    waiter->probe = &probe;
    Held held;
    auto destroyed = std::make_shared<int>(0);
    waiter->Wait(&held, destroyed).Start();
    AnswerFromWorker(held, 1, &app.player());
    app.tp.Frames(1);
    EXPECT_EQ(waiter->resumes, 1);
    EXPECT_EQ(*destroyed, 1);
}

// The task's Player ends during the wait: whether the answer was already queued, comes afterwards on
// a thread without a Player, or never comes, the task does not go on and its frame is freed.
TEST(MainTask, ATaskWhosePlayerIsGoneNeverGoesOn) {
    enum class After { AnswerQueued, AnswerLater, Dropped };
    for (After after : {After::AnswerQueued, After::AnswerLater, After::Dropped}) {
        SCOPED_TRACE(static_cast<int>(after));
        auto app = std::make_unique<QueuePlayer>();
        // An answer with no Player to go to is reported, and dropped.
        testing_support::ExpectErrors expected("where the task's Player is not current",
                                               after == After::AnswerLater ? 1 : 0);
        Held held;
        Probe probe;
        auto destroyed = std::make_shared<int>(0);
        AwaitHeld(&held, &probe, destroyed).Start();
        if (after == After::AnswerQueued) AnswerFromWorker(held, 1, &app->player());
        app.reset();
        if (after == After::AnswerQueued) {
            EXPECT_EQ(*destroyed, 1);  // dropped with the Player's queue
        }
        if (after == After::AnswerLater) AnswerFromWorker(held, 1, nullptr);
        if (after == After::Dropped) held = nullptr;
        EXPECT_FALSE(probe.resumed);
        EXPECT_EQ(*destroyed, 1);
        held = nullptr;
    }
}

}  // namespace
