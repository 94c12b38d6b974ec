/*
 * Presses the back key in a small popup scene and checks what reacts: the top entry of the
 * manager's stack of targets, or the screen's handler once that stack is empty. Sliding layers
 * join the stack only when their slide has ended, and a closing popup is destroyed after a delay,
 * so the tests step frames of 1/32 s between an action and its check. The handler's outcome is
 * read from two counts, open popups and moves to the background. The last tests cover sounds, the
 * browser and the mask, where requests may wait for the next frame.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "foundation/ui/VORN_GUIEvents.h"
#include "foundation/ui/VORN_GUIUtils.h"
#include "foundation/ui/VORN_MenuBase.h"
#include "foundation/ui/VORN_PopupCloser.h"
#include "platform/runtime/Device.h"
#include "tests/foundation/PopupScene.h"

using platform::GameObject;
using platform::Weak;
using popup_test::kCanvasWidth;
using popup_test::PopupScene;
using popup_test::RecordingLayer;

namespace {

// A confirmation popup as the scene has it: the popup, its closer and its button handlers on the
// root, and a button child with a handler of its own.
GameObject* MakeConfirmTemplate(PopupScene& s) {
    GameObject* t = s.MakePopupTemplate("QuitConfirm");
    t->AddComponent<VORN_PopupCloser>();
    t->AddComponent<VORN_GUIEvents>();
    t->Find("CloseButton")->AddComponent<VORN_GUIEvents>();
    return t;
}

// Matches the scene's setup callback, so tests can hand it straight to the PopupScene constructor
// as well as call it from a longer setup.
void AskToConfirm(PopupScene& s) {
    s.handler->askToConfirm = true;
    s.handler->confirmPopupPrefab = MakeConfirmTemplate(s);
}

// Passing false only looks at the top target and leaves it on the stack, so a later back key still
// reaches it. The result is null when the top is a layer or a menu instead of a popup.
VORN_Popup* TopPopup(PopupScene& s) {
    return dynamic_cast<VORN_Popup*>(s.manager->PopBackLastTarget(false));
}

bool OnStack(PopupScene& s, IBackKeyTarget* t) {
    for (IBackKeyTarget* x : s.manager->Targets())
        if (x == t) return true;
    return false;
}

}  // namespace

// What is open when the back key is released, and what the key then does.
struct BackCase {
    // Also serves as the test's name suffix, so it may hold only characters that googletest
    // accepts there: no spaces or dashes.
    const char* open;
};

class BackKeyTest : public ::testing::TestWithParam<BackCase> {};

TEST_P(BackKeyTest, TheBackKeyActsOnTheTopMostThing) {
    PopupScene s;
    const std::string open = GetParam().open;
    VORN_Popup* popup = nullptr;
    if (open == "popup") {
        popup = s.OpenPopup(s.MakePopupTemplate("Info"));
    } else if (open == "layer") {
        s.layerA->Show(false);
        // Half a second outlasts the 0.35 s slide. Before its end the layer is not on the stack
        // and the key would pass it by.
        s.Run(0.5f);
        ASSERT_TRUE(OnStack(s, s.layerA));
        s.layerA->log.clear();
    }
    s.PressBack();
    if (open == "popup") {
        EXPECT_TRUE(popup->IsClosing());
        EXPECT_EQ(s.movedToBack, 0);
    } else if (open == "layer") {
        EXPECT_EQ(s.layerA->log, "beforeHide(back);afterHide(back);");  // after-hide comes at once
        // Both hide callbacks have already run, yet the layer is still sliding out. It is
        // deactivated, and logs hidden, only when that slide ends.
        EXPECT_EQ(s.manager->MovingCount(), 1);
        s.Run(0.5f);
        EXPECT_FALSE(s.layerA->gameObject()->activeSelf());
        EXPECT_EQ(s.layerA->log, "beforeHide(back);afterHide(back);hidden;nonTop;");
        EXPECT_FALSE(s.manager->BACK_MONITORED());
        // The hidden layer stays parked one canvas width to the right, the place where a slide in
        // begins.
        EXPECT_FLOAT_EQ(VORN_GUIUtils::GetOffsetMin(s.layerA->transform()).x, kCanvasWidth);
        EXPECT_EQ(s.movedToBack, 0);
    } else {
        EXPECT_EQ(s.movedToBack, 1);  // the screen's handler: Quit without confirmation
    }
}

INSTANTIATE_TEST_SUITE_P(Open, BackKeyTest,
                         ::testing::Values(BackCase{"popup"}, BackCase{"layer"}, BackCase{"nothing"}),
                         [](const ::testing::TestParamInfo<BackCase>& info) { return info.param.open; });

TEST(SlidingLayerTest, ALayerSlidesInFromTheRightAndJoinsTheStackAtTheEnd) {
    PopupScene s;
    platform::RectTransform& rt = s.layerA->transform();
    s.layerA->Show(false);
    EXPECT_TRUE(s.layerA->gameObject()->activeSelf());
    EXPECT_FLOAT_EQ(VORN_GUIUtils::GetOffsetMin(rt).x, kCanvasWidth);
    EXPECT_EQ(s.manager->MovingCount(), 1);
    s.Frames(5);  // linear: 5/32 s of 0.35 s
    // 5/32 s is 0.156 s, about 45% of 0.35 s, so some 55% of the canvas width is still left to
    // travel.
    EXPECT_NEAR(VORN_GUIUtils::GetOffsetMin(rt).x, kCanvasWidth * (1 - (5 / 32.0f) / 0.35f), 1e-2);
    // Equal offsets mean that the layer moves as a whole and keeps its size during the slide.
    EXPECT_EQ(VORN_GUIUtils::GetOffsetMin(rt), VORN_GUIUtils::GetOffsetMax(rt));
    EXPECT_FALSE(OnStack(s, s.layerA));
    // Twelve frames are the fewest that finish the slide: 11/32 s is 0.344 s, just short of 0.35
    // s, and 12/32 s is 0.375 s.
    s.Frames(7);  // 12/32 s > 0.35 s
    EXPECT_EQ(VORN_GUIUtils::GetOffsetMin(rt), platform::Vector2::zero());
    EXPECT_EQ(rt.sizeDelta, platform::Vector2::zero());
    EXPECT_EQ(s.manager->MovingCount(), 0);
    EXPECT_TRUE(OnStack(s, s.layerA));
    EXPECT_EQ(s.layerA->log, "shown;top;");
}

TEST(SlidingLayerTest, WithoutAnimationTheSlideEndsInTheNextUpdate) {
    PopupScene s;
    s.layerA->Show(true);
    // Even without animation the layer is not on the stack when Show returns. Code that needs it
    // there has to wait for one update.
    EXPECT_FALSE(OnStack(s, s.layerA));
    s.Frames(1);
    EXPECT_TRUE(OnStack(s, s.layerA));
    EXPECT_EQ(VORN_GUIUtils::GetOffsetMin(s.layerA->transform()), platform::Vector2::zero());
    EXPECT_EQ(s.layerA->log, "shown;top;");
    EXPECT_EQ(s.layerB->log, "nonTop;");  // inactive, not the top
}

TEST(SlidingLayerTest, TwoLayersLeaveInTheReverseOrder) {
    PopupScene s;
    s.layerA->Show(false);
    s.Run(0.5f);
    s.layerB->Show(false);
    s.Run(0.5f);
    EXPECT_EQ(s.manager->Targets(), (std::vector<IBackKeyTarget*>{s.layerA, s.layerB}));
    EXPECT_EQ(s.layers->GetChild(1), s.layerB->gameObject());
    // Drops the entries from A's own showing, so the log holds just what B's leaving causes.
    s.layerA->log.clear();
    s.PressBack();
    s.Run(0.5f);
    EXPECT_FALSE(s.layerB->gameObject()->activeSelf());
    EXPECT_TRUE(s.layerA->gameObject()->activeSelf());
    EXPECT_EQ(s.layerA->log, "top;");  // the remaining layer is the top again
    s.PressBack();
    s.Run(0.5f);
    EXPECT_FALSE(s.layerA->gameObject()->activeSelf());
    EXPECT_FALSE(s.manager->BACK_MONITORED());
    EXPECT_EQ(s.movedToBack, 0);
}

TEST(SlidingLayerTest, ShowingTheTopLayerAgainOnlyRunsItsPendingAction) {
    PopupScene s;
    s.layerA->Show(false);
    s.Run(0.5f);
    int ran = 0;
    s.layerA->WaitForCompleteShow = [&] { ++ran; };
    s.layerA->Show(false);
    // The pending action runs inside Show itself, since the layer is already in place. No slide
    // starts and the layer is not put on the stack a second time, which the checks below confirm.
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(s.manager->MovingCount(), 0);
    s.Run(0.5f);
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(s.manager->Targets().size(), 1u);
}

TEST(SlidingLayerTest, ALayerThatRefusesToHideIgnoresTheBackKey) {
    PopupScene s;
    s.layerA->Show(false);
    s.Run(0.5f);
    s.layerA->allowHide = false;
    s.PressBack();
    // Hide asks the layer for permission just as the back key does, so both are refused here and
    // the layer stays active.
    s.layerA->Hide();
    s.Run(0.5f);
    EXPECT_TRUE(s.layerA->gameObject()->activeSelf());
    EXPECT_EQ(s.movedToBack, 0);  // the layer took the key
    s.layerA->HideByBack(false);  // unconditional
    s.Run(0.5f);
    EXPECT_FALSE(s.layerA->gameObject()->activeSelf());
}

TEST(SlidingLayerTest, HidingAllLayersAlsoTakesThemOffTheStack) {
    PopupScene s;
    s.layerA->Show(false);
    s.Run(0.5f);
    s.layerB->Show(false);
    // After 3/32 s of a 0.35 s slide B is moving but not yet on the stack, while A is on it and at
    // rest. Hiding all layers has to handle both situations.
    s.Frames(3);  // B still sliding in
    s.manager->HideAllMoveInLayers();
    EXPECT_FALSE(s.layerA->gameObject()->activeSelf());
    EXPECT_FALSE(s.layerB->gameObject()->activeSelf());
    EXPECT_EQ(s.manager->MovingCount(), 0);
    EXPECT_FALSE(s.manager->BACK_MONITORED());
    s.Run(0.5f);  // B's slide does not come back
    EXPECT_FALSE(s.manager->BACK_MONITORED());
    EXPECT_FALSE(s.layerB->gameObject()->activeSelf());
    s.PressBack();  // nothing invisible slides: the screen's handler gets the key
    EXPECT_EQ(s.movedToBack, 1);
}

TEST(MenuTest, AMenuToggledTwiceLeavesTheStackAsItWas) {
    PopupScene s;
    GameObject* menuObj = s.layerA->gameObject()->CreateChild("SortMenu");
    auto* menu = menuObj->AddComponent<VORN_MenuBase>();
    menuObj->SetActive(false);
    s.layerA->SortMenu = menu;
    s.layerA->Show(false);
    s.Run(0.5f);
    // Holds the layer alone. Comparing with this copy later shows that the menu left no entry
    // behind and did not disturb the layer's.
    const auto before = s.manager->Targets();
    s.layerA->OnSortMenu();
    EXPECT_TRUE(menu->IsVisible());
    EXPECT_EQ(s.manager->PopBackLastTarget(false), menu);
    s.layerA->OnSortMenu();
    EXPECT_FALSE(menu->IsVisible());
    EXPECT_EQ(s.manager->Targets(), before);

    // The back key hides an open menu first, after its own action.
    std::string log;
    // Records whether the menu is still visible when the action runs, which pins the order: action
    // first, then hiding.
    menu->BackKeyAction = [&](VORN_MenuBase* m) { log += m->IsVisible() ? "action(visible);" : "action;"; };
    menu->Show();
    s.PressBack();
    EXPECT_EQ(log, "action(visible);");
    EXPECT_FALSE(menu->IsVisible());
    EXPECT_TRUE(s.layerA->gameObject()->activeSelf());
    EXPECT_EQ(s.manager->Targets(), before);
}

// The screen's handler when the stack is empty, by mode and confirmation.
struct HandlerCase {
    const char* name;
    BackMode mode;
    bool askToConfirm;
    bool ignoreBack;
    int popups;  // confirmation popups opened
    int quits;   // moves to the background
};

class BackHandlerTest : public ::testing::TestWithParam<HandlerCase> {};

TEST_P(BackHandlerTest, TheHandlerFollowsItsMode) {
    const HandlerCase& c = GetParam();
    // The mode is set in the setup callback. A case that asks for confirmation also gets its popup
    // template there, since the handler needs both the flag and the template.
    PopupScene s([&](PopupScene& sc) {
        if (c.askToConfirm) AskToConfirm(sc);
        sc.handler->backMode = c.mode;
        sc.handler->ignoreBack = c.ignoreBack;
    });
    s.PressBack();
    EXPECT_EQ(VORN_Popup::PopupCounter(), c.popups) << c.name;
    EXPECT_EQ(s.movedToBack, c.quits) << c.name;
}

// Asking for confirmation replaces the action: Quit alone gives 0 popups and 1 move to the
// background, and with confirmation 1 popup and 0 moves. An ignored key gives neither.
INSTANTIATE_TEST_SUITE_P(
    Modes, BackHandlerTest,
    ::testing::Values(HandlerCase{"BackToScene", BackMode::BackToScene, false, false, 0, 0},
                      HandlerCase{"UnloadScene", BackMode::UnloadScene, false, false, 0, 0},
                      HandlerCase{"Quit", BackMode::Quit, false, false, 0, 1},
                      HandlerCase{"QuitConfirmed", BackMode::Quit, true, false, 1, 0},
                      HandlerCase{"BackToSceneConfirmed", BackMode::BackToScene, true, false, 1, 0},
                      HandlerCase{"Ignored", BackMode::Quit, false, true, 0, 0}),
    [](const ::testing::TestParamInfo<HandlerCase>& info) { return info.param.name; });

TEST(BackHandlerTest2, ASecondBackKeyClosesTheConfirmationInsteadOfOpeningAnother) {
    PopupScene s(AskToConfirm);
    s.handler->backMode = BackMode::Quit;
    s.PressBack();
    VORN_Popup* confirm = TopPopup(s);
    ASSERT_NE(confirm, nullptr);
    s.PressBack();
    EXPECT_TRUE(confirm->IsClosing());
    // The counter drops as soon as closing starts, not when the popup object is destroyed later.
    EXPECT_EQ(VORN_Popup::PopupCounter(), 0);
    // Runs well past the 0.5 s destroy delay, when a quit tied to the popup's end would have shown
    // up.
    s.Run(1);
    EXPECT_EQ(s.movedToBack, 0);  // closed by the back key: no quit
    EXPECT_FALSE(s.manager->BACK_MONITORED());
}

TEST(BackHandlerTest2, CloseAndQuitSendsTheAppToTheBackgroundAfterTheDestroyDelay) {
    struct Case {
        const char* how;
        int quits;
    };
    for (const Case c :
         {Case{"root close-and-quit", 1}, Case{"root close", 0}, Case{"child close-and-quit", 0}}) {
        PopupScene s(AskToConfirm);
        s.handler->backMode = BackMode::Quit;
        s.PressBack();
        VORN_Popup* confirm = TopPopup(s);
        ASSERT_NE(confirm, nullptr) << c.how;
        s.Frames(1);  // the closer starts
        const std::string how = c.how;
        auto* rootEvents = confirm->GetComponent<VORN_GUIEvents>();
        auto* childEvents = confirm->gameObject()->Find("CloseButton")->GetComponent<VORN_GUIEvents>();
        if (how == "root close-and-quit")
            rootEvents->ClosePopupAndQuit();
        else if (how == "root close")
            rootEvents->ClosePopup();
        else
            childEvents->ClosePopupAndQuit();  // finds the popup, but the closer is not on its object
        EXPECT_TRUE(confirm->IsClosing()) << how;
        // 15 frames are 0.469 s, still inside the delay. The 16th reaches 0.5 s, and the quit
        // comes with the popup's destruction rather than with the button press.
        s.Frames(15);
        EXPECT_EQ(s.movedToBack, 0) << how;
        s.Frames(1);  // destroyed after 0.5 s
        EXPECT_EQ(s.movedToBack, c.quits) << how;
    }
}

TEST(BackHandlerTest2, AForcedBackToMapDropsTheConfirmationForGood) {
    PopupScene s(AskToConfirm);
    s.handler->backMode = BackMode::Quit;
    s.PressBack();
    VORN_Popup* confirm = TopPopup(s);
    ASSERT_NE(confirm, nullptr);
    confirm->GetComponent<VORN_GUIEvents>()->OnForceBackToMap();
    EXPECT_TRUE(confirm->IsClosing());
    EXPECT_FALSE(s.handler->askToConfirm);
    // The forced way does not wait for the popup to be destroyed: the move to the background has
    // happened by the time the call returns.
    EXPECT_EQ(s.movedToBack, 1);
    s.Run(1);
    // With the confirmation switched off, this key goes straight to the background: the count
    // rises from 1 to 2 and no popup opens.
    s.PressBack();
    EXPECT_EQ(s.movedToBack, 2);
    EXPECT_EQ(VORN_Popup::PopupCounter(), 0);
}

TEST(BackHandlerTest2, AGiveUpTemplateOnTheHandlersObjectSilencesTheConfirmation) {
    PopupScene s([](PopupScene& sc) {
        AskToConfirm(sc);
        sc.canvas->AddComponent<VORN_GUIEvents>()->confirmGiveUpPopupPrefab = sc.MakePopupTemplate("GiveUp");
    });
    s.PressBack();
    // The key is used up without effect: neither the confirmation opens nor does the app move to
    // the background.
    EXPECT_EQ(VORN_Popup::PopupCounter(), 0);
    EXPECT_EQ(s.movedToBack, 0);
}

TEST(BackHandlerTest2, WithoutAJavaActivityQuittingFailsQuietly) {
    PopupScene s;
    s.player().Java().UnregisterClass(VORN_BackHandler::PLAYER_JAVA_CLASS);
    s.PressBack();
    EXPECT_EQ(s.movedToBack, 0);
    // There is no fallback either: the failed move to the background does not turn into a request
    // to quit the player.
    EXPECT_FALSE(s.player().QuitRequested());
}

TEST(PopupSoundTest, EachActionPlaysItsSound) {
    using Sounds = std::vector<std::string>;
    struct Case {
        const char* what;
        std::function<void(PopupScene&)> act;
        Sounds expected;
    };
    // The first two cases differ only in the popup's button handlers: with them, closing by the
    // back key plays ClosePop in place of Back.
    const Case cases[] = {
        {"back key on a popup",
         [](PopupScene& s) { s.OpenPopup(s.MakePopupTemplate("P")), s.PressBack(); },
         {"Back"}},
        {"back key on a popup with button handlers",
         [](PopupScene& s) { s.OpenPopup(MakeConfirmTemplate(s)), s.PressBack(); },
         {"ClosePop"}},
        {"open button",
         [](PopupScene& s) {
             s.canvas->AddComponent<VORN_PopupOpener>()->popupPrefab = s.MakePopupTemplate("P");
             s.canvas->AddComponent<VORN_GUIEvents>()->OpenPopup();
         },
         {"OpenPop"}},
        {"layer in and out",
         [](PopupScene& s) {
             s.layerA->Show(false);
             // Lets the slide in finish, so Hide acts on a layer at rest. Its sound is expected
             // without another frame, so it plays when hiding begins.
             s.Run(0.5f);
             s.layerA->Hide();
         },
         {"OpenPop", "Back"}},
        {"menu toggle", [](PopupScene& s) { s.layerA->OnMoreMenu(); }, {"Click"}},
        {"back to map",
         [](PopupScene& s) {
             // The order of the two sounds matters: the popup closes first, then the back action
             // follows.
             s.OpenPopup(MakeConfirmTemplate(s))->GetComponent<VORN_GUIEvents>()->OnBackToMap();
         },
         {"ClosePop", "Back"}},
        {"back with nothing open", [](PopupScene& s) { s.PressBack(); }, {"Back"}},
        {"info and list buttons",
         [](PopupScene& s) {
             auto* events = s.canvas->AddComponent<VORN_GUIEvents>();
             // Four calls give three sounds, so at least one of them is silent here.
             events->OnInfo();
             events->OnLookWatchList();
             events->OnPauseGame();  // no pause template: the click only
             events->HomeToMap();
         },
         {"Button", "Click", "Click"}},
    };
    for (const Case& c : cases) {
        PopupScene s;
        // The result is discarded on purpose, so that sounds made while building the scene do not
        // count towards the case.
        s.Sounds();
        c.act(s);
        EXPECT_EQ(s.Sounds(), c.expected) << c.what;
    }
}

TEST(PopupManagerTest, TheBrowserOpensInTheNextFrame) {
    PopupScene s;
    s.manager->LaunchBrowser("https://help.example/vorn");
    // The request is only noted at first. Nothing may reach the device before a frame has run.
    EXPECT_TRUE(s.player().Device().OpenedUrls().empty());
    s.Frames(1);
    EXPECT_EQ(s.player().Device().OpenedUrls(), std::vector<std::string>{"https://help.example/vorn"});
}

TEST(PopupManagerTest, TheMaskFromAWorkerThreadAppearsInTheNextFrame) {
    PopupScene s;
    GameObject* maskObj = s.mask->gameObject();
    std::thread worker([&] {
        platform::PlayerScope scope(s.player());
        s.manager->ShowMask(true, true, false);
    });
    // Joining before the check rules out a race: the call has surely returned, and the mask is
    // still inactive because the change waits for the main thread's frame.
    worker.join();
    EXPECT_FALSE(maskObj->activeSelf());
    s.Frames(1);
    EXPECT_TRUE(maskObj->activeSelf());
    EXPECT_TRUE(s.mask->ShowProgressBar);
    EXPECT_FALSE(s.mask->ShowSliderBar);
    EXPECT_TRUE(s.mask->ProgressBarRunning());  // the flags were set before it became active
    // The mask becomes the canvas's last child, which draws it above its siblings, including
    // popups opened earlier on the same canvas.
    EXPECT_EQ(s.canvas->GetChild(s.canvas->ChildCount() - 1), maskObj);
    // On the main thread it acts before returning.
    s.manager->ShowMask(false, true, false);
    EXPECT_FALSE(maskObj->activeSelf());
    EXPECT_FALSE(s.mask->ProgressBarRunning());
    // Without a mask nothing happens.
    s.manager->MaskUI = nullptr;
    s.manager->ShowMask(true, true, false);
    EXPECT_FALSE(maskObj->activeSelf());
}
