/*
 * Plays simulated input into a Player and drives UI components directly, then compares what
 * listeners and handlers recorded. Calls such as PressBack, Tap, Type and PointerPress queue their
 * work, and later frames deliver it, so a test queues first, runs frames through TestPlayer and
 * checks last. Tap and Type also answer at once whether they found a target, apart from the later
 * delivery. The widget tests call the components themselves and need no frame. A new TestPlayer in
 * each test keeps scene and input state from passing to the next.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/runtime/Player.h"
#include "platform/runtime/Widgets.h"
#include "tests/support/TestPlayer.h"

using platform::Button;
using platform::GameObject;
using platform::KeyCode;
using platform::Player;
using testing_support::TestPlayer;

// The watcher stores the number of the frame in which its Update saw the key go up. Two idle
// frames run first, so a press made after frame 2 shows in frame 3, and frames 4 and 5 must add
// nothing.
TEST(Input, BackKeyIsUpForExactlyOneFrame) {
    struct BackWatcher : platform::Component {
        std::vector<int64_t> frames;
        void Update() override {
            if (player().Input().GetKeyUp(KeyCode::Back)) frames.push_back(player().FrameCount());
        }
    };
    TestPlayer tp;
    auto* w = tp->CreateObject("w")->AddComponent<BackWatcher>();
    tp.Frames(2);
    tp->Input().PressBack();
    EXPECT_FALSE(tp->Input().GetKeyUp(KeyCode::Back));  // not before the next frame
    tp.Frames(3);
    EXPECT_EQ(w->frames, (std::vector<int64_t>{3}));
    // Both presses are queued after frame 5 and come out in frames 6 and 7. If they were merged, 7
    // would be missing; if the key stayed up, 8 would appear as well.
    tp->Input().PressBack();
    tp->Input().PressBack();  // two presses: two frames
    tp.Frames(3);
    EXPECT_EQ(w->frames, (std::vector<int64_t>{3, 6, 7}));
}

TEST(Input, TapReachesTheButtonsListenersInTheNextFrame) {
    struct Target : platform::Component {
        int hits = 0;
        void Hit() { ++hits; }
    };
    TestPlayer tp;
    Target* target = nullptr;
    Button* ok = nullptr;
    // The builder has run by the time Load returns, so target and ok are set for the lines below.
    tp.Load([&](Player& p) {
        GameObject* popup = p.CreateObject("Popup");
        target = popup->AddComponent<Target>();
        ok = popup->CreateChild("Ok")->AddComponent<Button>();
        // This listener is bound to a component and one of its methods and outlives
        // RemoveAllListeners. The lambda added after the load is a run-time listener and does not.
        ok->onClick.AddPersistentListener<Target>(target, &Target::Hit);
        GameObject* other = p.CreateObject("Other");
        // Shares its name with the popup's button but refuses input. It serves both the lookup by
        // bare name and, by its full path, a tap that has to return false.
        other->CreateChild("Ok")->AddComponent<Button>()->interactable = false;
    });
    int runtime = 0;
    ok->onClick.AddListener([&] { ++runtime; });

    ASSERT_TRUE(tp->Input().Tap("Popup/Ok"));
    // Tap has found the button but the click waits for the next frame, so the count is still 0.
    EXPECT_EQ(target->hits, 0);
    tp.Frames(1);
    EXPECT_EQ(target->hits, 1);
    EXPECT_EQ(runtime, 1);

    EXPECT_TRUE(tp->Input().Tap("Ok"));  // the non-interactable one is skipped
    tp.Frames(1);
    EXPECT_EQ(target->hits, 2);
    EXPECT_EQ(runtime, 2);

    ok->onClick.RemoveAllListeners();  // run-time ones only
    EXPECT_EQ(ok->onClick.GetPersistentEventCount(), 1);
    EXPECT_FALSE(tp->Input().Tap("Other/Ok"));
    EXPECT_FALSE(tp->Input().Tap("Missing"));

    // A CanvasGroup that is not interactable blocks the button under it.
    auto* group = ok->gameObject()->parent()->AddComponent<platform::CanvasGroup>();
    group->interactable = false;
    EXPECT_FALSE(tp->Input().Tap("Popup/Ok"));
    // Interaction is allowed again before the object is switched off, so the next refusal comes
    // from the inactive object alone.
    group->interactable = true;
    ok->gameObject()->SetActive(false);
    EXPECT_FALSE(tp->Input().Tap("Popup/Ok"));
    // Runs a frame after the refused taps to show that none of them was queued: both counts stay
    // at 2.
    tp.Frames(1);
    EXPECT_EQ(target->hits, 2);
    EXPECT_EQ(runtime, 2);
}

// Two fields are typed into, but the onEndEdit listener sits on the email field alone, so ended
// gets one entry. Typing must finish the edit as well as fill the text, or that entry would be
// missing.
TEST(Input, TypeFillsTheFieldAndHidesPasswordsInTheSceneText) {
    TestPlayer tp;
    GameObject* form = tp->CreateObject("Login");
    auto* email = form->CreateChild("Email")->AddComponent<platform::InputField>();
    auto* pass = form->CreateChild("Password")->AddComponent<platform::InputField>();
    pass->contentType = platform::ContentType::Password;
    std::vector<std::string> ended;
    email->onEndEdit.AddListener([&](std::string s) { ended.push_back(s); });
    ASSERT_TRUE(tp->Input().Type("Email", "a@b.c"));
    ASSERT_TRUE(tp->Input().Type("Password", "hunter2"));
    tp.Frames(2);  // one per frame
    EXPECT_EQ(email->text(), "a@b.c");
    EXPECT_EQ(pass->text(), "hunter2");
    EXPECT_EQ(ended, (std::vector<std::string>{"a@b.c"}));
    const std::string screen = platform::DescribeScene(*tp);
    // The scene text puts one star for each character: hunter2 has seven, so seven stars stand
    // between the quotes. The field itself still returns the real text.
    EXPECT_NE(screen.find("Password [input \"*******\"]"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("hunter2"), std::string::npos);
}

// Three events for finger 0 are queued together, yet each gets a frame of its own, so a game that
// polls once a frame sees Began, Moved and Ended in turn.
TEST(Input, TouchPhasesPlayOverFrames) {
    TestPlayer tp;
    platform::Input& in = tp->Input();
    in.TouchDown(0, {10, 10});
    in.TouchMove(0, {15, 12});
    in.TouchUp(0, {15, 12});
    std::vector<platform::TouchPhase> phases;
    for (int i = 0; i < 4; ++i) {
        tp.Frames(1);
        // Canceled is a marker for a frame without touches. The count must be asked first, because
        // GetTouch throws when there is no such touch.
        phases.push_back(in.touchCount() ? in.GetTouch(0).phase : platform::TouchPhase::Canceled);
        // The second frame plays the move from (10, 10) to (15, 12), which gives a delta of (5,
        // 2).
        if (i == 1) {
            EXPECT_EQ(in.GetTouch(0).deltaPosition, (platform::Vector2{5, 2}));
        }
    }
    using P = platform::TouchPhase;
    EXPECT_EQ(phases, (std::vector<P>{P::Began, P::Moved, P::Ended, P::Canceled}));
    EXPECT_THROW(in.GetTouch(0), std::out_of_range);
}

// One component implements five handler interfaces and logs the calls, so the log shows which
// handlers ran and in what order.
TEST(Input, PointerDragAndClickReachHandlers) {
    struct Swipe : platform::Component,
                   platform::IPointerDownHandler,
                   platform::IBeginDragHandler,
                   platform::IDragHandler,
                   platform::IPointerUpHandler,
                   platform::IPointerClickHandler {
        std::vector<std::string> log;
        void OnPointerDown(platform::PointerEventData&) override { log.push_back("down"); }
        void OnBeginDrag(platform::PointerEventData&) override { log.push_back("begin"); }
        void OnDrag(platform::PointerEventData& e) override {
            // The distance is cut to an int to keep the log line short: a drag from (0, 0) to (0,
            // 30) gives "drag 30".
            log.push_back("drag " + std::to_string(int(e.delta.y)));
        }
        void OnPointerUp(platform::PointerEventData&) override { log.push_back("up"); }
        void OnPointerClick(platform::PointerEventData&) override { log.push_back("click"); }
    };
    TestPlayer tp;
    auto* s = tp->CreateObject("Card")->AddComponent<Swipe>();
    s->gameObject()->CreateChild("Face");
    ASSERT_TRUE(tp->Input().PointerPress("Card/Face", {0, 0}));  // bubbles to the parent's handler
    tp->Input().PointerDrag({0, 30});
    tp->Input().PointerRelease();
    // Press and release without a drag between them end in a click. The dragged gesture before it
    // ends with "up" and no click.
    tp->Input().PointerPress("Card", {0, 0});
    tp->Input().PointerRelease();
    // Five frames are enough for the five queued calls. They give seven lines, since the drag
    // makes "begin" and "drag 30" and the last release makes "up" and "click".
    tp.Frames(5);
    EXPECT_EQ(s->log, (std::vector<std::string>{"down", "begin", "drag 30", "up", "down", "up", "click"}));
}

TEST(Widgets, ToggleGroupKeepsOneOn) {
    TestPlayer tp;
    GameObject* tabs = tp->CreateObject("Tabs");
    auto* group = tabs->AddComponent<platform::ToggleGroup>();
    auto* a = tabs->CreateChild("A")->AddComponent<platform::Toggle>();
    auto* b = tabs->CreateChild("B")->AddComponent<platform::Toggle>();
    a->group = group;
    b->group = group;
    // A is switched on before the listeners are added, so this first change is not in the list.
    a->SetIsOn(true);
    std::vector<std::string> changes;
    a->onValueChanged.AddListener([&](bool v) { changes.push_back(std::string("a") + (v ? "1" : "0")); });
    b->onValueChanged.AddListener([&](bool v) { changes.push_back(std::string("b") + (v ? "1" : "0")); });
    // Switching B on makes the group switch A off, and A's listener hears of it first: "a0", then
    // "b1".
    b->Click();
    EXPECT_TRUE(b->isOn());
    EXPECT_FALSE(a->isOn());
    b->Click();  // cannot switch the last one off
    EXPECT_TRUE(b->isOn());
    EXPECT_EQ(changes, (std::vector<std::string>{"a0", "b1"}));
}

TEST(Widgets, SliderAndInputLimits) {
    TestPlayer tp;
    auto* s = tp->CreateObject("s")->AddComponent<platform::Slider>();
    s->minValue = 10;
    s->maxValue = 20;
    s->wholeNumbers = true;
    int changes = 0;
    s->onValueChanged.AddListener([&](float) { ++changes; });
    // With wholeNumbers set, 14.6 goes to the nearest whole number, 15; cutting off the fraction
    // would give 14.
    s->SetValue(14.6f);
    EXPECT_EQ(s->value(), 15);
    s->SetValue(99);
    EXPECT_EQ(s->value(), 20);
    // The slider already stands at 20 after 99 was clamped to maxValue, so this call raises no
    // event. The count stays at 2, one for 15 and one for 20.
    s->SetValue(20);
    EXPECT_EQ(changes, 2);
    EXPECT_FLOAT_EQ(s->normalizedValue(), 1);

    auto* f = tp->CreateObject("f")->AddComponent<platform::InputField>();
    f->characterLimit = 3;
    // The second character takes two bytes in UTF-8, C3 A9, so the three characters kept are four
    // bytes long. A cut after three bytes would lose the "l".
    f->SetText("h\xC3\xA9llo");  // limit counts characters, not bytes
    EXPECT_EQ(f->text(), "h\xC3\xA9l");
}

TEST(Widgets, TypingGoesThroughTheFieldsCharacterFilter) {
    TestPlayer tp;
    auto* f = tp->CreateObject("f")->AddComponent<platform::InputField>();
    std::vector<size_t> indexes;
    // The filter gets the text so far, the place where the character would go and the character as
    // a code point. What it returns is put in instead, and 0 puts in nothing.
    f->onValidateInput = [&indexes](const std::string& text, size_t index, char32_t c) -> char32_t {
        EXPECT_GE(text.size(), index);
        indexes.push_back(index);
        if (c == U' ') return 0;          // refused
        if (c == U'\u00E9') return U'e';  // replaced
        return c;
    };
    struct Case {
        const char* typed;
        const char* kept;
    };
    const Case cases[] = {
        {"a b", "ab"},
        {" ", ""},
        {"h\xC3\xA9 \xE4\xB8\xAD", "he\xE4\xB8\xAD"},  // wide characters pass whole
        {"\xC3", "\xC3"},                              // a cut sequence is kept as typed
    };
    // The same field is used for all cases, so TypeAndSubmit has to replace the earlier text;
    // appending would make the second case fail.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        f->TypeAndSubmit(c.typed);
        EXPECT_EQ(f->text(), c.kept);
    }
    // Indexes count the characters let in so far.
    indexes.clear();
    f->TypeAndSubmit("x y");
    // "x" is offered at 0 and the space at 1. The space is refused, so "y" is offered at 1 again.
    EXPECT_EQ(indexes, (std::vector<size_t>{0, 1, 1}));
    // Setting the text from code is not filtered.
    f->SetText("a b");
    EXPECT_EQ(f->text(), "a b");
}

TEST(Widgets, AnimatorRecordsTriggersAndTakesTransitions) {
    TestPlayer tp;
    GameObject* o = tp->CreateObject("btn");
    auto* anim = o->AddComponent<platform::Animator>();
    // The star matches whatever state is current, so the trigger takes the animator from Idle to
    // Press.
    anim->AddTransition("*", "Pressed", "Press");
    anim->Play("Idle");
    anim->SetTrigger("Pressed");
    anim->SetTrigger("Unknown");
    EXPECT_EQ(anim->currentState(), "Press");
    // A trigger that takes a transition is used up, while one that fits no transition stays set.
    // The history lists both in the order they were set.
    EXPECT_FALSE(anim->IsTriggerSet("Pressed"));
    EXPECT_TRUE(anim->IsTriggerSet("Unknown"));
    EXPECT_EQ(anim->Triggers(), (std::vector<std::string>{"Pressed", "Unknown"}));
}

TEST(Widgets, DescribeSceneShowsTheActiveTree) {
    TestPlayer tp;
    GameObject* lobby = tp->CreateObject("Lobby");
    lobby->CreateChild("Title")->AddComponent<platform::Text>("Welcome");
    lobby->CreateChild("Play")->AddComponent<Button>();
    GameObject* hidden = lobby->CreateChild("Shop");
    hidden->CreateChild("Buy")->AddComponent<Button>();
    hidden->SetActive(false);
    // Two spaces of indent mark one level of depth. Shop is inactive, so its child Buy is left out
    // too, although Buy itself was not switched off.
    EXPECT_EQ(platform::DescribeScene(*tp), "Lobby\n  Title \"Welcome\"\n  Play [button]\n");
}
