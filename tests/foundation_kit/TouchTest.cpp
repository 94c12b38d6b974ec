/*
 * Sends mouse, finger and pointer input to the two touch pads and checks which messages reach each
 * SceneButton, in what order, and when they add up to a click. The fixture makes a camera and a
 * TouchPadS for each test; tests of the event-driven TouchPad switch that one off first. Input is
 * given at screen points worked out from the buttons' world positions, and a Frame after each
 * press, move or release lets the pad act on it before the next. Recorders hold the outcome. The
 * last test is separate and checks the placing of created sprites.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/kit/Creator.h"
#include "foundation/kit/SceneButton.h"
#include "foundation/kit/TouchPad.h"
#include "foundation/kit/TouchPadS.h"
#include "tests/support/TestPlayer.h"

using namespace Kesh;
using platform::GameObject;
using platform::Vector2;
using platform::Vector3;

namespace {

// Every message a target receives, in order.
struct Recorder {
    std::vector<std::string> log;
    int clicks = 0;
    // The listeners keep a pointer to this Recorder, so it must stay alive and at the same address
    // for as long as the button can send messages.
    void Attach(SceneButton* b) {
        // The name is captured as a bare pointer, which holds because each call below passes a
        // string literal.
        auto add = [this](platform::Event<TouchPadEventArgs*>& e, const char* name) {
            e.AddListener([this, name](TouchPadEventArgs*) { log.push_back(name); });
        };
        add(b->PointerDownEvent, "PointerDown");
        add(b->DragBeginEvent, "DragBegin");
        add(b->DragEnterEvent, "DragEnter");
        add(b->DragExitEvent, "DragExit");
        add(b->DragDropEvent, "DragDrop");
        add(b->PointerUpEvent, "PointerUp");
        add(b->DragEvent, "Drag");
        b->clickEventAction = [this](SceneButton*) { ++clicks; };
    }
};

class KitTouch : public ::testing::Test {
protected:
    testing_support::TestPlayer tp;
    Camera* cam = nullptr;
    TouchPadS* pad = nullptr;

    void SetUp() override {
        GameObject* c = tp->CreateObject("Main Camera");
        c->SetTag("MainCamera");
        // The camera stands at z -10 and the buttons near z 0, so a smaller z means nearer to the
        // camera.
        c->transform().localPosition = {0, 0, -10};
        cam = c->AddComponent<Camera>();
        pad = tp->CreateObject("Pad")->AddComponent<TouchPadS>();
    }
    // The collider is what a press can hit, and the renderer's sprite name shows whether the
    // button looks pressed. The caller's Recorder is attached before the first frame, so no
    // message is missed.
    SceneButton* MakeButton(const std::string& name, Vector3 at, Recorder& rec) {
        GameObject* g = tp->CreateObject(name);
        g->transform().localPosition = at;
        g->AddComponent<Collider2D>();
        auto* r = g->AddComponent<SpriteRenderer>();
        r->sprite = "normal";
        auto* b = g->AddComponent<SceneButton>();
        b->normalSprite = "normal";
        b->pressedSprite = "pressed";
        rec.Attach(b);
        return b;
    }
    // Worked out from the current position at each call, so it stays right if a button or the
    // camera has moved.
    Vector2 Screen(const SceneButton* b) { return cam->WorldToScreenPoint(b->transform().position()); }
    void Frame() { tp.Frames(1); }
};

TEST_F(KitTouch, TapClicksTheButtonUnderTheMouseOrFinger) {
    Recorder a, b;
    SceneButton* btnA = MakeButton("A", {-2, 0, 0}, a);
    MakeButton("B", {2, 0, 0}, b);
    Frame();
    tp->Input().MouseDown(Screen(btnA));
    Frame();
    EXPECT_EQ(btnA->spriteRenderer->sprite.name, "pressed");
    tp->Input().MouseUp(Screen(btnA));
    Frame();
    EXPECT_EQ(a.clicks, 1);
    EXPECT_EQ(b.clicks, 0);
    // A release on the pressed button logs PointerUp twice and then DragDrop, yet it counts as a
    // single click.
    EXPECT_EQ(a.log, (std::vector<std::string>{"PointerDown", "PointerUp", "PointerUp", "DragDrop"}));
    EXPECT_EQ(btnA->spriteRenderer->sprite.name, "normal");

    Frame();  // idle frame: the pad forgets the pointer
    EXPECT_EQ(pad->pointerID(), -1);
    tp->Input().TouchDown(3, Screen(btnA));
    Frame();
    EXPECT_EQ(pad->pointerID(), 3);
    // The finger slips 4 pixels before lifting. That still ends on the same button, so the click
    // count goes from 1 to 2.
    tp->Input().TouchMove(3, Screen(btnA) + Vector2(4, 0));
    Frame();
    tp->Input().TouchUp(3, Screen(btnA) + Vector2(4, 0));
    Frame();
    EXPECT_EQ(a.clicks, 2);
}

TEST_F(KitTouch, DragFromOneButtonToAnotherClicksNeither) {
    Recorder a, b;
    SceneButton* btnA = MakeButton("A", {-2, 0, 0}, a);
    SceneButton* btnB = MakeButton("B", {2, 0, 0}, b);
    Frame();
    tp->Input().MouseDown(Screen(btnA));
    Frame();
    tp->Input().MouseMove(Screen(btnB));
    Frame();
    tp->Input().MouseUp(Screen(btnB));
    Frame();
    // The pressed button hears DragExit but no PointerUp, and the other one gets the release
    // without ever having had a PointerDown. A click needs both ends on the same button, so
    // neither counts one.
    EXPECT_EQ(a.log, (std::vector<std::string>{"PointerDown", "DragBegin", "DragExit"}));
    EXPECT_EQ(b.log, (std::vector<std::string>{"DragEnter", "PointerUp", "PointerUp", "DragDrop"}));
    EXPECT_EQ(a.clicks + b.clicks, 0);
    EXPECT_TRUE(btnA->pDown());  // pressed there, released elsewhere
}

TEST_F(KitTouch, OnlyTheTopColliderGetsMessages) {
    Recorder front, back;
    SceneButton* f = MakeButton("Front", {0, 0, 0}, front);
    // Only 0.2 to the side but 1 further from the camera, so it lies behind the pressed point and
    // the nearer button has to win.
    MakeButton("Back", {0.2f, 0, 1}, back);
    Frame();
    tp->Input().MouseDown(Screen(f));
    Frame();
    tp->Input().MouseUp(Screen(f));
    Frame();
    EXPECT_EQ(front.clicks, 1);
    EXPECT_TRUE(back.log.empty());
}

TEST_F(KitTouch, ASpriteBehindAUiPanelGetsNothing) {
    Recorder a;
    SceneButton* btn = MakeButton("A", {0, 0, 0}, a);
    GameObject* canvas = tp->CreateObject("Canvas");
    canvas->AddComponent<platform::Canvas>();
    GameObject* panel = canvas->CreateChild("Panel");
    panel->transform().localPosition = {960, 540, -5};  // screen pixels, nearer than the sprite
    // The panel must cover the point where the button at the origin appears on screen, otherwise
    // the press would miss it and the test would show nothing.
    panel->transform().sizeDelta = {400, 400};
    panel->AddComponent<platform::Image>();
    Frame();
    tp->Input().MouseDown(Screen(btn));
    Frame();
    tp->Input().MouseUp(Screen(btn));
    Frame();
    EXPECT_TRUE(a.log.empty());

    panel->transform().localPosition.z = 5;  // behind the sprite: no longer in the way
    tp->Input().MouseDown(Screen(btn));
    Frame();
    tp->Input().MouseUp(Screen(btn));
    Frame();
    EXPECT_EQ(a.clicks, 1);
}

TEST_F(KitTouch, ReleaseWhileInactiveEndsOnTheNextIdleFrame) {
    Recorder a;
    SceneButton* btn = MakeButton("A", {0, 0, 0}, a);
    Frame();
    tp->Input().MouseDown(Screen(btn));
    Frame();
    // Switched off between press and release, so the release frame passes without a message and
    // the log still holds only PointerDown.
    pad->SetTouchActivity(false);
    tp->Input().MouseUp(Screen(btn));
    Frame();
    EXPECT_EQ(a.log, std::vector<std::string>{"PointerDown"});
    Frame();
    // The idle frame ends the remembered press with a single PointerUp and no DragDrop, unlike a
    // normal release on the button, which logs PointerUp twice and DragDrop after it.
    EXPECT_EQ(a.log, (std::vector<std::string>{"PointerDown", "PointerUp"}));
    EXPECT_EQ(a.clicks, 1);  // the remembered press completes as a click
}

TEST_F(KitTouch, TogglingAndNonInteractableButtons) {
    Recorder t, n;
    SceneButton* toggle = MakeButton("T", {-2, 0, 0}, t);
    // With this set each click flips the button: the first tap leaves it pressed with the pressed
    // sprite, the second brings it back to normal.
    toggle->canFixed = true;
    SceneButton* off = MakeButton("N", {2, 0, 0}, n);
    off->interactable = false;
    Frame();
    for (int i = 0; i < 2; ++i) {
        tp->Input().MouseDown(Screen(toggle));
        Frame();
        tp->Input().MouseUp(Screen(toggle));
        Frame();
        EXPECT_EQ(toggle->Pressed(), i == 0);
        EXPECT_EQ(toggle->spriteRenderer->sprite.name, i == 0 ? "pressed" : "normal");
    }
    // A full tap on the button with interactable off gives no click and leaves the normal sprite
    // showing.
    tp->Input().MouseDown(Screen(off));
    Frame();
    tp->Input().MouseUp(Screen(off));
    Frame();
    EXPECT_EQ(n.clicks, 0);
    EXPECT_EQ(off->spriteRenderer->sprite.name, "normal");
}

TEST_F(KitTouch, SecondPadRemovesItself) {
    // The fixture's pad was there first, so it stays the Instance and the newcomer's whole object
    // is gone after one frame.
    tp->CreateObject("Pad2")->AddComponent<TouchPadS>();
    Frame();
    EXPECT_EQ(TouchPadS::Instance(), pad);
    EXPECT_EQ(tp->FindByName("Pad2"), nullptr);
}

TEST_F(KitTouch, EventDrivenPadTapsAndDrags) {
    // The other pad is off, so whatever the recorders log comes from the TouchPad on the surface.
    pad->SetTouchActivity(false);
    GameObject* surface = tp->CreateObject("Surface");
    TouchPad* ui = surface->AddComponent<TouchPad>();
    int ups = 0;
    ui->ScreenPointerUpEvent.AddListener([&](TouchPadEventArgs*) { ++ups; });
    Recorder a, b;
    SceneButton* btnA = MakeButton("A", {-2, 0, 0}, a);
    SceneButton* btnB = MakeButton("B", {2, 0, 0}, b);
    Frame();
    // Asserted because the checks below mean nothing unless the surface really took the press.
    ASSERT_TRUE(tp->Input().PointerPress("Surface", Screen(btnA)));
    Frame();
    tp->Input().PointerRelease();
    Frame();
    EXPECT_EQ(a.clicks, 1);
    EXPECT_EQ(ups, 1);

    // Only the log is cleared. The click count carries on, so the final check for 1 shows that the
    // drag added none.
    a.log.clear();
    tp->Input().PointerPress("Surface", Screen(btnA));
    Frame();
    // The drag takes a distance rather than a destination, hence the second button's point minus
    // the first's.
    tp->Input().PointerDrag(Screen(btnB) - Screen(btnA));
    Frame();
    tp->Input().PointerRelease();
    Frame();
    EXPECT_EQ(a.log, (std::vector<std::string>{"PointerDown", "DragBegin", "DragExit"}));
    EXPECT_EQ(b.log, (std::vector<std::string>{"DragEnter", "PointerUp", "PointerUp", "DragDrop"}));
    EXPECT_EQ(a.clicks, 1);
}

// A press that ends while the event-driven pad is inactive must not leave the pad holding it: the
// next press, once active again, is taken.
TEST_F(KitTouch, EventDrivenPadTakesTheNextPressAfterAReleaseWhileInactive) {
    pad->SetTouchActivity(false);
    TouchPad* ui = tp->CreateObject("Surface")->AddComponent<TouchPad>();
    int ups = 0;
    ui->ScreenPointerUpEvent.AddListener([&](TouchPadEventArgs*) { ++ups; });
    Recorder a;
    SceneButton* btnA = MakeButton("A", {-2, 0, 0}, a);
    Frame();
    ASSERT_TRUE(tp->Input().PointerPress("Surface", Screen(btnA)));
    Frame();
    // The release now arrives at an inactive pad. It lets go of the press without raising
    // ScreenPointerUpEvent, so ups stays 0, while the button still gets one PointerUp.
    ui->SetTouchActivity(false);
    tp->Input().PointerRelease();
    Frame();
    EXPECT_FALSE(ui->IsTouched());
    EXPECT_EQ(ups, 0);
    EXPECT_EQ(a.log, (std::vector<std::string>{"PointerDown", "PointerUp"}));  // the remembered hit

    ui->SetTouchActivity(true);
    // Taken as a base because the ended press may itself have counted as a click; only the rise of
    // one matters here.
    const int clicksBefore = a.clicks;
    tp->Input().PointerPress("Surface", Screen(btnA));
    Frame();
    tp->Input().PointerRelease();
    Frame();
    EXPECT_EQ(a.clicks, clicksBefore + 1);
    EXPECT_EQ(ups, 1);
}

TEST_F(KitTouch, CreatedSpritesShowAtTheParentsScale) {
    GameObject* parent = tp->CreateObject("Parent");
    parent->transform().localScale = {2, 2, 1};
    parent->transform().localPosition = {1, 1, 0};
    SpriteRenderer* r = Creator::CreateSprite(parent, "star", "glow", {3, 4, 0}, 2, 7);
    EXPECT_EQ(r->gameObject()->parent(), parent);
    // The position passed in is a world position. With the parent at (1, 1) and scaled by 2, the
    // local one comes to (3 - 1) / 2 = 1 and (4 - 1) / 2 = 1.5.
    EXPECT_EQ(r->transform().position(), Vector3(3, 4, 0));
    // The world scale equals the parent's, so the sprite's own local scale is 1 and the parent's
    // is not cancelled out.
    EXPECT_EQ(r->transform().lossyScale(), Vector3(2, 2, 1));
    EXPECT_EQ(r->sprite.name, "star");
    EXPECT_EQ(r->material, "glow");
    EXPECT_EQ(r->sortingOrder, 7);
}

}  // namespace
