/*
 * Drives small UI widgets through a simulated player and checks what they leave on texts, images,
 * object positions and active flags. A test builds its objects, adds the widget, sets its public
 * fields, and then, where time matters, steps a set number of frames of known length before
 * looking at the result. Widgets are observed through the objects they change and through
 * callbacks that count or collect into locals. Expected values follow from frame count times frame
 * length, so changing either means working out the numbers again.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/ui/VORN_AnimatedButton.h"
#include "foundation/widgets/DragSwipeInput.h"
#include "foundation/widgets/FadingText.h"
#include "foundation/widgets/RunningNumberText.h"
#include "foundation/widgets/SpriteAnimator.h"
#include "foundation/widgets/SwitchVisible.h"
#include "foundation/widgets/ToggleImageButton.h"
#include "foundation/widgets/ToggleVisible.h"
#include "foundation/widgets/TweenMoveController.h"
#include "platform/runtime/Player.h"
#include "platform/tween/Tweens.h"
#include "tests/support/TestPlayer.h"

using platform::GameObject;
using platform::Vector3;

namespace {

// Twenty such frames make one second, so ten cover the 0.5 s moves used below.
constexpr float kDt = 0.05f;

// GoogleTest builds a new fixture for each test, so objects, input and time never pass from one
// test to the next. The arrow on tp reaches the player itself, the dot the helper's own methods.
struct WidgetsTest : ::testing::Test {
    testing_support::TestPlayer tp;
    void Frames(int n) { tp.Frames(n, kDt); }
};

// A frame of 0.125 s is exact in binary, so 28 of them add up to exactly 3.5 s and the count ends
// on a known frame. One frame earlier the amount is 1000000 * 3.375 / 3.5 = 964285.7, shown
// without its fraction. The callback has to stay at one call however many frames follow.
TEST_F(WidgetsTest, RunningNumberEndsOnTheEndValueAndFinishesAFrameLater) {
    auto* text = tp->CreateObject("Win")->AddComponent<platform::Text>();
    auto* running = text->gameObject()->AddComponent<RunningNumberText>();
    running->TargetText = text;
    running->DollarSign = "$";
    int finished = 0;
    running->ShowRunningNumber(0, 1000000, [&] { ++finished; });
    EXPECT_EQ(text->text, "$0");
    tp.Frames(27, 0.125f);
    EXPECT_TRUE(running->showRunningAmount);
    EXPECT_EQ(text->text, "$964,285");  // 3.375 of 3.5 s, truncated
    tp.Frames(1, 0.125f);
    EXPECT_EQ(text->text, "$1,000,000");
    EXPECT_FALSE(running->showRunningAmount);
    EXPECT_EQ(finished, 0);
    tp.Frames(1, 0.125f);
    EXPECT_EQ(finished, 1);
    tp.Frames(3, 0.125f);
    EXPECT_EQ(finished, 1);

    // The scene's form counts only upwards.
    running->StartNumber = 5;
    running->EndNumber = 5;
    // Start and end are equal, so there is nothing to count: the text keeps the earlier run's
    // amount instead of turning into $5, and no run begins.
    running->ShowRunningNumber();
    EXPECT_EQ(text->text, "$1,000,000");
    EXPECT_FALSE(running->showRunningAmount);
}

// At 10 fps a picture lasts 0.1 s and the four of them 0.4 s. The checks fall in the middle of a
// picture, 2.5 and 4.5 pictures in, so small rounding errors in the summed time cannot tip the
// result to a neighbour. The second one wraps: 4 modulo 4 is f0.
TEST_F(WidgetsTest, SpriteAnimationFrames) {
    auto make = [](SpriteAnimationType type) {
        auto a = std::make_shared<SpriteAnimation>();
        a->animationName = type == SpriteAnimationType::Looping ? "spin" : "once";
        a->fps = 10;
        a->spriteAnimationType = type;
        for (const char* s : {"f0", "f1", "f2", "f3"}) a->frames.emplace_back(platform::Sprite(s));
        return a;
    };
    GameObject* go = tp->CreateObject("Anim");
    auto* image = go->AddComponent<platform::Image>();
    auto* anim = go->AddComponent<SpriteAnimator>();
    anim->playAutomatically = false;
    anim->spriteAnimations = {make(SpriteAnimationType::Looping), make(SpriteAnimationType::PlayOnce)};
    anim->Play();  // the default (first) animation
    Frames(5);
    EXPECT_EQ(image->sprite.name, "f2");  // 0.25 s
    Frames(4);
    EXPECT_EQ(image->sprite.name, "f0");  // 0.45 s: wrapped
    anim->Play("once");
    // One second is well past the 0.4 s this animation lasts, so f3 shows that a PlayOnce
    // animation holds its last picture.
    Frames(20);
    EXPECT_EQ(image->sprite.name, "f3");
    EXPECT_EQ(anim->CurrentAnimation()->Name(), "once");
    anim->Play("none");  // no such animation: nothing shows any more
    // The test puts in a sprite of its own, so any later write by the animator would replace it
    // and be noticed.
    image->sprite = platform::Sprite("kept");
    Frames(2);
    EXPECT_EQ(image->sprite.name, "kept");
    EXPECT_TRUE(anim->Playing());
}

// Indexes just outside the two-entry list, -1 and 2, must change nothing. Index 1 then picks b,
// which was showing and goes off, and this hidden b is what the toggle below turns on again.
TEST_F(WidgetsTest, VisibilitySwitches) {
    GameObject* a = tp->CreateObject("A");
    GameObject* b = tp->CreateObject("B");
    auto* sw = tp->CreateObject("Switch")->AddComponent<SwitchVisible>();
    sw->Visibles = {a, b};
    for (int bad : {-1, 2}) sw->Switch(bad);
    EXPECT_TRUE(a->activeSelf());
    EXPECT_TRUE(b->activeSelf());
    sw->Switch(1);
    EXPECT_FALSE(b->activeSelf());
    auto* tv = a->AddComponent<ToggleVisible>();
    // A toggle without a target has to return quietly, as b still being hidden for the next toggle
    // shows.
    tv->Toggle();  // no target
    tv->Target = b;
    tv->Toggle();
    EXPECT_TRUE(b->activeSelf());
}

// The target is an offset from the saved place. The tween begins at the end of the first frame, so
// the next 10 frames (0.5 s) bring y to 20 and another 10 bring it back to 0. Deactivating the
// object ends the tween and restores the saved position at once, even in mid-move, and activating
// it starts a tween again without waiting for a frame.
TEST_F(WidgetsTest, YoyoRunsStopsAndRestarts) {
    GameObject* hint = tp->CreateObject("Hint");
    hint->transform().SetPosition({10, 0, 0});
    auto* mover = hint->AddComponent<TweenMoveController>();
    mover->_tweenMoveType = TweenMoveType::MovementYoyo;
    mover->_targetLocation = {0, 20, 0};
    mover->_moveDuration = 0.5f;
    EXPECT_EQ(mover->originalPosition, Vector3(10, 0, 0));
    Frames(1);  // the yoyo starts at the end of the first frame
    EXPECT_TRUE(mover->tweener.IsPlaying());
    Frames(10);
    EXPECT_NEAR(hint->transform().position().y, 20, 1e-3);
    Frames(10);
    EXPECT_NEAR(hint->transform().position().y, 0, 1e-3);
    Frames(3);
    hint->SetActive(false);
    EXPECT_FALSE(mover->tweener.IsActive());
    EXPECT_EQ(hint->transform().position(), Vector3(10, 0, 0));
    hint->SetActive(true);
    EXPECT_TRUE(mover->tweener.IsActive());
    // A changed setting restarts it from the saved place.
    Frames(3);
    // This copy goes on naming the old tween after the mover has taken a new one, so the test can
    // tell that the old one was ended and not just dropped.
    const platform::Tween before = mover->tweener;
    mover->_moveDuration = 1;
    Frames(1);
    EXPECT_FALSE(before.IsActive());
    EXPECT_TRUE(mover->tweener.IsPlaying());
    EXPECT_FLOAT_EQ(mover->tweener.Duration(false), 1);
}

// The parent's x of 100 tells world space from local space. In the first part the offset (0, 50,
// 0) is added to the saved world place, giving (100, 50, 0).
TEST_F(WidgetsTest, OneWayAndBothWays) {
    GameObject* parent = tp->CreateObject("Parent");
    parent->transform().localPosition = {100, 0, 0};
    GameObject* card = parent->CreateChild("Card");
    auto* mover = card->AddComponent<TweenMoveController>();
    mover->_targetLocation = {0, 50, 0};
    mover->_moveDuration = 0.5f;
    Frames(1);
    mover->DoMoveTween();  // one way from the saved place
    Frames(10);
    EXPECT_EQ(card->transform().position(), Vector3(100, 50, 0));
    // Had the second run started where the first ended, y would be near 50 after one frame; a
    // value under 10 proves the return.
    mover->DoMoveTween();
    Frames(1);
    EXPECT_LT(card->transform().position().y, 10);  // back to the saved place first

    // There and back, in local space: ends where it started.
    Frames(10);
    // The ten frames before this let the running move end, so the switch to local space does not
    // meet a live tween.
    mover->UseLocalPosition = true;
    mover->_tweenMoveType = TweenMoveType::MovementTwoWay;
    card->transform().localPosition = {0, 0, 0};
    mover->DoMoveTween();
    // Each direction takes the full 0.5 s, so ten frames reach the far point; the twelve after it
    // cover the way back with two to spare.
    Frames(10);
    EXPECT_NEAR(card->transform().localPosition.y, 50, 1e-3);
    Frames(12);
    EXPECT_EQ(card->transform().localPosition, Vector3(0, 0, 0));
    EXPECT_EQ(card->transform().position(), Vector3(100, 0, 0));
}

// With Seconds at 1, twenty frames take alpha from 1 to 0. Without a mover the label stays active,
// merely transparent. With one, it also travels and is switched off at the end, while its parent
// holder keeps its place.
TEST_F(WidgetsTest, FadingTextWithAndWithoutMover) {
    GameObject* holder = tp->CreateObject("Holder");
    holder->transform().SetPosition({0, 5, 0});
    auto* text = holder->CreateChild("Label")->AddComponent<platform::Text>();
    auto* fading = holder->AddComponent<FadingText>();
    fading->TargetText = text;
    fading->Seconds = 1;
    fading->ShowFading(true);
    EXPECT_FLOAT_EQ(text->color.a, 1);
    Frames(20);
    EXPECT_FLOAT_EQ(text->color.a, 0);
    EXPECT_TRUE(text->gameObject()->activeSelf());  // no mover: stays
    EXPECT_EQ(text->transform().position(), Vector3(0, 5, 0));

    auto* mover = text->gameObject()->AddComponent<TweenMoveController>();
    mover->_targetLocation = {0, 30, 0};
    mover->_moveDuration = 1;
    Frames(1);
    fading->ShowFading(true);
    Frames(10);
    EXPECT_GT(text->transform().position().y, 5);
    Frames(11);
    EXPECT_FALSE(text->gameObject()->activeSelf());
    EXPECT_EQ(holder->transform().position(), Vector3(0, 5, 0));
}

// The press sets the animator trigger by the next frame, and the click follows later, within two
// more frames. The pointer is still down at that point, so the click does not depend on the
// release.
TEST_F(WidgetsTest, AnimatedButtonClicksAfterItsAnimation) {
    GameObject* go = tp->CreateObject("Spin");
    auto* animator = go->AddComponent<platform::Animator>();
    auto* button = go->AddComponent<VORN_AnimatedButton>();
    int clicks = 0;
    button->onClick().AddListener([&] { ++clicks; });
    Frames(1);
    // The assertion makes sure the press reached the object, so the empty trigger list is due to
    // the button number and not to a missed target.
    ASSERT_TRUE(tp->Input().PointerPress("Spin", {0, 0}, 1));  // right button: nothing
    tp->Input().PointerRelease();
    Frames(4);
    EXPECT_TRUE(animator->Triggers().empty());
    tp->Input().PointerPress("Spin", {0, 0}, 0);
    Frames(1);
    EXPECT_EQ(animator->Triggers(), std::vector<std::string>{"Pressed"});
    EXPECT_EQ(clicks, 0);
    Frames(2);
    EXPECT_EQ(clicks, 1);
    tp->Input().PointerRelease();
    button->interactable = false;
    tp->Input().PointerPress("Spin", {0, 0}, 0);
    Frames(5);
    EXPECT_EQ(clicks, 1);
}

// Drag offsets count from the first move, while the swipe direction compares release with press.
// For moves 10 and 5 the pointer stands at 10 and then 15: the offsets are 0 and 5, and 15 above
// the press is a swipe up. The single move of -8 reports offset 0 yet is still a swipe down.
TEST_F(WidgetsTest, DragsSwipesAndClicks) {
    GameObject* go = tp->CreateObject("Card");
    auto* input = go->AddComponent<DragSwipeInput>();
    std::vector<std::string> got;
    std::vector<float> offsets;
    input->onDrag.AddListener([&](DragSwipeEventData d) { offsets.push_back(d.DragOffset.y); });
    input->onSwipeUp.AddListener([&] { got.push_back("up"); });
    input->onSwipeDown.AddListener([&] { got.push_back("down"); });
    input->onClicked.AddListener([&] { got.push_back("click"); });
    auto& in = tp->Input();
    auto gesture = [&](std::vector<float> moves, int button = 0) {
        in.PointerPress("Card", {0, 0}, button);
        for (float m : moves) in.PointerDrag({0, m});
        in.PointerRelease();
        // Leaves as many frames as the gesture has input events: its moves plus a press and a
        // release.
        Frames(static_cast<int>(moves.size()) + 2);
    };
    gesture({10, 5});
    gesture({-8});
    gesture({10, -10});  // released level with the press: a click
    gesture({});
    gesture({}, 1);  // a right-button tap is no click
    EXPECT_EQ(got, (std::vector<std::string>{"up", "down", "click", "click"}));
    EXPECT_EQ(offsets, (std::vector<float>{0, 5, 0, 0, -10}));
}

// SetIsOn changes the images without calling ClickAction, so the list holds just the one report
// from the first OnClick. With the action cleared, a click still flips the state.
TEST_F(WidgetsTest, ToggleImageButtonShowsItsState) {
    GameObject* go = tp->CreateObject("Sound");
    auto* t = go->AddComponent<ToggleImageButton>();
    t->OnImage = go->CreateChild("On")->AddComponent<platform::Image>();
    t->OffImage = go->CreateChild("Off")->AddComponent<platform::Image>();
    std::vector<bool> reported;
    t->ClickAction = [&](bool on) { reported.push_back(on); };
    t->SetIsOn(true);
    EXPECT_TRUE(t->OnImage->gameObject()->activeSelf());
    EXPECT_FALSE(t->OffImage->gameObject()->activeSelf());
    t->OnClick();
    EXPECT_FALSE(t->IsOn());
    EXPECT_FALSE(t->OnImage->gameObject()->activeSelf());
    EXPECT_TRUE(t->OffImage->gameObject()->activeSelf());
    t->ClickAction = nullptr;
    t->OnClick();
    EXPECT_EQ(reported, std::vector<bool>{false});
    EXPECT_TRUE(t->IsOn());
}

}  // namespace
