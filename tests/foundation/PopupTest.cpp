/*
 * Tests a popup's life from opening to destruction, and the back-key stack it registers with. Time
 * is stepped in frames of 1/32 s, so fades and destroy delays can be checked to the frame. Closing
 * has two stages: the popup count drops inside the close call, while the objects can live on until
 * their destroy time has passed. Weak references watch them across that gap, because a raw pointer
 * cannot tell that its object is gone.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/ui/VORN_Popup.h"
#include "foundation/widgets/UIRenderers.h"
#include "tests/foundation/PopupScene.h"

using platform::GameObject;
using platform::Weak;
using popup_test::PopupScene;

namespace {

class PopupTest : public ::testing::Test {
protected:
    // Members are initialised in declaration order and the template below is made by s, so s has
    // to stay first.
    PopupScene s;
    GameObject* tmpl = s.MakePopupTemplate("Confirm");

    // A destroyed background gives -1, outside the 0 to 1 range of a real alpha, so "gone" cannot
    // be mistaken for "faded out to 0".
    static float Alpha(const Weak<GameObject>& bg) {
        return bg ? bg->GetComponent<platform::CanvasGroup>()->alpha : -1;
    }
};

}  // namespace

TEST_F(PopupTest, OpeningPutsTheBackgroundsBeneathThePopupAndSortsIt) {
    // The opened popup is an object of its own built from the template, so the child must be on
    // the template before OpenPopup for the popup to have one too.
    tmpl->CreateChild("Sparkles")->AddComponent<ParticleRenderer>();
    VORN_Popup* popup = s.OpenPopup(tmpl);
    ASSERT_NE(popup, nullptr);
    GameObject* obj = popup->gameObject();
    EXPECT_EQ(obj->parent(), s.canvas);
    EXPECT_TRUE(obj->activeSelf());
    EXPECT_EQ(obj->transform().localScale, platform::Vector3::zero());  // its animation sizes it

    // Counting from the end keeps the checks independent of what the canvas already holds.
    const int n = s.canvas->ChildCount();
    EXPECT_EQ(s.canvas->GetChild(n - 3)->name(), "PopupBackground_0");
    EXPECT_EQ(s.canvas->GetChild(n - 2)->name(), "PopupBackground");
    EXPECT_EQ(s.canvas->GetChild(n - 1), obj);
    EXPECT_EQ(popup->m_background_0.get(), s.canvas->GetChild(n - 3));
    EXPECT_EQ(popup->m_background.get(), s.canvas->GetChild(n - 2));
    // The image colour has its full 0.6 alpha from the start while the group alpha is 0: the fade
    // moves only the CanvasGroup and leaves the colour alone.
    for (GameObject* bg : {popup->m_background_0.get(), popup->m_background.get()}) {
        EXPECT_EQ(bg->transform().size(), s.canvas->transform().size());
        EXPECT_EQ(bg->GetComponent<platform::Image>()->color, popup->backgroundColor);
        EXPECT_FLOAT_EQ(bg->GetComponent<platform::CanvasGroup>()->alpha, 0);
    }
    EXPECT_EQ(popup->backgroundColor, (platform::Color{10 / 255.0f, 10 / 255.0f, 10 / 255.0f, 0.6f}));

    auto* bgCanvas = popup->m_background->GetComponent<platform::Canvas>();
    ASSERT_NE(bgCanvas, nullptr);
    EXPECT_TRUE(bgCanvas->overrideSorting);
    // Within the Foreground layer the orders rise from 98 for the dim to 99 for the popup and 100
    // for its particles, so each is drawn over the one before.
    EXPECT_EQ(bgCanvas->sortingOrder, 98);
    EXPECT_EQ(popup->m_background->GetComponent<CanvasSortingLayer>()->sortingLayerName, "Foreground");
    EXPECT_EQ(popup->m_background_0->GetComponent<platform::Canvas>(), nullptr);  // main canvas's sorting
    auto* ownCanvas = obj->GetComponent<platform::Canvas>();
    ASSERT_NE(ownCanvas, nullptr);
    EXPECT_TRUE(ownCanvas->overrideSorting);
    EXPECT_EQ(ownCanvas->sortingOrder, 99);
    EXPECT_EQ(obj->GetComponent<CanvasSortingLayer>()->sortingLayerName, "Foreground");
    EXPECT_NE(obj->GetComponent<GraphicRaycaster>(), nullptr);
    auto* particles = obj->Find("Sparkles")->GetComponent<ParticleRenderer>();
    EXPECT_EQ(particles->sortingLayerName, "Foreground");
    EXPECT_EQ(particles->sortingOrder, 100);

    EXPECT_EQ(VORN_Popup::PopupCounter(), 1);
    EXPECT_TRUE(VORN_Popup::hasPopup());
    EXPECT_EQ(s.manager->PopBackLastTarget(false), popup);
}

// How a popup is closed, and how many frames (1/32 s) it still exists afterwards.
struct CloseCase {
    const char* how;
    int framesAlive;
};

class PopupCloseTest : public PopupTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(PopupCloseTest, TheDimFadesAndThePopupGoesAfterItsDestroyTime) {
    const CloseCase& c = GetParam();
    VORN_Popup* popup = s.OpenPopup(tmpl);
    Weak<GameObject> obj = popup->gameObject();
    Weak<GameObject> bg = popup->m_background, bg0 = popup->m_background_0;
    s.Frames(12);  // 0.375 s of the 0.4 s fade in
    EXPECT_FLOAT_EQ(Alpha(bg), 0.9375f);
    // The 13th frame ends at 0.40625 s, past the 0.4 s fade, so the alpha stops at 1 instead of
    // overshooting. Only m_background fades in; m_background_0 stays at 0.
    s.Frames(1);
    EXPECT_FLOAT_EQ(Alpha(bg), 1);
    EXPECT_FLOAT_EQ(Alpha(bg0), 0);

    const std::string how = c.how;
    if (how == "animated")
        popup->Close(false);
    else if (how == "immediate")
        popup->Close(true);
    else
        popup->CloseNow();
    // No frame has run since the close call, so the count drops in the call itself and does not
    // wait for the destruction.
    EXPECT_EQ(VORN_Popup::PopupCounter(), 0);
    // Existence is checked before each frame. With framesAlive 15 the loop runs 15 frames, and the
    // single frame after it is the 16th, at 16/32 = 0.5 s, in which all three must go. With 0 the
    // loop is skipped.
    for (int frame = 0; frame < c.framesAlive; ++frame) {
        ASSERT_TRUE(obj && bg && bg0) << how << " frame " << frame;
        s.Frames(1);
    }
    // The fade out lasts 6.4 frames, so 7 is the first whole number that covers it. The 3-frame
    // case is destroyed in mid-fade and has no final alpha to check.
    if (c.framesAlive >= 7) {
        EXPECT_FLOAT_EQ(Alpha(bg), 0);  // faded out within 0.2 s
    }
    s.Frames(1);
    EXPECT_FALSE(obj) << how;
    EXPECT_FALSE(bg) << how;
    EXPECT_FALSE(bg0) << how;
    EXPECT_EQ(s.manager->PopBackLastTarget(false), nullptr);
}

// The strings serve twice: the test body picks the close call by them, and they become test names,
// which may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Ways, PopupCloseTest,
                         ::testing::Values(CloseCase{"animated", 15},  // 0.5 s: gone in frame 16
                                           CloseCase{"immediate", 3},  // 0.1 s: gone in frame 4
                                           CloseCase{"now", 0}),       // at the end of this frame
                         [](const ::testing::TestParamInfo<CloseCase>& info) { return info.param.how; });

TEST_F(PopupTest, TheFadeOutTakesAFifthOfASecond) {
    VORN_Popup* popup = s.OpenPopup(tmpl);
    Weak<GameObject> bg = popup->m_background;
    // 20 frames let the fade in finish, so the fade out starts from 1. Six frames then take 6/6.4
    // = 0.9375 off it, and the seventh passes the end and stops at 0.
    s.Frames(20);
    popup->Close(false);
    s.Frames(6);
    EXPECT_FLOAT_EQ(Alpha(bg), 1 - 6 / 6.4f);
    s.Frames(1);
    EXPECT_FLOAT_EQ(Alpha(bg), 0);
}

TEST_F(PopupTest, APopupClosedTwiceCountsAsClosedOnceAndIsDestroyedOnce) {
    VORN_Popup* below = s.OpenPopup(tmpl);
    VORN_Popup* top = s.OpenPopup(tmpl);
    int closed = 0;
    top->ignoreOnClose = false;
    top->OnClose.AddListener([&] { ++closed; });
    EXPECT_EQ(VORN_Popup::PopupCounter(), 2);

    // Three close requests reach the same popup here. Only the first may lower the count, from 2
    // to 1; the second back press must not fall through to the popup below.
    s.PressBack();  // closes the top one
    EXPECT_TRUE(top->IsClosing());
    top->Close(false);  // and again within its closing delay
    s.PressBack();      // the top popup is still the top target while it closes
    EXPECT_EQ(VORN_Popup::PopupCounter(), 1);
    EXPECT_TRUE(VORN_Popup::hasPopup());
    // One second outlasts the 0.5 s destroy time, so top must not be dereferenced after this.
    s.Run(1);
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(VORN_Popup::PopupCounter(), 1);
    EXPECT_EQ(s.manager->Targets(), std::vector<IBackKeyTarget*>{below});
    EXPECT_FALSE(below->IsClosing());

    below->Close(false);
    EXPECT_FALSE(VORN_Popup::hasPopup());
    // Writing the property is clamped at 0.
    VORN_Popup::SetHasPopup(false);
    EXPECT_EQ(VORN_Popup::PopupCounter(), 0);
    EXPECT_EQ(s.movedToBack, 0);  // the screen's back handler was never asked
}

TEST_F(PopupTest, OnCloseRunsOnlyWhenAskedAndItsListenersGoEitherWay) {
    for (bool ignore : {true, false}) {
        VORN_Popup* popup = s.OpenPopup(tmpl);
        int calls = 0;
        popup->ignoreOnClose = ignore;
        popup->OnClose.AddListener([&] { ++calls; });
        // The listeners have run, or been skipped, and are removed by the time CloseNow returns,
        // so none keeps a reference to this pass's calls variable.
        popup->CloseNow();
        EXPECT_EQ(popup->OnClose.GetRuntimeEventCount(), 0);
        EXPECT_EQ(calls, ignore ? 0 : 1);
        s.Frames(1);
    }
}

TEST_F(PopupTest, TheCloseAnimationPlaysOnlyFromTheOpenState) {
    VORN_Popup* open = s.OpenPopup(tmpl);
    auto* animator = open->GetComponent<platform::Animator>();
    EXPECT_TRUE(animator->IsInState("Open"));
    open->Close(false);
    EXPECT_TRUE(animator->IsInState("Close"));

    VORN_Popup* elsewhere = s.OpenPopup(tmpl);
    auto* other = elsewhere->GetComponent<platform::Animator>();
    // Moved out of "Open", the animator must be left where it is by Close, yet the popup still
    // goes on time: 15 frames alive, gone in the 16th. The plain popup, closed before any frame
    // passes, keeps the same schedule.
    other->Play("Idle");
    Weak<GameObject> obj = elsewhere->gameObject();
    elsewhere->Close(false);
    EXPECT_TRUE(other->IsInState("Idle"));

    VORN_Popup* plain = s.OpenPopup(s.MakePopupTemplate("Plain", false));
    Weak<GameObject> plainObj = plain->gameObject();
    plain->Close(false);
    s.Frames(15);
    EXPECT_TRUE(obj && plainObj);
    s.Frames(1);
    EXPECT_FALSE(obj || plainObj);
}

TEST_F(PopupTest, APopupDestroyedFromOutsideLeavesTheCountAndTheStack) {
    VORN_Popup* popup = s.OpenPopup(tmpl);
    Weak<GameObject> bg = popup->m_background;
    // Close is never called here: the destruction alone has to lower the count, take the popup off
    // the stack and, within a frame, remove its background.
    s.player().DestroyImmediate(popup->gameObject());
    EXPECT_EQ(VORN_Popup::PopupCounter(), 0);
    EXPECT_FALSE(s.manager->BACK_MONITORED());
    s.Frames(1);
    EXPECT_FALSE(bg);
    s.PressBack();  // reaches the screen's handler (Quit, no confirmation)
    EXPECT_EQ(s.movedToBack, 1);
}

TEST_F(PopupTest, TheBackKeyStackKeepsDuplicatesAndRemovesEveryCopy) {
    struct Target : IBackKeyTarget {
        int backs = 0;
        void OnBackKey() override { ++backs; }
    } a, b;
    VORN_PopupManager* m = s.manager;
    EXPECT_EQ(m->PopBackLastTarget(true), nullptr);
    m->PushBackTarget(nullptr);
    EXPECT_FALSE(m->BACK_MONITORED());
    m->PushBackTarget(&a);
    m->PushBackTarget(&b);
    m->PushBackTarget(&a);
    EXPECT_EQ(m->Targets(), (std::vector<IBackKeyTarget*>{&a, &b, &a}));
    s.PressBack();
    EXPECT_EQ(a.backs, 1);  // asked, not removed
    EXPECT_EQ(m->Targets().size(), 3u);
    // One call removes both copies of a, leaving only b. The last pop then takes b off as well, so
    // the stack holds no pointer to these locals when the test ends.
    m->PopBackTarget(&a);
    EXPECT_EQ(m->Targets(), std::vector<IBackKeyTarget*>{&b});
    EXPECT_EQ(m->PopBackLastTarget(true), &b);
    EXPECT_FALSE(m->BACK_MONITORED());
}
