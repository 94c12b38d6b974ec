#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "foundation/core/Loom.h"
#include "foundation/core/ScriptLocalization.h"
#include "foundation/kit/GuiFader_v2.h"
#include "foundation/kit/PopUpsController.h"
#include "foundation/kit/SimpleSlider.h"
#include "foundation/kit/SlotGuiController.h"
#include "foundation/ui/LoadingUI.h"
#include "foundation/ui/VORN_LoadingLayer.h"
#include "foundation/ui/VORN_PopupManager.h"
#include "foundation/ui/VORN_SnackBar.h"
#include "platform/runtime/SystemInfo.h"
#include "tests/support/TestPlayer.h"

using platform::GameObject;
using platform::Image;
using platform::Player;

namespace {

// A notice as the snack bar shows it.
struct Notice {
    std::string message;
    float moveTime, waitTime;
    std::string caption;
    bool forced;
};

// Records every notice the snack bar starts to show (checked after the frame's routines).
class NoticeWatcher : public platform::Component {
public:
    VORN_SnackBar* bar = nullptr;
    std::vector<Notice>* notices = nullptr;

    void LateUpdate() override {
        const bool showing = bar->IsShowing();
        if (showing && (!m_wasShowing || bar->Message() != m_last)) {
            notices->push_back({bar->Message(), bar->moveTime, bar->delayTime, bar->ButtonCaption(),
                                static_cast<bool>(bar->ForcedExecutionAction)});
            m_last = bar->Message();
        }
        m_wasShowing = showing;
    }

private:
    bool m_wasShowing = false;
    std::string m_last;
};

// A scene with the main-thread queue, the kit's window controller, the popup manager with its snack
// bar (where the shell shows notices) and the overlay, whose window template has a fader, a prompt
// text and a slider.
class LoadingOverlay : public ::testing::Test {
protected:
    testing_support::TestPlayer tp;
    LoadingUI* ui = nullptr;
    GameObject* mask = nullptr;
    GameObject* windowTemplate = nullptr;
    std::vector<Notice> notices;
    std::vector<float> progress;
    int failures = 0, successes = 0;

    void SetUp() override {
        windowTemplate = tp->CreateTemplate("LoadWindow");
        GameObject* bg = windowTemplate->CreateChild("Bg");
        bg->AddComponent<Image>();
        GameObject* panel = windowTemplate->CreateChild("Panel");
        panel->CreateChild("Prompt")->AddComponent<platform::Text>();
        GameObject* bar = panel->CreateChild("Bar");
        bar->AddComponent<Kesh::SimpleSlider>()->fillImage = bar->AddComponent<Image>();
        windowTemplate->AddComponent<Kesh::PopUpsController>();
        auto* fader = windowTemplate->AddComponent<Kesh::GuiFader_v2>();
        fader->backGround = bg;
        fader->guiPanel = panel;

        tp.Load([this](Player& p) {
            p.CreateObject("Loom")->AddComponent<Loom>();
            p.CreateObject("Gui")->AddComponent<Kesh::SlotGuiController>();
            VORN_SnackBar* snackBar = BuildSnackBar(p);
            p.CreateObject("PopupManager")->AddComponent<VORN_PopupManager>()->snackBar = snackBar;
            GameObject* root = p.CreateObject("Loading");
            ui = root->AddComponent<LoadingUI>();
            mask = root->CreateChild("Mask");
            mask->SetActive(false);
            ui->Mask = mask;
            ui->LoadGroupPrefab = windowTemplate;
            auto* watcher = p.CreateObject("Watcher")->AddComponent<NoticeWatcher>();
            watcher->bar = snackBar;
            watcher->notices = &notices;
        });
        tp.Frames(2);  // the bar starts in the frame after the manager activates it
    }

    static VORN_SnackBar* BuildSnackBar(Player& p) {
        GameObject* canvas = p.CreateObject("MainCanvas");
        canvas->transform().sizeDelta = {1080, 1920};
        canvas->AddComponent<platform::Canvas>();
        GameObject* barObj = canvas->CreateChild("SnackBar");
        barObj->transform().sizeDelta = {1080, 120};
        auto* bar = barObj->AddComponent<VORN_SnackBar>();
        bar->messageText = barObj->CreateChild("Text")->AddComponent<platform::Text>();
        GameObject* buttonObj = barObj->CreateChild("Button");
        bar->button = buttonObj->AddComponent<platform::Button>();
        bar->buttonText = buttonObj->CreateChild("Caption")->AddComponent<platform::Text>();
        barObj->SetActive(false);
        return bar;
    }

    void Show() {
        ui->Show(
            "Connecting", [this] { ++failures; }, [this] { ++successes; },
            [this](float v) { progress.push_back(v); });
    }
    // Steps until the overlay's window has faded in; the time then.
    double UntilFadedIn() {
        EXPECT_TRUE(tp.RunUntil([&] { return ui->LoadGroup && ui->LoadGroup->IsVisible(); }, 2));
        return tp->TimeExact();
    }
    Kesh::PopUpsController* Window() { return ui->LoadGroup.get(); }
    // The bar shows one notice at a time: a test's next notice waits until the last one is gone.
    void UntilNoticeGone() {
        EXPECT_TRUE(tp.RunUntil([] { return !VORN_PopupManager::Instance()->snackBar->IsShowing(); }, 31));
    }
};

TEST_F(LoadingOverlay, GivesUpAtItsTimeLimitAfterTheFadeInWithItsNotice) {
    struct Case {
        platform::NetworkReachability network;
        std::string expected;
    };
    for (const Case& c :
         {Case{platform::NetworkReachability::ViaLocalArea, ScriptLocalization::ERROR_GAME_SERVER()},
          Case{platform::NetworkReachability::NotReachable, ScriptLocalization::ERROR_CHECK_CONNECTION()}}) {
        UntilNoticeGone();
        notices.clear();
        progress.clear();
        failures = 0;
        tp->System().SetReachability(c.network);
        Show();
        EXPECT_TRUE(mask->activeSelf());
        ASSERT_NE(Window(), nullptr);
        EXPECT_EQ(Window()->gameObject()->GetComponentInChildren<platform::Text>()->text, "Connecting");
        EXPECT_TRUE(progress.empty());  // the bar waits for the fade-in
        const double fadedIn = UntilFadedIn();

        tp.Run(29.9f - static_cast<float>(tp->TimeExact() - fadedIn));
        EXPECT_EQ(failures, 0);
        EXPECT_TRUE(notices.empty());
        ASSERT_GE(progress.size(), 100u);
        for (int i = 0; i < 95; ++i) EXPECT_FLOAT_EQ(progress[i], (i + 1) / 100.0f) << i;
        EXPECT_EQ(progress[95], 0.0f);  // back to 0 on the 96th step
        EXPECT_FLOAT_EQ(progress[96], 0.01f);
        EXPECT_FLOAT_EQ(Window()->gameObject()->GetComponentInChildren<Kesh::SimpleSlider>()->value(),
                        progress.back());

        ASSERT_TRUE(tp.RunUntil([&] { return failures > 0; }, 1));
        EXPECT_GE(tp->TimeExact() - fadedIn, 30.0);
        EXPECT_EQ(failures, 1);
        EXPECT_EQ(successes, 0);
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_EQ(notices[0].message, c.expected);
        EXPECT_FLOAT_EQ(notices[0].moveTime, 0.35f);
        EXPECT_FLOAT_EQ(notices[0].waitTime, 30.0f);
        EXPECT_EQ(notices[0].caption, "OK");
        EXPECT_FALSE(notices[0].forced);
        EXPECT_FALSE(mask->activeSelf());
        tp.Frames(2);
        EXPECT_FALSE(ui->IsShowing());
        EXPECT_EQ(failures, 1);
    }
    EXPECT_EQ(ui->ErrorMessage, ScriptLocalization::ERROR_GAME_SERVER());  // kept from the first failure
}

TEST_F(LoadingOverlay, AHideEndsItAsASuccessOneStepAfterItDisappears) {
    Show();
    UntilFadedIn();
    tp.Run(3);
    ui->Hide(0);
    tp.Frames(1);  // the hide lands at the end of this frame
    EXPECT_FALSE(mask->activeSelf());
    EXPECT_EQ(Window(), nullptr);  // closed and destroyed
    EXPECT_EQ(successes, 0);
    tp.Frames(1);
    EXPECT_EQ(successes, 1);
    EXPECT_EQ(failures, 0);
    tp.Run(40);
    EXPECT_EQ(failures, 0);
    EXPECT_TRUE(notices.empty());
}

TEST_F(LoadingOverlay, AHideWaitsItsTimeInRealTimeEvenWhenTheGameIsSlowed) {
    Show();
    UntilFadedIn();
    tp->SetTimeScale(0.1f);
    ui->Hide(2);
    tp.Run(1.9f);
    EXPECT_TRUE(mask->activeSelf());
    tp.Run(0.2f);
    EXPECT_FALSE(mask->activeSelf());
    tp.Frames(1);
    EXPECT_EQ(successes, 1);
}

// The room connection may hide the overlay from another thread: the hide reaches the main thread
// through the queue and ends the overlay there as a success.
TEST_F(LoadingOverlay, AHideFromAnotherThreadEndsItOnTheMainThread) {
    Show();
    UntilFadedIn();
    std::thread worker([&] {
        platform::PlayerScope scope(*tp);
        ui->Hide(0);
    });
    worker.join();
    EXPECT_TRUE(mask->activeSelf());  // nothing touched off the main thread
    tp.Frames(2);
    EXPECT_FALSE(mask->activeSelf());
    tp.Frames(1);
    EXPECT_EQ(successes, 1);
    EXPECT_EQ(failures, 0);
}

// The overlay's window never reports the end of its fade-in: an animation that never completes, or
// the window destroyed while it fades (its tweens are cancelled without completion).
TEST_F(LoadingOverlay, AWindowThatNeverFadesInDoesNotHoldTheOverlayUp) {
    enum class Stall { NoCompletion, WindowDestroyed };
    for (Stall stall : {Stall::NoCompletion, Stall::WindowDestroyed}) {
        for (bool hidden : {false, true}) {
            SCOPED_TRACE(testing::Message() << "stall " << static_cast<int>(stall) << " hidden " << hidden);
            UntilNoticeGone();
            failures = successes = 0;
            notices.clear();
            windowTemplate->GetComponent<Kesh::GuiFader_v2>()->winOptions.inAnim =
                stall == Stall::NoCompletion ? static_cast<Kesh::WinAnimType>(7)
                                             : Kesh::WinAnimType::AlphaFade;
            const double shown = tp->TimeExact();
            Show();
            if (stall == Stall::WindowDestroyed) tp->Destroy(Window()->gameObject());
            tp.Frames(3);
            if (hidden) {
                ui->Hide(0);
                tp.Frames(2);
                EXPECT_EQ(successes, 1);
                EXPECT_EQ(failures, 0);
            } else {
                ASSERT_TRUE(tp.RunUntil([&] { return failures > 0; }, 31));
                EXPECT_GE(tp->TimeExact() - shown, 30.0);
                EXPECT_EQ(notices.size(), 1u);
                EXPECT_EQ(successes, 0);
            }
            EXPECT_FALSE(mask->activeSelf());
            EXPECT_FALSE(ui->IsShowing());
        }
    }
}

// The room connection shows the overlay again while it runs: the later show replaces the earlier
// one, whose callbacks are dropped, so one end gives one callback and leaves no window open.
TEST_F(LoadingOverlay, AShowWhileOneRunsReplacesIt) {
    enum class End { Hide, TimeOut };
    for (End end : {End::Hide, End::TimeOut}) {
        for (bool fadedIn : {false, true}) {
            SCOPED_TRACE(testing::Message()
                         << "time-out " << (end == End::TimeOut) << " faded in " << fadedIn);
            UntilNoticeGone();
            failures = successes = 0;
            notices.clear();
            int replacedFailures = 0, replacedSuccesses = 0;
            ui->Show(
                "First", [&] { ++replacedFailures; }, [&] { ++replacedSuccesses; }, nullptr);
            Kesh::PopUpsController* first = Window();
            ASSERT_NE(first, nullptr);
            if (fadedIn) UntilFadedIn();
            Show();
            ASSERT_NE(Window(), nullptr);
            EXPECT_NE(Window(), first);
            EXPECT_EQ(Window()->gameObject()->GetComponentInChildren<platform::Text>()->text, "Connecting");
            EXPECT_TRUE(mask->activeSelf());
            tp.Frames(2);
            auto* gui = Kesh::SlotGuiController::Instance();
            EXPECT_EQ(gui->gameObject()->GetComponentsInChildren<Kesh::PopUpsController>().size(), 1u);
            if (end == End::Hide) {
                ui->Hide(0);
                tp.Frames(3);
            } else {
                ASSERT_TRUE(tp.RunUntil([&] { return failures > 0; }, 32));
                tp.Frames(2);
            }
            EXPECT_EQ(successes, end == End::Hide ? 1 : 0);
            EXPECT_EQ(failures, end == End::TimeOut ? 1 : 0);
            EXPECT_EQ(notices.size(), end == End::TimeOut ? 1u : 0u);
            EXPECT_EQ(replacedSuccesses, 0);
            EXPECT_EQ(replacedFailures, 0);
            EXPECT_FALSE(mask->activeSelf());
            EXPECT_FALSE(ui->IsShowing());
            EXPECT_TRUE(gui->gameObject()->GetComponentsInChildren<Kesh::PopUpsController>().empty());
            tp.Run(35);  // nothing of the replaced show comes later
            EXPECT_EQ(replacedSuccesses + replacedFailures, 0);
            EXPECT_EQ(successes + failures, 1);
        }
    }
}

// The connection hides the overlay when it disconnects and may show it again at once for the next
// connection: the earlier hide does not end the new show.
TEST_F(LoadingOverlay, AHideAskedForBeforeAShowDoesNotEndIt) {
    struct Case {
        float waitingTime;
        bool fromAnotherThread;  // the hide reaches the main thread only after the show
    };
    for (const Case& c : {Case{0, false}, Case{1, false}, Case{0, true}, Case{1, true}}) {
        SCOPED_TRACE(testing::Message() << c.waitingTime << " other thread " << c.fromAnotherThread);
        successes = failures = 0;
        if (c.fromAnotherThread) {
            std::thread worker([&] {
                platform::PlayerScope scope(*tp);
                ui->Hide(c.waitingTime);
            });
            worker.join();
        } else {
            ui->Hide(c.waitingTime);
        }
        Show();
        tp.Run(2);
        EXPECT_TRUE(ui->IsShowing());
        EXPECT_TRUE(mask->activeSelf());
        EXPECT_EQ(successes, 0);
        ui->Hide(0);
        tp.Frames(3);
        EXPECT_EQ(successes, 1);
        EXPECT_FALSE(ui->IsShowing());
    }
}

// Without a template the overlay uses a window placed in the scene, shown again at every show.
TEST_F(LoadingOverlay, AWindowPlacedInTheSceneServesEveryShow) {
    GameObject* placed = tp->Instantiate(*windowTemplate, ui->gameObject());
    placed->SetActive(false);
    ui->LoadGroupPrefab = nullptr;
    ui->LoadGroup = placed->GetComponent<Kesh::PopUpsController>();
    for (int show = 0; show < 3; ++show) {
        SCOPED_TRACE(show);
        successes = 0;
        progress.clear();
        ui->Show(
            "Connecting " + std::to_string(show), nullptr, [this] { ++successes; },
            [this](float v) { progress.push_back(v); });
        EXPECT_TRUE(placed->activeSelf());
        EXPECT_EQ(Window(), placed->GetComponent<Kesh::PopUpsController>());
        EXPECT_EQ(placed->GetComponentInChildren<platform::Text>()->text,
                  "Connecting " + std::to_string(show));
        UntilFadedIn();
        tp.Frames(5);
        EXPECT_TRUE(placed->activeInHierarchy());
        EXPECT_FALSE(progress.empty());
        EXPECT_FLOAT_EQ(placed->GetComponentInChildren<Kesh::SimpleSlider>()->value(), progress.back());
        ui->Hide(0);
        tp.Frames(3);
        EXPECT_EQ(successes, 1);
        EXPECT_FALSE(placed->activeSelf());
        EXPECT_FALSE(placed->GetComponent<Kesh::PopUpsController>()->IsVisible());
    }
}

TEST(LoadingLayer, ShowsTurnsAndHidesTheSpinner) {
    testing_support::TestPlayer tp;
    VORN_LoadingLayer* layer = nullptr;
    tp.Load([&](Player& p) {
        GameObject* root = p.CreateObject("Spinner");
        layer = root->AddComponent<VORN_LoadingLayer>();
        layer->Timer = root->AddComponent<VORN_TestTimer>();
        layer->RefreshImage = root->CreateChild("Outer")->AddComponent<Image>();
        layer->CenterRefreshImage = root->CreateChild("Centre")->AddComponent<Image>();
        root->SetActive(false);
    });
    layer->ShowLoading(true, true);
    EXPECT_TRUE(layer->gameObject()->activeSelf());
    EXPECT_FALSE(layer->CenterRefreshImage->gameObject()->activeSelf());
    tp.Frames(8, 1.0f / 32);  // a quarter turn
    EXPECT_NEAR(layer->RefreshImage->transform().localRotation(), 270.0f, 0.01f);
    EXPECT_EQ(layer->CenterRefreshImage->transform().localRotation(), 0.0f);

    layer->ShowLoading(false, false);
    EXPECT_FALSE(layer->isRefreshing);
    EXPECT_FALSE(layer->gameObject()->activeSelf());
    EXPECT_FALSE(layer->Timer->enabled());
}

// The spinner and its timer on separate objects, destroyed in either order: the timer never
// touches a destroyed controller, and the spinner's end does not need its timer.
TEST(LoadingLayer, TimerAndSpinnerMayBeDestroyedInEitherOrder) {
    for (bool spinnerFirst : {true, false}) {
        SCOPED_TRACE(spinnerFirst ? "spinner first" : "timer first");
        testing_support::TestPlayer tp;
        VORN_LoadingLayer* layer = nullptr;
        VORN_TestTimer* timer = nullptr;
        tp.Load([&](Player& p) {
            timer = p.CreateObject("Timer")->AddComponent<VORN_TestTimer>();
            layer = p.CreateObject("Spinner")->AddComponent<VORN_LoadingLayer>();
            layer->Timer = timer;
            layer->RefreshImage = layer->gameObject()->CreateChild("Outer")->AddComponent<Image>();
        });
        layer->ShowLoading(true, true);
        tp.Frames(2);
        ASSERT_EQ(timer->TestTimerController(), layer);
        if (spinnerFirst) {
            tp->Destroy(layer->gameObject());
            tp.Frames(3);  // the timer goes on updating
            EXPECT_EQ(timer->TestTimerController(), nullptr);
            EXPECT_TRUE(timer->enabled());
            tp->Destroy(timer->gameObject());
        } else {
            tp->Destroy(timer->gameObject());
            tp.Frames(2);
            tp->Destroy(layer->gameObject());
        }
        tp.Frames(2);
    }
}

}  // namespace
