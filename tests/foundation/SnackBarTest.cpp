#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "foundation/ui/VORN_SnackBar.h"
#include "tests/foundation/PopupScene.h"

using popup_test::kBarHeight;
using popup_test::PopupScene;

namespace {

// Slides of 0.25 s (8 frames) and a stay of 1 s (32 frames): the bar is up after 8 frames, starts
// down after 40 and is out of view after 48.
constexpr float kMove = 0.25f;
constexpr float kWait = 1.0f;

class SnackBarTest : public ::testing::Test {
protected:
    PopupScene s;
    VORN_SnackBar* bar = s.bar;
    std::vector<std::string> log;

    void Show(const std::string& text, const std::string& caption = "",
              VORN_SnackBar::MessageAction action = nullptr, bool forced = false) {
        bar->ShowMessage(text, caption, StackBarColor::YELLOW, std::move(action), kMove, kWait, forced,
                         nullptr);
    }
    VORN_SnackBar::MessageAction Record(const std::string& what) {
        return VORN_SnackBar::MessageAction([this, what] { log.push_back(what); });
    }
};

}  // namespace

TEST_F(SnackBarTest, AMessageSlidesUpStaysAndSlidesDownOnItsFrames) {
    EXPECT_FLOAT_EQ(s.BarY(), -kBarHeight);  // hidden at start
    Show("Hello");
    EXPECT_EQ(bar->messageText->text, "Hello");
    EXPECT_FLOAT_EQ(s.BarY(), -kBarHeight);
    s.Frames(4);  // half of the move up, default ease (OutQuad: 3/4 of the way)
    EXPECT_FLOAT_EQ(s.BarY(), -kBarHeight / 4);
    s.Frames(4);
    EXPECT_FLOAT_EQ(s.BarY(), 0);
    s.Frames(32);  // the whole stay
    EXPECT_FLOAT_EQ(s.BarY(), 0);
    EXPECT_TRUE(bar->IsShowing());
    s.Frames(4);
    EXPECT_FLOAT_EQ(s.BarY(), -kBarHeight * 3 / 4);
    s.Frames(4);
    EXPECT_FLOAT_EQ(s.BarY(), -kBarHeight);
    EXPECT_FALSE(bar->IsShowing());
}

TEST_F(SnackBarTest, QueuedMessagesFollowOneAnotherAndARepeatIsDropped) {
    int nextMessage = 0;
    bar->onNextMessage.AddListener([&] { ++nextMessage; });
    Show("one");
    Show("two");
    Show("two");  // equal to the last queued one
    Show("three");
    EXPECT_EQ(bar->QueuedCount(), 2u);
    EXPECT_EQ(bar->messageText->text, "one");
    s.Frames(48);
    EXPECT_EQ(bar->messageText->text, "two");
    s.Frames(48);
    EXPECT_EQ(bar->messageText->text, "three");
    s.Frames(48);
    EXPECT_FALSE(bar->IsShowing());
    EXPECT_EQ(bar->QueuedCount(), 0u);
    // Once per message, and once more at the end with the queue empty.
    EXPECT_EQ(nextMessage, 4);
    // The message on screen is not compared: the same text again shows again.
    Show("three");
    EXPECT_TRUE(bar->IsShowing());
}

TEST_F(SnackBarTest, EqualActionsMakeEqualMessagesDifferentOnesDoNot) {
    struct Target {
        void Go() {}
        void Other() {}
    } target;
    using A = VORN_SnackBar::MessageAction;
    A bound = A::Bind(&target, &Target::Go);
    A lambda([] {});
    EXPECT_TRUE(A() == A(nullptr));
    EXPECT_TRUE(bound == A::Bind(&target, &Target::Go));
    EXPECT_FALSE(bound == A::Bind(&target, &Target::Other));
    EXPECT_FALSE(bound == A());
    EXPECT_TRUE(lambda == A(lambda));  // a copy
    EXPECT_FALSE(lambda == A([] {}));

    Show("busy");
    Show("x", "OK", bound);
    Show("x", "OK", A::Bind(&target, &Target::Go));
    Show("x", "OK", A::Bind(&target, &Target::Other));
    EXPECT_EQ(bar->QueuedCount(), 2u);
}

TEST_F(SnackBarTest, AnEmptyTextIsNotQueued) {
    Show("");
    EXPECT_FALSE(bar->IsShowing());
    EXPECT_EQ(bar->QueuedCount(), 0u);
}

// HideMessage at a frame of the message: where the bar is one frame later and when it is out.
struct HideCase {
    const char* when;
    int hideAtFrame;
    float yNextFrame;  // in bar heights
    int outAtFrame;    // first frame at the bottom again
};

class SnackBarHideTest : public SnackBarTest, public ::testing::WithParamInterface<HideCase> {};

TEST_P(SnackBarHideTest, HidingTakesTheShortestWayOut) {
    const HideCase& c = GetParam();
    Show("Hello");
    s.Frames(c.hideAtFrame);
    bar->HideMessage();
    s.Frames(1);
    EXPECT_NEAR(s.BarY() / kBarHeight, c.yNextFrame, 1e-4) << c.when;
    int frame = c.hideAtFrame + 1;
    while (s.BarY() > -kBarHeight && frame < 100) {
        s.Frames(1);
        ++frame;
    }
    EXPECT_EQ(frame, c.outAtFrame) << c.when;
    // The completion still comes (the next message would start now).
    s.Frames(1);
    EXPECT_FALSE(bar->IsShowing()) << c.when;
}

INSTANTIATE_TEST_SUITE_P(
    Phases, SnackBarHideTest,
    ::testing::Values(
        // Staying: straight down over one slide (OutQuad after 1/8 of it: 15/64 of the way).
        HideCase{"staying", 20, -15.0f / 64, 28},
        // Half way up: turned round into the second half of the slide down (5/8 of it: 55/64).
        HideCase{"moving up", 4, -55.0f / 64, 8},
        // Already moving down: nothing changes.
        HideCase{"moving down", 44, -55.0f / 64, 48}),
    [](const ::testing::TestParamInfo<HideCase>& info) {
        std::string name = info.param.when;
        for (char& ch : name)
            if (ch == ' ') ch = '_';
        return name;
    });

TEST_F(SnackBarTest, HidingWhenIdlePutsTheBarOutOfView) {
    bar->transform().SetAnchoredPosition({0, 0});
    bar->HideMessage();
    EXPECT_FLOAT_EQ(s.BarY(), -kBarHeight);
}

TEST_F(SnackBarTest, TheButtonRunsTheActionAndSendsTheBarDown) {
    Show("Lost connection", "Retry", Record("retry"));
    EXPECT_TRUE(s.barButton->gameObject()->activeSelf());
    EXPECT_EQ(bar->buttonText->text, "Retry");
    s.Frames(10);
    s.barButton->Click();
    EXPECT_EQ(log, (std::vector<std::string>{"retry"}));
    s.Frames(8);
    EXPECT_FLOAT_EQ(s.BarY(), -kBarHeight);
    EXPECT_FALSE(bar->IsShowing());
}

TEST_F(SnackBarTest, AForcedActionRunsOnceWhetherOrNotTheButtonRanIt) {
    // Pressed: the button ran it; the end of the message does not run it again.
    Show("Watchdog", "OK", Record("pressed"), true);
    s.Frames(10);
    s.barButton->Click();
    s.barButton->Click();  // a second press on the way down
    s.Frames(20);
    EXPECT_EQ(log, (std::vector<std::string>{"pressed"}));

    // Not pressed: it runs at the end.
    Show("Watchdog 2", "OK", Record("at end"), true);
    s.Frames(47);
    EXPECT_EQ(log.size(), 1u);
    s.Frames(1);
    EXPECT_EQ(log, (std::vector<std::string>{"pressed", "at end"}));

    // Without a caption the button is hidden and a forced action runs only at the end.
    Show("Notice", "", Record("no button"), true);
    EXPECT_FALSE(s.barButton->gameObject()->activeSelf());
    s.Frames(48);
    EXPECT_EQ(log.back(), "no button");
    // Neither forced nor pressed: never.
    Show("Plain", "OK", Record("never"));
    s.Frames(60);
    EXPECT_EQ(log.back(), "no button");
}

TEST_F(SnackBarTest, CaptionColoursFollowTheTable) {
    struct Case {
        StackBarColor color;
        platform::Color expected;
    };
    const Case cases[] = {
        {StackBarColor::RED, platform::Color::FromBytes(0xFF, 0x51, 0x31)},
        {StackBarColor::GREEN, platform::Color::FromBytes(0x5e, 0xfc, 0x82)},
        {StackBarColor::BLUE, platform::Color::FromBytes(0x76, 0x8F, 0xFF)},
        {StackBarColor::YELLOW, platform::Color::FromBytes(0xFF, 0xFF, 0x52)},
        {StackBarColor::WHITE, platform::Color::white()},
    };
    for (const Case& c : cases) {
        bar->SetButtonColor(c.color);
        EXPECT_EQ(bar->buttonText->color, c.expected) << static_cast<int>(c.color);
    }
    bar->SetButtonColor(static_cast<StackBarColor>(9));  // outside the table: unchanged
    EXPECT_EQ(bar->buttonText->color, platform::Color::white());
}

TEST(SnackBarStartTest, AMessageQueuedBeforeTheBarStartsIsShownWhole) {
    int frames = 0;
    PopupScene s([&](PopupScene& sc) {
        sc.bar->ShowMessage("Welcome", "", StackBarColor::YELLOW, nullptr, kMove, kWait, false, nullptr);
    });
    // The fixture ran two frames: the message came up through the work queue in the first one.
    EXPECT_TRUE(s.bar->IsShowing());
    while (s.bar->IsShowing() && frames < 100) {
        s.Frames(1);
        ++frames;
    }
    EXPECT_EQ(frames + 1, 48);  // up, stay and down, not cut short by the bar's own start
}

TEST_F(SnackBarTest, AMessageFromAWorkerThreadShowsInTheNextFrame) {
    std::thread worker([&] {
        platform::PlayerScope scope(s.player());
        Show("From a worker");
    });
    worker.join();
    EXPECT_FALSE(bar->IsShowing());
    s.Frames(1);
    EXPECT_TRUE(bar->IsShowing());
    EXPECT_EQ(bar->messageText->text, "From a worker");
}
