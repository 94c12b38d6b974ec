/*
 * Calls the helper's callback forms and checks that values arrive unchanged, that an empty or
 * throwing callback leaves the caller undisturbed, and on which thread and in which frame the
 * main-thread form runs. The direct form needs no Player, so the first tests work without one. The
 * main-thread form goes through Loom: on the main thread it runs the callback before returning,
 * while from a worker it waits for the Player's next Step.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <thread>

#include "foundation/core/Loom.h"
#include "foundation/core/VORN_ActionHelper.h"
#include "platform/runtime/Log.h"
#include "platform/runtime/Player.h"
#include "tests/support/StrictMode.h"
#include "tests/support/TempFolder.h"

using H = VORN_ActionHelper;

TEST(VORN_ActionHelper, PassesTheValuesToTheCallback) {
    std::string got;
    H::CallNextAction(
        H::BoolStringAction([&](bool ok, const std::string& s) { got = (ok ? "T:" : "F:") + s; }), true,
        "tok");
    EXPECT_EQ(got, "T:tok");
    // The mixed argument types catch a swapped or narrowed value. true prints as 1 and 1 shifted
    // left by 40 is 1099511627776, which no longer fits in 32 bits, so the joined text is 1, n,
    // 1099511627776, p, -5, 7.
    H::CallNextAction(H::ConvertAction([&](bool ok, const std::string& s1, int64_t l1, const std::string& s2,
                                           int64_t l2, int i1) {
                          got = std::to_string(ok) + s1 + std::to_string(l1) + s2 + std::to_string(l2) +
                                std::to_string(i1);
                      }),
                      true, "n", int64_t{1} << 40, "p", -5, 7);
    EXPECT_EQ(got, "1n1099511627776p-57");
    float progress = 0;
    H::CallNextAction(H::FloatAction([&](float p) { progress = p; }), 0.25f);
    EXPECT_EQ(progress, 0.25f);
    bool finished = false;
    // The second argument is an action in its own right: finished turns true only if the helper
    // passes it through intact and the callback then calls it.
    H::CallNextAction(H::UserFinishAction([](VORN_User* user, const H::Action& finish) {
                          EXPECT_EQ(user, nullptr);
                          finish();
                      }),
                      nullptr, [&] { finished = true; });
    EXPECT_TRUE(finished);
}

// Every shape: a missing callback does nothing and a throwing one never reaches the caller.
TEST(VORN_ActionHelper, MissingAndThrowingCallbacksNeverDisturbTheCaller) {
    auto boom = [](auto&&...) { throw std::runtime_error("listener fault"); };
    // Throws an int, which a handler for std::exception alone would let through.
    auto nonStd = [](auto&&...) { throw 3; };
    const platform::DateTime when{};
    // Calls make afresh for each shape, so one generic lambda, or nullptr for the empty case,
    // converts to every callback type.
    auto everyShape = [&](auto make) {
        H::CallNextAction(H::Action(make()));
        H::CallNextAction(H::BoolAction(make()), true);
        H::CallNextAction(H::BoolStringAction(make()), true, "s");
        H::CallNextAction(H::IntAction(make()), 1);
        H::CallNextAction(H::FloatAction(make()), 0.5f);
        H::CallNextAction(H::UserBoolAction(make()), nullptr, true);
        H::CallNextAction(H::UserFinishAction(make()), nullptr, H::Action());
        H::CallNextAction(H::ConvertAction(make()), true, "a", 1, "b", 2, 3);
        H::CallNextAction(H::ScoreRankAction(make()), true, 1, 2);
        H::CallNextAction(H::RankingAction(make()), true, nullptr);
        H::CallNextAction(H::OptionalLongAction(make()), true, true, 5);
        H::CallNextAction(H::OptionalDateTimeAction(make()), true, false, when);
        H::CallNextAction(H::BoolIntAction(make()), true, 4);
        H::CallNextActionOnMainThread(H::BoolAction(make()), true);
    };
    // With no Player, the main-thread form's request is lost: the queue reports it (a missing callback
    // is not queued at all).
    testing_support::ExpectErrors lost("QueueOnMainThread: Loom: no current Player", 2);
    EXPECT_NO_THROW(everyShape([] { return nullptr; }));
    EXPECT_NO_THROW(everyShape([&] { return boom; }));
    EXPECT_NO_THROW(everyShape([&] { return nonStd; }));
}

namespace {
// The folder is declared before the player that uses its path, so it is destroyed after it. The
// constructor's scope ends with the constructor, so a test has to open its own.
struct LoomPlayer {
    testing_support::TempFolder root;
    platform::Player player{platform::PlayerOptions{root.Path()}};
    LoomPlayer() {
        platform::PlayerScope scope(player);
        player.LoadScene("main", [](platform::Player& p) { p.CreateObject("Loom")->AddComponent<Loom>(); });
        player.Step(0.1f);
    }
};
}  // namespace

TEST(VORN_ActionHelper, ReportsOnTheMainThreadAtOnceOrInTheNextFrame) {
    LoomPlayer phone;
    platform::PlayerScope scope(phone.player);
    std::vector<bool> got;
    H::BoolAction report = [&](bool ok) {
        EXPECT_TRUE(Loom::IsOnMainThread());
        got.push_back(ok);
    };
    H::CallNextActionOnMainThread(report, true);
    EXPECT_EQ(got, std::vector<bool>{true});

    std::thread worker([&] {
        platform::PlayerScope workerScope(phone.player);
        H::CallNextActionOnMainThread(report, false);
        H::CallNextActionOnMainThread([](bool) { throw std::runtime_error("x"); }, true);
    });
    // Joining first makes it safe to read got, and the size of 1 then proves that the worker's
    // report is still waiting for a frame.
    worker.join();
    EXPECT_EQ(got.size(), 1u);
    const size_t exceptions = phone.player.Log().Count(platform::LogLevel::Exception);
    phone.player.Step(0.1f);
    EXPECT_EQ(got, (std::vector<bool>{true, false}));
    // The callback's failure is dropped inside, never logged by the queue.
    EXPECT_EQ(phone.player.Log().Count(platform::LogLevel::Exception), exceptions);
}
