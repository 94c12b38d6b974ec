/*
 * Checks small controls of the kit: a sliding progress bar, a card that steps through positions,
 * link buttons and a button that swaps fonts. Each test calls the control's methods directly and
 * reads the outcome from the object's transform, its text or the simulated device. Frames are
 * stepped just for the bar and the timed slide.
 */
#include <gtest/gtest.h>

#include "foundation/kit/KitButtons.h"
#include "foundation/kit/ProgressSlider.h"
#include "foundation/kit/Slide.h"
#include "platform/runtime/Device.h"
#include "tests/support/TestPlayer.h"

using namespace Kesh;
using platform::GameObject;
using platform::Vector2;

namespace {

class KitControls : public ::testing::Test {
protected:
    testing_support::TestPlayer tp;
};

TEST_F(KitControls, ProgressBarPointerAndOffset) {
    GameObject* g = tp->CreateObject("Bar");
    g->transform().sizeDelta = {200, 20};
    g->AddComponent<platform::Image>();
    auto* bar = g->AddComponent<ProgressSlider>();
    bar->pointer = g->CreateChild("Pointer");
    struct Case {
        float fill;
        bool pointerShown;
        float x;
    };
    // The bar moves by (fill - 1) * width, with 5 added up to 0.98. At 0.98 that is -4 + 5 = 1, at
    // 0.981 it is -3.8 with nothing added. The cases sit on either side of both limits.
    for (Case c : {Case{0.05f, false, (0.05f - 1) * 200 + 5}, Case{0.06f, true, (0.06f - 1) * 200 + 5},
                   Case{0.98f, true, (0.98f - 1) * 200 + 5}, Case{0.981f, true, (0.981f - 1) * 200}}) {
        bar->SetFillAmount(c.fill);
        tp.Frames(1);
        EXPECT_EQ(bar->pointer->activeSelf(), c.pointerShown) << c.fill;
        EXPECT_NEAR(g->transform().anchoredPosition().x, c.x, 1e-3f) << c.fill;
    }
}

// The first and last entries are the same place, which makes the list a ring: stepping left from
// index 0 continues from index 3 and lands on 2, with no visible jump.
TEST_F(KitControls, SlideStepsLeftAndWraps) {
    GameObject* g = tp->CreateObject("Card");
    std::vector<Vector2> pos = {{0, 5}, {100, 5}, {200, 5}, {0, 5}};
    Slide s(g, 1, pos);
    EXPECT_EQ(g->transform().anchoredPosition(), Vector2(100, 5));
    s.MoveLeft();
    EXPECT_EQ(s.position, 0);
    s.MoveLeft();
    EXPECT_EQ(s.position, 2);  // the last but one
    EXPECT_EQ(g->transform().anchoredPosition(), Vector2(200, 5));

    s.position = 0;
    int done = 0;
    s.MoveLeft(0.5f, [&] { ++done; });
    EXPECT_EQ(g->transform().anchoredPosition(), Vector2(0, 5));  // placed at the last entry first
    // The index changes at once, while the object needs the 0.5 s to get there.
    EXPECT_EQ(s.position, 2);
    tp.Run(0.6f);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(g->transform().anchoredPosition(), Vector2(200, 5));

    Slide empty(g, 3, {});
    empty.MoveLeft();  // nothing to move through
    EXPECT_EQ(empty.position, 3);
}

// An unset address opens nothing. The iOS address alone is not used on this device, and once both
// are set the Android one is opened.
TEST_F(KitControls, LinkButtonsOpenOnlySetAddresses) {
    GameObject* g = tp->CreateObject("Links");
    auto* support = g->AddComponent<SupportButton>();
    auto* rate = g->AddComponent<RateUsButton>();
    support->Click();
    rate->IOS_RATE_URL = "ios-page";
    rate->Click();
    EXPECT_TRUE(tp->Device().OpenedUrls().empty());
    rate->ANDROID_RATE_URL = "android-page";
    rate->Click();
    EXPECT_EQ(tp->Device().OpenedUrls(), std::vector<std::string>{"android-page"});
}

TEST_F(KitControls, FontSwapKeepsThePressedFontWhenLockedMidPress) {
    GameObject* g = tp->CreateObject("Menu");
    auto* button = g->AddComponent<platform::Button>();
    auto* t = g->AddComponent<MenuButtonTransition>();
    t->buttonText = g->CreateChild("Label")->AddComponent<platform::Text>();
    t->normalFont = "regular";
    t->pressedFont = "bold";
    platform::PointerEventData e;
    t->OnPointerDown(e);
    EXPECT_EQ(t->buttonText->font, "bold");
    t->OnPointerUp(e);
    EXPECT_EQ(t->buttonText->font, "regular");
    t->OnPointerDown(e);
    // Locking between press and release makes the release leave the font alone.
    button->interactable = false;
    t->OnPointerUp(e);
    EXPECT_EQ(t->buttonText->font, "bold");
}

}  // namespace
