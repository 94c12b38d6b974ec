/*
 * Shows pop-up windows through SlotGuiController and checks their animations, callbacks and
 * sounds, then scene loading and the handing of a camera to a canvas. MakeWindow builds a template
 * and ShowPopUp returns a clone of it, so options are set on the template first and results are
 * read from the clone. A window joins the controller's list only when its in-animation ends, and
 * closing removes it, which is why the tests run some frames between showing and checking. The
 * scene loader tests build on the same fixture because the loader can show its progress in such a
 * window.
 */
#include <gtest/gtest.h>

#include "foundation/kit/CanvasSetCam.h"
#include "foundation/kit/Collider2D.h"
#include "foundation/kit/GuiFader_v2.h"
#include "foundation/kit/SceneLoader.h"
#include "foundation/kit/SlotGuiController.h"
#include "foundation/kit/SoundMaster.h"
#include "platform/runtime/Log.h"
#include "tests/support/StrictMode.h"
#include "tests/support/TestPlayer.h"

using namespace Kesh;
using platform::Button;
using platform::GameObject;
using platform::Image;
using platform::Player;

namespace {

// Objects named `name` anywhere in the scene, inactive ones included.
int CountObjects(Player& p, const std::string& name) {
    int n = 0;
    p.ForEachObject([&](GameObject& g) {
        // An object already marked for destruction is left out even if it has not yet gone from
        // the scene.
        if (g.name() == name && !g.destroyRequested()) ++n;
    });
    return n;
}

// These point into the template. A shown window has its own root, panel and fader, which must be
// looked up from the controller that ShowPopUp returns.
struct WindowTemplate {
    GameObject* root;
    GameObject* panel;
    GuiFader_v2* fader;
};

// W is the controller type put on the root, either PopUpsController itself or a class that can
// stand in for it, such as the message box. The fader's references are set on the template, and
// each clone's fader then refers to the clone's own panel.
template <class W = PopUpsController>
WindowTemplate MakeWindow(Player& p, const std::string& name, WinAnimType anim = WinAnimType::AlphaFade) {
    GameObject* t = p.CreateTemplate(name);
    t->transform().sizeDelta = {800, 600};
    GameObject* bg = t->CreateChild("Bg");
    // Half transparent on purpose, so a fade that ended at full alpha instead of the object's own
    // would be noticed.
    bg->AddComponent<Image>()->color.a = 0.5f;
    GameObject* panel = t->CreateChild("Panel");
    panel->transform().sizeDelta = {200, 100};
    panel->AddComponent<Image>();
    // Gives the tests a control whose interactable flag shows whether the window accepts input
    // yet.
    panel->CreateChild("Ok")->AddComponent<Button>();
    t->AddComponent<W>();
    auto* f = t->AddComponent<GuiFader_v2>();
    f->backGround = bg;
    f->guiPanel = panel;
    f->winOptions.inAnim = anim;
    return {t, panel, f};
}

class KitWindows : public ::testing::Test {
protected:
    testing_support::TestPlayer tp;
    SlotGuiController* gui = nullptr;
    void SetUp() override {
        GameObject* g = tp->CreateObject("Gui");
        gui = g->AddComponent<SlotGuiController>();
        // One frame lets the controller start before a test asks it for a window.
        tp.Frames(1);
    }
};

TEST_F(KitWindows, WindowJoinsTheListWhenItsInAnimationEnds) {
    EXPECT_EQ(tp->TargetFrameRate(), 35);
    EXPECT_EQ(SlotGuiController::Instance(), gui);
    WindowTemplate t = MakeWindow(*tp, "Win");
    int opened = 0;
    PopUpsController* w = gui->ShowPopUp(t.root);
    ASSERT_NE(w, nullptr);
    // Adding the listener after ShowPopUp is early enough, since the event comes only when the
    // in-animation ends.
    w->OpenEvent.AddListener([&](PopUpsController*) { ++opened; });
    Button* ok = w->gameObject()->GetComponentInChildren<Button>();
    EXPECT_FALSE(ok->interactable);
    // Two frames leave the animation under way: the window exists but is neither visible nor
    // listed, and its button stays locked.
    tp.Frames(2);
    EXPECT_TRUE(gui->HasNoPopUp());
    EXPECT_FALSE(w->IsVisible());
    tp.Run(0.3f);
    EXPECT_FALSE(gui->HasNoPopUp());
    EXPECT_TRUE(w->IsVisible());
    EXPECT_TRUE(ok->interactable);
    EXPECT_EQ(opened, 1);
    // The fade ran as a share of each object's own alpha.
    EXPECT_FLOAT_EQ(w->gameObject()->Find("Bg")->GetComponent<Image>()->color.a, 0.5f);

    w->ShowWindow();  // a second show does nothing
    w->CloseWindow();
    w->CloseWindow();
    // The second CloseWindow changes nothing. One frame later the window is off the list and its
    // object is gone or marked to go.
    tp.Frames(1);
    EXPECT_TRUE(gui->HasNoPopUp());
    EXPECT_EQ(CountObjects(*tp, "Win"), 0);
    EXPECT_EQ(opened, 1);
}

TEST_F(KitWindows, ClosingBeforeTheInAnimationEndsLeavesNoWindow) {
    WindowTemplate t = MakeWindow(*tp, "Win");
    // With 0 the window closes before any frame has run, with 2 it closes partway through its
    // in-animation.
    for (int framesOpen : {0, 2}) {
        int opened = 0, closed = 0;
        PopUpsController* w = gui->ShowPopUp(t.root);
        w->OpenEvent.AddListener([&](PopUpsController*) { ++opened; });
        w->CloseEvent.AddListener([&](PopUpsController*) { ++closed; });
        tp.Frames(framesOpen);
        w->CloseWindow();
        // Long enough for an animation that was still running to finish, so opened staying 0 shows
        // that closing really cancelled it. The close event still fires exactly once.
        tp.Run(1.0f);
        EXPECT_TRUE(gui->HasNoPopUp()) << framesOpen;
        EXPECT_EQ(CountObjects(*tp, "Win"), 0) << framesOpen;
        EXPECT_EQ(opened, 0);
        EXPECT_EQ(closed, 1);
    }
}

TEST_F(KitWindows, MessageBoxShowsOnlyTheButtonsWithCallbacks) {
    WindowTemplate t = MakeWindow<WarningMessController>(*tp, "Box");
    // The texts and buttons are wired up on the template, and each box shown gets references to
    // its own copies.
    auto* tmpl = t.root->GetComponent<WarningMessController>();
    GameObject* texts = t.panel->CreateChild("Texts");
    tmpl->caption = texts->CreateChild("Caption")->AddComponent<platform::Text>();
    tmpl->message = texts->CreateChild("Message")->AddComponent<platform::Text>();
    tmpl->yesButton = t.panel->CreateChild("Yes")->AddComponent<Button>();
    tmpl->noButton = t.panel->CreateChild("No")->AddComponent<Button>();
    tmpl->cancelButton = t.panel->CreateChild("Cancel")->AddComponent<Button>();
    gui->MessageWindowPrefab = t.root;

    int cancelled = 0;
    // Only the close callback is given, so just the cancel button is active and the other two are
    // hidden.
    WarningMessController* box = gui->ShowMessageWithCloseButton("Title", "Text", [&] { ++cancelled; });
    ASSERT_NE(box, nullptr);
    EXPECT_NE(box->cancelButton, tmpl->cancelButton);  // the clone's own button
    EXPECT_EQ(box->Caption(), "Title");
    EXPECT_EQ(box->Message(), "Text");
    EXPECT_TRUE(box->cancelButton->gameObject()->activeSelf());
    EXPECT_FALSE(box->yesButton->gameObject()->activeSelf());
    EXPECT_FALSE(box->noButton->gameObject()->activeSelf());
    tp.Run(0.5f);
    // The click runs the callback at once and also closes the box, which is gone after the next
    // frame.
    box->Cancel_Click();
    EXPECT_EQ(cancelled, 1);
    tp.Frames(1);
    EXPECT_EQ(CountObjects(*tp, "Box"), 0);

    int yes = 0, no = 0;
    // The callbacks go in the order yes, cancel, no. The null in the middle hides the cancel
    // button, and the third one is run by No_Click.
    box = gui->ShowMessageWithYesNoCloseButton(
        t.root, "", "", [&] { ++yes; }, nullptr, [&] { ++no; });
    EXPECT_TRUE(box->yesButton->gameObject()->activeSelf());
    EXPECT_FALSE(box->cancelButton->gameObject()->activeSelf());
    // Clicked without running a frame first, so the callback does not depend on the in-animation
    // having ended.
    box->No_Click();
    EXPECT_EQ(no, 1);
    EXPECT_EQ(yes, 0);
}

TEST_F(KitWindows, TimedMessageCompletesBeforeItCloses) {
    // No texts or buttons are wired up here; the timed message has to work on a box without them.
    WindowTemplate t = MakeWindow<WarningMessController>(*tp, "Box");
    gui->MessageWindowPrefab = t.root;
    bool boxOpenAtCompletion = false;
    int completed = 0;
    gui->ShowMessage("c", "m", 1.0f, [&] {
        ++completed;
        // Read inside the callback, because once Run returns the box has already closed. At
        // completion it must still exist and still be on the list.
        boxOpenAtCompletion = CountObjects(*tp, "Box") == 1 && !gui->HasNoPopUp();
    });
    // The message time is 1 s: at 0.9 s nothing has happened, and by 1.2 s it has completed and
    // closed.
    tp.Run(0.9f);
    EXPECT_EQ(completed, 0);
    tp.Run(0.3f);
    EXPECT_EQ(completed, 1);
    EXPECT_TRUE(boxOpenAtCompletion);
    EXPECT_TRUE(gui->HasNoPopUp());
    EXPECT_EQ(CountObjects(*tp, "Box"), 0);
}

TEST_F(KitWindows, MissingTemplateOrWindowShowsNothing) {
    EXPECT_EQ(gui->ShowPopUp(nullptr), nullptr);
    // This template exists but carries no window controller, and that gives null just as a missing
    // template does.
    GameObject* plain = tp->CreateTemplate("Plain");
    EXPECT_EQ(gui->ShowPopUp(plain), nullptr);
    EXPECT_TRUE(gui->HasNoPopUp());
}

TEST_F(KitWindows, InstantiatePositionPlacesThePanel) {
    WindowTemplate asIs = MakeWindow(*tp, "AsIs");
    asIs.panel->transform().localPosition = {30, 40, 7};
    PopUpsController* w = gui->ShowPopUp(asIs.root);
    // With the default option the clone keeps the template's local position, z included.
    EXPECT_EQ(w->GetComponent<GuiFader_v2>()->guiPanel->transform().localPosition,
              platform::Vector3(30, 40, 7));

    WindowTemplate custom = MakeWindow(*tp, "Custom");
    custom.panel->transform().localPosition = {30, 40, 7};
    custom.fader->winOptions.instantiatePosition = Position::CustomPosition;
    custom.fader->winOptions.position = {-100, 50};
    w = gui->ShowPopUp(custom.root);
    // The custom position replaces the template's (30, 40, 7) completely, so z goes to 0 as well.
    EXPECT_EQ(w->GetComponent<GuiFader_v2>()->guiPanel->transform().position(),
              platform::Vector3(-100, 50, 0));

    WindowTemplate left = MakeWindow(*tp, "Left");
    left.fader->winOptions.instantiatePosition = Position::LeftMiddleOut;
    w = gui->ShowPopUp(left.root);
    GameObject* panel = w->GetComponent<GuiFader_v2>()->guiPanel;
    WorldRect root = WorldRect::Of(*w->gameObject());
    // The panel sits just outside, its right edge on the window's left edge. With the root 800
    // wide and centred on 0 that edge is at -400, so the 200 wide panel is centred on -500.
    EXPECT_FLOAT_EQ(WorldRect::Of(*panel).right, root.left);
}

TEST_F(KitWindows, MoveAndScaleAnimations) {
    WindowTemplate noPanel = MakeWindow(*tp, "NoPanel", WinAnimType::Move);
    // With no panel there is nothing to move, so FadeIn calls its completion at once, before any
    // frame, and the window counts as visible.
    noPanel.fader->guiPanel = nullptr;
    int done = 0;
    PopUpsController* w = gui->ShowPopUp(noPanel.root);
    w->GetComponent<GuiFader_v2>()->FadeIn(0, [&] { ++done; });
    EXPECT_EQ(done, 1);
    EXPECT_TRUE(w->IsVisible());

    WindowTemplate move = MakeWindow(*tp, "Move", WinAnimType::Move);
    move.fader->winOptions.instantiatePosition = Position::MiddleTopOut;
    move.fader->winOptions.inMoveAnim.toPosition = Position::Center;
    // This easing runs past its target and comes back, so the exact (0, 0, 0) below shows that the
    // panel settles on the target itself.
    move.fader->winOptions.inEase = EaseAnim::EaseOutBack;
    w = gui->ShowPopUp(move.root);
    GameObject* panel = w->GetComponent<GuiFader_v2>()->guiPanel;
    // The root is 600 high, so its top edge is at 300. The 100 high panel starts wholly above it,
    // with its centre near 350.
    EXPECT_GT(panel->transform().position().y, 300.0f);
    tp.Run(0.5f);
    EXPECT_TRUE(w->IsVisible());
    EXPECT_EQ(panel->transform().position(), platform::Vector3(0, 0, 0));

    WindowTemplate top = MakeWindow(*tp, "Top", WinAnimType::Scale);
    top.fader->winOptions.inScaleAnim.scaleType = ScaleType::Top;
    w = gui->ShowPopUp(top.root);
    panel = w->GetComponent<GuiFader_v2>()->guiPanel;
    tp.Frames(3);
    EXPECT_LT(panel->transform().localScale.y, 1.0f);
    // The panel is 100 high, so its top edge at rest is at 50. While it grows its centre has to
    // shift to hold that edge: at half height the centre would be at 25. At full scale it is back
    // at 0.
    EXPECT_FLOAT_EQ(WorldRect::Of(*panel).top, 50.0f);  // the top edge stays put
    tp.Run(0.5f);
    EXPECT_EQ(panel->transform().localScale, platform::Vector3(1, 1, 1));
    EXPECT_FLOAT_EQ(panel->transform().localPosition.y, 0.0f);
}

TEST_F(KitWindows, PanelWithoutBackgroundFadesAlone) {
    WindowTemplate t = MakeWindow(*tp, "Win");
    // Only the panel is left to fade: its alpha is below 1 after two frames and back at its full
    // value when the window opens.
    t.fader->backGround = nullptr;
    PopUpsController* w = gui->ShowPopUp(t.root);
    Image* img = w->GetComponent<GuiFader_v2>()->guiPanel->GetComponent<Image>();
    tp.Frames(2);
    EXPECT_LT(img->color.a, 1.0f);
    tp.Run(0.5f);
    EXPECT_FLOAT_EQ(img->color.a, 1.0f);
    EXPECT_TRUE(w->IsVisible());
}

TEST_F(KitWindows, SecondControllerDestroysItself) {
    GameObject* second = tp->CreateObject("Gui2");
    second->AddComponent<SlotGuiController>();
    // One frame is enough for the newcomer's object to go, and the fixture's controller stays the
    // Instance.
    tp.Frames(1);
    EXPECT_EQ(CountObjects(*tp, "Gui2"), 0);
    EXPECT_EQ(SlotGuiController::Instance(), gui);
}

TEST_F(KitWindows, WindowSoundsPlayThroughTheSoundManager) {
    GameObject* sm = tp->CreateObject("Sound");
    auto* master = sm->AddComponent<SoundMaster>();
    master->openWindow = tp->Audio().RegisterClip("open", 0.3f);
    master->closeWindow = tp->Audio().RegisterClip("close", 0.3f);
    // The sound manager gets a frame to start before any window asks it for a sound.
    tp.Frames(1);
    WindowTemplate t = MakeWindow(*tp, "Win");
    auto own = tp->Audio().RegisterClip("own-close", 0.3f);
    // A clip set on the window itself takes the place of the manager's closeWindow clip, so only
    // this one may be heard on closing.
    t.root->GetComponent<PopUpsController>()->closeClip = own;
    PopUpsController* w = gui->ShowPopUp(t.root);
    tp.Run(0.1f);
    // Looks through everything played so far, so it answers whether a clip was ever started, not
    // whether it is sounding now.
    auto played = [&](const std::string& clip) {
        for (auto& e : tp->Audio().Played())
            if (e.clip == clip) return true;
        return false;
    };
    // The open sound does not come with the call: it is still missing after 0.1 s and has been
    // played by 0.3 s.
    EXPECT_FALSE(played("open"));
    tp.Run(0.2f);
    EXPECT_TRUE(played("open"));
    w->CloseWindow();
    tp.Run(0.5f);
    EXPECT_TRUE(played("own-close"));
    EXPECT_FALSE(played("close"));
}

// ---- scene loader ----

class KitSceneLoader : public KitWindows {
protected:
    SceneLoader* loader = nullptr;
    void SetUp() override {
        // The base part comes first, so the window controller is running before the loader is
        // made.
        KitWindows::SetUp();
        // The scene's only content is a marker object, which lets a test see that the scene was
        // really built.
        tp->RegisterScene("next", [](Player& p) { p.CreateObject("NextRoot"); });
        // The position in this list is the build index: 0 is "main" and 1 is "next", so
        // LoadScene(1) loads "next" and 2 or more is out of range.
        SceneLoader::SetBuildScenes({"main", "next"});
        loader = tp->CreateObject("Loader")->AddComponent<SceneLoader>();
    }
};

TEST_F(KitSceneLoader, LoadsBehindAProgressWindow) {
    WindowTemplate t = MakeWindow(*tp, "Progress");
    GameObject* bar = t.panel->CreateChild("Bar");
    // The slider writes to the image on the same object. The loader has to find the clone's slider
    // by itself, since nothing here hands it over.
    bar->AddComponent<SimpleSlider>()->fillImage = bar->AddComponent<Image>();
    loader->LoadGroupPrefab = t.root;
    loader->LoadScene(1);
    // Checked before any frame: the progress window and its slider exist as soon as LoadScene
    // returns.
    ASSERT_NE(loader->LoadGroup, nullptr);
    SimpleSlider* slider = loader->simpleSlider;
    ASSERT_NE(slider, nullptr);
    EXPECT_FLOAT_EQ(slider->value(), 0.0f);
    tp.Run(0.3f);
    EXPECT_GT(slider->value(), 0.0f);
    // The wait is bounded, so a load that never finishes fails the test instead of hanging it.
    ASSERT_TRUE(tp.RunUntil([&] { return tp->SceneName() == "next"; }, 10));
    tp.Frames(1);
    EXPECT_EQ(CountObjects(*tp, "NextRoot"), 1);
    EXPECT_EQ(CountObjects(*tp, "Progress"), 0);
}

TEST_F(KitSceneLoader, ProgressReachesFullOnTheHundredthStep) {
    auto op = std::make_shared<SceneLoadOperation>();  // never ready
    // The factory hands the loader an operation held by the test, so the test decides how far the
    // load has come.
    loader->loadOperationFactory = [op](const std::string&) { return op; };
    loader->LoadScene("next");
    int steps = 1;  // the first step ran at once
    float last = loader->loadProgress;
    while (loader->loadProgress < 0.99f && steps < 200) {
        // Frames of 1 ms are meant to be shorter than the time between steps, so each change in
        // progress seen here counts as one step.
        tp.Frames(1, 0.001f);
        if (loader->loadProgress != last) {
            ++steps;
            last = loader->loadProgress;
        }
    }
    EXPECT_EQ(steps, 100);
}

TEST_F(KitSceneLoader, ASlowLoadIsWaitedForAfterTheBarIsFull) {
    auto op = std::make_shared<SceneLoadOperation>();
    op->progress = 0.6f;  // past half, so the bar speeds up, but not ready
    loader->loadOperationFactory = [op](const std::string&) { return op; };
    loader->LoadScene("next");
    // Time enough for the bar to fill while the operation stays at 0.6. The loader then waits:
    // activation is still refused and the scene has not changed.
    tp.Run(5);
    EXPECT_GE(loader->loadProgress, 0.99f);
    EXPECT_EQ(tp->SceneName(), "");
    EXPECT_FALSE(op->allowSceneActivation);
    // An operation counts as ready at 0.9, not only at 1. Within three frames the loader allows
    // activation and the scene changes.
    op->progress = 0.9f;
    tp.Frames(3);
    EXPECT_TRUE(op->allowSceneActivation);
    EXPECT_EQ(tp->SceneName(), "next");
}

TEST_F(KitSceneLoader, LoadsWithoutAnyWindowAndIgnoresABadIndex) {
    // Declared before the calls because both bad indexes, 7 past the end and -1 below 0, must log
    // this error: two in all.
    testing_support::ExpectErrors badIndex("SceneLoader: no scene at build index", 2);
    loader->LoadScene(7);
    loader->LoadScene(-1);
    tp.Frames(2);
    EXPECT_EQ(tp->SceneName(), "");
    EXPECT_TRUE(tp->Log().Contains("build index 7"));
    // The refused calls leave the loader usable: a valid index still loads, and without a
    // LoadGroupPrefab no window is needed.
    loader->LoadScene(1);
    ASSERT_TRUE(tp.RunUntil([&] { return tp->SceneName() == "next"; }, 10));
    EXPECT_EQ(SceneLoader::GetCurrentSceneName(), "next");
}

}  // namespace

namespace {

// The controller's canvas takes the camera when the scene starts, only when the camera, the
// controller and its canvas all exist.
TEST(KitCanvasSetCam, TheControllersCanvasTakesTheCamera) {
    struct Case {
        const char* name;
        bool withCamera, withController, withCanvas, expectSet;
    };
    const Case cases[] = {
        {"all there", true, true, true, true},
        {"no camera", false, true, true, false},
        {"no controller", true, false, false, false},
        {"controller without a canvas", true, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new player for each row, so objects and log lines from one case cannot decide the
        // next.
        testing_support::TestPlayer tp;
        platform::Canvas* canvas = nullptr;
        Camera* camera = nullptr;
        CanvasSetCam* setter = nullptr;
        // The whole scene is built inside the callback, so the controller, canvas and camera are
        // all in place when the setter starts, whatever the order of creation.
        tp.Load([&](Player& p) {
            if (c.withController) {
                GameObject* g = p.CreateObject("Gui");
                g->AddComponent<SlotGuiController>();
                // The canvas sits on the controller's own object. It stays null in the last two
                // rows, where the check of worldCamera is skipped.
                if (c.withCanvas) canvas = g->AddComponent<platform::Canvas>();
            }
            if (c.withCamera) camera = p.CreateObject("Camera")->AddComponent<Camera>();
            setter = p.CreateObject("SetCam")->AddComponent<CanvasSetCam>();
            setter->cam = camera;
        });
        tp.Frames(1);
        EXPECT_EQ(setter->result, c.expectSet);
        EXPECT_EQ(tp->Log().Contains("Camera set complete"), c.expectSet);
        if (canvas) {
            // When the set fails the canvas must be left with no camera at all.
            EXPECT_EQ(canvas->worldCamera.get(), c.expectSet ? camera : nullptr);
        }
    }
}

TEST(KitCanvasSetCam, ADestroyedCameraLeavesTheCanvasWithout) {
    testing_support::TestPlayer tp;
    platform::Canvas* canvas = nullptr;
    Camera* camera = nullptr;
    tp.Load([&](Player& p) {
        GameObject* g = p.CreateObject("Gui");
        g->AddComponent<SlotGuiController>();
        canvas = g->AddComponent<platform::Canvas>();
        camera = p.CreateObject("Camera")->AddComponent<Camera>();
        p.CreateObject("SetCam")->AddComponent<CanvasSetCam>()->cam = camera;
    });
    tp.Frames(1);
    // Asserted first, because a canvas that never had the camera would pass the null check below
    // without proving anything.
    ASSERT_EQ(canvas->worldCamera.get(), camera);
    // The object goes at once, without waiting for a frame. The canvas's reference then reads as
    // null, while the local camera pointer is dead and must not be used again.
    tp->DestroyImmediate(camera->gameObject());
    EXPECT_EQ(canvas->worldCamera.get(), nullptr);
}

}  // namespace
