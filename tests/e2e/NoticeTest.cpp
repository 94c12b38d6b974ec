// Notices: every form the app uses reaches the snack bar with its times, caption and action, from
// the main thread at once and from a worker thread in the next frame; the toast form goes to the
// native toast.

#include <atomic>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "foundation/native/AlertJavaFake.h"
#include "foundation/ui/LoadingUI.h"
#include "platform/runtime/Device.h"
#include "tests/support/AppFixture.h"

namespace {

using testing_support::App;

// One set of arguments for ShowErrorMessage and what the bar should then show. The name doubles as
// the message text, and an empty caption means no button.
struct Form {
    const char* name;
    float moveTime;
    float waitTime;
    const char* caption;
    bool withAction;
    bool forced;
};

TEST(Notices, EveryFormReachesTheSnackBar) {
    const Form forms[] = {
        {"usual", 0.35f, 2.5f, "", false, false},
        {"acknowledged failure", 0.35f, 30, "OK", false, false},
        {"watchdog alert", 0.35f, 10, "Reconnect", true, true},
        {"watchdog warning", 0.35f, 5, "OK", true, true},
        {"photo message", 0.35f, 1.5f, "", false, false},
        {"photo message", 0.35f, 2, "", false, false},
        {"photo message", 0.35f, 3, "", false, false},
    };
    for (const Form& f : forms) {
        // Three rows share a name, so the wait time tells them apart in a failure message.
        SCOPED_TRACE(std::string(f.name) + " " + std::to_string(f.waitTime));
        App app;
        int actions = 0;
        // Counted before the call, so that sounds the app played earlier do not matter.
        const int sounds = app.Played("Message");
        VORN_SnackBar::MessageAction action;
        // Without an action the empty MessageAction is passed on. In this table the rows with an
        // action are also the forced ones.
        if (f.withAction) action = VORN_SnackBar::MessageAction([&actions] { ++actions; });
        // The false before f.forced is the toast flag; set to true, it sends the text to a native
        // toast instead of the bar.
        GameManager::ShowErrorMessage(f.name, f.moveTime, f.waitTime, f.caption, action, false, f.forced);

        // On the main thread it is on the bar before the call returns.
        VORN_SnackBar& bar = app.Bar();
        EXPECT_TRUE(bar.IsShowing());
        EXPECT_EQ(bar.Message(), f.name);
        EXPECT_EQ(bar.ButtonCaption(), f.caption);
        EXPECT_EQ(bar.ButtonColor(), StackBarColor::YELLOW);
        EXPECT_FLOAT_EQ(bar.moveTime, f.moveTime);
        EXPECT_FLOAT_EQ(bar.delayTime, f.waitTime);
        EXPECT_EQ(bar.button->gameObject()->activeSelf(), std::string(f.caption) != "");
        app.Frames(1);
        EXPECT_EQ(app.Played("Message"), sounds + 1);

        // It goes after its times; a forced action runs once at the end.
        app.Run(f.moveTime * 2 + f.waitTime + 0.2f);
        EXPECT_FALSE(bar.IsShowing());
        EXPECT_EQ(actions, f.forced ? 1 : 0);
    }
}

TEST(Notices, TheButtonRunsItsActionAndTakesTheBarDown) {
    App app;
    int actions = 0;
    GameManager::ShowErrorMessage("Connection lost", 0.35f, 10, "Reconnect",
                                  VORN_SnackBar::MessageAction([&actions] { ++actions; }));
    // Longer than the 0.35 s move, so the bar has arrived before its button is tapped.
    app.Run(0.5f);
    app.Tap("SnackBar/SnackButton");
    EXPECT_EQ(actions, 1);
    // Only about one second has passed of a ten-second wait, so it is the tap that took the bar
    // down. The count staying at 1 shows that leaving does not run the action again.
    app.Run(0.5f);
    EXPECT_FALSE(app.Bar().IsShowing());
    EXPECT_EQ(actions, 1);
}

TEST(Notices, FromAWorkerThreadTheNoticeArrivesInTheNextFrame) {
    App app;
    platform::Player& player = app.player();
    std::thread worker([&player] {
        // Makes this app's player the current one on the worker thread, where the static call has
        // to find its instances.
        platform::PlayerScope scope(player);
        GameManager::ShowErrorMessage("from a worker");
    });
    // Once joined, the worker's call has returned, yet no frame has run since. The bar must
    // therefore still be empty, and the single frame below delivers the notice.
    worker.join();
    EXPECT_FALSE(app.Bar().IsShowing());
    app.Frames(1);
    EXPECT_TRUE(app.Bar().IsShowing());
    EXPECT_EQ(app.Bar().Message(), "from a worker");
}

TEST(Notices, AnEmptyTextPlaysTheSoundAndShowsNothing) {
    App app;
    const int sounds = app.Played("Message");
    GameManager::ShowErrorMessage("");
    app.Frames(1);
    // The sound does not depend on there being a text to show; only the bar does.
    EXPECT_EQ(app.Played("Message"), sounds + 1);
    EXPECT_FALSE(app.Bar().IsShowing());
}

TEST(Notices, TheToastFormShowsAShortNativeToast) {
    App app;
    AlertJavaFake::Install(app.player());
    // The caption and action are left empty; the last argument selects the toast form.
    GameManager::ShowErrorMessage("toast me", 0.35f, 2.5f, "", nullptr, true);
    app.Frames(1);
    EXPECT_FALSE(app.Bar().IsShowing());
    const auto toasts = app.player().Device().Toasts();
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts[0], (platform::ToastRecord{"toast me", true}));
}

TEST(Notices, HideEndsTheMessageEarlyFromAnyThread) {
    for (const bool fromWorker : {false, true}) {
        SCOPED_TRACE(fromWorker ? "worker" : "main thread");
        App app;
        GameManager::ShowErrorMessage("short stay", 0.35f, 30, "OK");
        // Past the move in but far short of the 30 s wait, so the bar could not be gone by itself
        // when it is checked below.
        app.Run(1);
        if (fromWorker) {
            platform::Player& player = app.player();
            std::thread worker([&player] {
                platform::PlayerScope scope(player);
                GameManager::HideErrorMessage();
            });
            worker.join();
        } else {
            GameManager::HideErrorMessage();
        }
        // Covers the 0.35 s move out and, for the worker case, the frame that hands the call to
        // the main thread.
        app.Run(0.5f);
        EXPECT_FALSE(app.Bar().IsShowing());
    }
}

TEST(Notices, TheLoadingOverlaysFailureNoticeComesThroughTheShell) {
    App app;
    LoadingUI* loading = LoadingUI::Instance();
    ASSERT_NE(loading, nullptr);
    loading->ErrorMessage = "no server";
    // The overlay gives up after one second, which calls the failure callback; the three seconds
    // allowed below leave room for that. The notice then has the OK button and the 30 s wait of an
    // acknowledged failure.
    loading->MaxLoadingTime = 1;
    bool failed = false;
    loading->Show(
        "Connecting", [&] { failed = true; }, nullptr, nullptr);
    ASSERT_TRUE(app.world.RunUntil([&] { return failed; }, 3));
    EXPECT_TRUE(app.Bar().IsShowing());
    EXPECT_EQ(app.Bar().Message(), "no server");
    EXPECT_EQ(app.Bar().ButtonCaption(), "OK");
    EXPECT_FLOAT_EQ(app.Bar().delayTime, 30.0f);
}

}  // namespace
