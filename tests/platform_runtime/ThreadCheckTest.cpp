// Main-thread discipline: another thread touching a Player's scene, registry, widgets, routines or
// input is stopped at once in test builds; the registry's records stay readable from any thread;
// a lookup with no current Player is reported.

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/runtime/Input.h"
#include "platform/runtime/Player.h"
#include "platform/runtime/ThreadCheck.h"
#include "platform/runtime/Widgets.h"
#include "tests/support/StrictMode.h"
#include "tests/support/TestPlayer.h"

using platform::Component;
using platform::GameObject;
using platform::Player;
using platform::PlayerScope;
using testing_support::TestPlayer;

namespace {

struct Plain : Component {};

// What a test scene offers the cases.
struct Scene {
    GameObject* root = nullptr;
    GameObject* child = nullptr;
    Plain* plain = nullptr;
    platform::Button* button = nullptr;
    platform::Toggle* toggle = nullptr;
    platform::InputField* field = nullptr;
    platform::Image* image = nullptr;
    platform::Animator* animator = nullptr;
};

Scene Build(Player& p) {
    Scene s;
    s.root = p.CreateObject("Root");
    s.child = s.root->CreateChild("Child");
    s.plain = s.root->AddComponent<Plain>();
    s.button = s.child->AddComponent<platform::Button>();
    s.toggle = s.root->CreateChild("Toggle")->AddComponent<platform::Toggle>();
    s.field = s.root->CreateChild("Field")->AddComponent<platform::InputField>();
    s.image = s.root->AddComponent<platform::Image>();
    s.animator = s.root->AddComponent<platform::Animator>();
    return s;
}

platform::Routine Idle() {
    co_await platform::NextFrame{};
}

// Runs `touch` on a new thread with `p` current there, as a completion would.
void FromWorker(Player& p, const std::function<void()>& touch) {
    std::thread worker([&] {
        PlayerScope scope(p);
        touch();
    });
    worker.join();
}

struct Case {
    const char* what;  // the choke point named in the report
    std::function<void(Player&, Scene&)> touch;
};

}  // namespace

TEST(MainThread, EveryChokePointStopsAnotherThread) {
    if (!platform::kThreadChecks) GTEST_SKIP() << "built without VORN_THREAD_CHECKS";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::vector<Case> cases = {
        {"GameObject::SetActive", [](Player&, Scene& s) { s.child->SetActive(false); }},
        {"GameObject::SetName", [](Player&, Scene& s) { s.child->SetName("x"); }},
        {"GameObject::CreateChild", [](Player&, Scene& s) { s.root->CreateChild("x"); }},
        {"GameObject::SetParent", [](Player&, Scene& s) { s.child->SetParent(nullptr); }},
        {"GameObject::AddComponent", [](Player&, Scene& s) { s.child->AddComponent<Plain>(); }},
        {"GameObject::GetComponent", [](Player&, Scene& s) { (void)s.root->GetComponent<Plain>(); }},
        {"GameObject::GetComponentInChildren",
         [](Player&, Scene& s) { (void)s.root->GetComponentInChildren<platform::Button>(); }},
        {"GameObject::Find", [](Player&, Scene& s) { (void)s.root->Find("Child"); }},
        {"GameObject::GetChild", [](Player&, Scene& s) { (void)s.root->GetChild(0); }},
        {"Component::SetEnabled", [](Player&, Scene& s) { s.plain->SetEnabled(false); }},
        {"Component::StartCoroutine", [](Player&, Scene& s) { s.plain->StartCoroutine(Idle()); }},
        {"Player::CreateObject", [](Player& p, Scene&) { p.CreateObject("x"); }},
        {"Player::FindByName", [](Player& p, Scene&) { (void)p.FindByName("Root"); }},
        {"Player::FindObjectOfType", [](Player& p, Scene&) { (void)p.FindObjectOfType<Plain>(); }},
        {"Player::StartRoutine", [](Player& p, Scene&) { p.StartRoutine(Idle()); }},
        {"RoutineScheduler::Start", [](Player& p, Scene&) { p.Routines().Start(Idle(), nullptr); }},
        {"Registry::SetInstance", [](Player& p, Scene& s) { p.Registry().SetInstance(s.plain); }},
        {"Button::Click", [](Player&, Scene& s) { s.button->Click(); }},
        {"Toggle::SetIsOn", [](Player&, Scene& s) { s.toggle->SetIsOn(true); }},
        {"InputField::SetText", [](Player&, Scene& s) { s.field->SetText("x"); }},
        {"Image::SetAlpha", [](Player&, Scene& s) { s.image->SetAlpha(0.5f); }},
        {"Animator::SetTrigger", [](Player&, Scene& s) { s.animator->SetTrigger("Open"); }},
        {"Input::Tap", [](Player& p, Scene&) { p.Input().Tap("Child"); }},
        {"Input::PressKey", [](Player& p, Scene&) { p.Input().PressBack(); }},
        {"Player::Step", [](Player& p, Scene&) { p.Step(0.1f); }},
        {"Player::Destroy", [](Player& p, Scene& s) { p.Destroy(s.child); }},  // last: it goes
    };
    TestPlayer tp;
    Scene scene = Build(*tp);
    tp.Frames(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_DEATH(FromWorker(*tp, [&] { c.touch(*tp, scene); }),
                     std::string("main-thread violation: ") + c.what + " on Player");
    }
    // On the main thread every one of them is fine (the routine of the component disabled just before
    // is refused, as the runtime says in its log).
    testing_support::ExpectErrors refused("Coroutine couldn't be started");
    for (const Case& c : cases) c.touch(*tp, scene);
    tp.Frames(1);
}

// A worker reads the record while the main thread records and clears it (the race this lock
// prevents is what ThreadSanitizer reports); off the main thread the scene is never searched.
TEST(MainThread, WorkersReadTheRegistrysRecordsOnly) {
    TestPlayer tp;
    Plain* plain = tp->CreateObject("a")->AddComponent<Plain>();
    platform::Registry& reg = tp->Registry();
    std::atomic<bool> stop{false};
    std::atomic<int> seen{0};
    std::thread worker([&] {
        PlayerScope scope(*tp);
        while (!stop.load()) {
            if (Plain* p = platform::CurrentRecorded<Plain>()) {
                EXPECT_EQ(p, plain);
                seen.fetch_add(1);
            }
        }
    });
    for (int i = 0; i < 2000 || seen.load() == 0; ++i) {
        reg.SetInstance(plain);
        reg.ClearInstance(plain);
        reg.SetInstance(plain);
    }
    stop = true;
    worker.join();

    reg.ClearInstance(plain);
    Plain* fromWorker = plain;
    FromWorker(*tp, [&] { fromWorker = platform::CurrentInstance<Plain>(); });
    EXPECT_EQ(fromWorker, nullptr);  // not recorded: a worker does not search
    EXPECT_EQ(reg.Recorded<Plain>(), nullptr);
    EXPECT_EQ(platform::CurrentInstance<Plain>(), plain);  // the main thread does, and records it
    FromWorker(*tp, [&] { fromWorker = platform::CurrentInstance<Plain>(); });
    EXPECT_EQ(fromWorker, plain);
}

TEST(MainThread, ALookupWithNoCurrentPlayerIsReportedAndGivesNull) {
    TestPlayer tp;
    tp->CreateObject("a")->AddComponent<Plain>();
    ASSERT_NE(platform::CurrentInstance<Plain>(), nullptr);
    using Lookup = std::function<Plain*()>;
    for (const Lookup& lookup :
         {Lookup(platform::CurrentInstance<Plain>), Lookup(platform::CurrentRecorded<Plain>)}) {
        const uint64_t before = platform::LookupsWithoutPlayer();
        testing_support::ExpectErrors reported("looked up with no current Player");
        testing::internal::CaptureStderr();
        Plain* got = tp->FindObjectOfType<Plain>();
        std::thread([&] { got = lookup(); }).join();  // a thread with no Player current
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(got, nullptr);
        EXPECT_EQ(platform::LookupsWithoutPlayer(), before + 1);
        EXPECT_NE(err.find("Plain was looked up with no current Player"), std::string::npos) << err;
    }
    // With the Player current nothing is reported.
    const uint64_t before = platform::LookupsWithoutPlayer();
    EXPECT_NE(platform::CurrentRecorded<Plain>(), nullptr);
    EXPECT_EQ(platform::LookupsWithoutPlayer(), before);
}
