/*
 * Checks how a Player runs its objects: the order of hooks, scene loads, lookups, cloning of
 * templates, singletons and statics for each Player, the clock and the frame. Many tests build a
 * few objects, run frames and compare the lines that Recorder hooks wrote to HookLog. That log
 * lives in the statics of the current Player, so a new TestPlayer starts with an empty one.
 * Activating or disabling live objects runs hooks at once, while Destroy, and a scene load asked
 * for inside a frame, wait for the frame's end.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/runtime/Log.h"
#include "platform/runtime/Player.h"
#include "platform/runtime/Widgets.h"
#include "tests/support/StrictMode.h"
#include "tests/support/TestPlayer.h"

using platform::Component;
using platform::GameObject;
using platform::Player;
using platform::PlayerScope;
using testing_support::TestPlayer;

namespace {

// Hook calls of every Recorder, as "object:Hook", kept per Player.
struct HookLog {
    std::vector<std::string> lines;
    // The exchange hands out the lines and leaves an empty list, so the next comparison sees just
    // the hooks that ran since.
    std::vector<std::string> Take() { return std::exchange(lines, {}); }
};

class Recorder : public platform::Cloneable<Recorder> {
public:
    void Awake() override { Log("Awake"); }
    void OnEnable() override { Log("OnEnable"); }
    void Start() override { Log("Start"); }
    void Update() override {
        if (logUpdates) Log("Update");
    }
    void LateUpdate() override {
        if (logUpdates) Log("LateUpdate");
    }
    void OnDisable() override { Log("OnDisable"); }
    void OnDestroy() override { Log("OnDestroy"); }
    void OnApplicationPause(bool p) override { Log(p ? "Pause" : "Resume"); }
    void OnApplicationQuit() override { Log("Quit"); }

    // Switched off where the lines of each frame would crowd out the hooks under test.
    bool logUpdates = true;

private:
    // Writes to the Player that is current while the hook runs. The object's name comes first, so
    // lines of several recorders can be told apart.
    void Log(const char* hook) { platform::CurrentStatics<HookLog>().lines.push_back(name() + ":" + hook); }
};

// Reads the log of the Player that is current at the call. With two fixtures alive that is the one
// made last, unless a PlayerScope chooses another.
std::vector<std::string> TakeLog() {
    return platform::CurrentStatics<HookLog>().Take();
}

using Lines = std::vector<std::string>;

}  // namespace

TEST(PlayerLifecycle, LoadAwakesAllThenEnablesActiveThenStartsBeforeFirstUpdate) {
    TestPlayer tp;
    tp.Load([](Player& p) {
        p.CreateObject("A")->AddComponent<Recorder>();
        GameObject* b = p.CreateObject("B");
        b->AddComponent<Recorder>();
        b->SetActive(false);
        EXPECT_TRUE(TakeLog().empty());  // nothing runs while the scene is built
    });
    // The whole scene is awake before the first OnEnable, so an object may count on the others
    // there. B is inactive and gets Awake but no OnEnable.
    EXPECT_EQ(TakeLog(), (Lines{"A:Awake", "B:Awake", "A:OnEnable"}));

    tp->Step(0.1f);
    EXPECT_EQ(TakeLog(), (Lines{"A:Start", "A:Update", "A:LateUpdate"}));

    GameObject* b = tp->Scene()[1].get();
    b->SetActive(true);
    EXPECT_EQ(TakeLog(), (Lines{"B:OnEnable"}));
    tp->Step(0.1f);
    // B's Start comes late, before its first Update, and A is not started again. The updates of
    // both objects finish before the first LateUpdate.
    EXPECT_EQ(TakeLog(), (Lines{"B:Start", "A:Update", "B:Update", "A:LateUpdate", "B:LateUpdate"}));

    // Destroy waits for the end of the frame: disable, then destroy.
    tp->Destroy(tp->Scene()[0].get());
    EXPECT_TRUE(TakeLog().empty());
    tp->Step(0.1f);
    // A still gets its Update and LateUpdate in the frame that removes it.
    EXPECT_EQ(TakeLog(),
              (Lines{"A:Update", "B:Update", "A:LateUpdate", "B:LateUpdate", "A:OnDisable", "A:OnDestroy"}));
    EXPECT_EQ(tp->Scene().size(), 1u);
}

TEST(PlayerLifecycle, DisablingRunsOnDisableOnceAndSkipsUpdates) {
    TestPlayer tp;
    GameObject* root = tp->CreateObject("root");
    GameObject* child = root->CreateChild("child");
    auto* rec = child->AddComponent<Recorder>();
    EXPECT_EQ(TakeLog(), (Lines{"child:Awake", "child:OnEnable"}));  // live object: at once

    root->SetActive(false);
    EXPECT_FALSE(child->activeInHierarchy());
    child->SetActive(false);  // already inactive in the hierarchy: no second OnDisable
    // Disabling the component under an inactive object runs no hook now but is remembered.
    // Activating both objects again is then not enough to enable it.
    rec->SetEnabled(false);
    EXPECT_EQ(TakeLog(), (Lines{"child:OnDisable"}));
    // The object was switched off before its first frame, so even Start, which was still due, does
    // not run.
    tp->Step(0.1f);
    EXPECT_TRUE(TakeLog().empty());  // never started

    root->SetActive(true);
    child->SetActive(true);
    EXPECT_TRUE(TakeLog().empty());  // still disabled
    rec->SetEnabled(true);
    EXPECT_EQ(TakeLog(), (Lines{"child:OnEnable"}));
}

// A hook that activates and deactivates other objects while an activation runs: every component of
// each subtree gets its hook once, the outer ones too, however deep the calls go.
TEST(PlayerLifecycle, HooksMayActivateOtherObjectsWhileAnActivationRuns) {
    // Opens one object and closes another from its own OnEnable, so one activation starts others
    // before it has finished.
    struct Opener : platform::Cloneable<Opener> {
        GameObject* open = nullptr;
        GameObject* close = nullptr;
        void OnEnable() override {
            if (open) open->SetActive(true);
            if (close) close->SetActive(false);
        }
    };
    TestPlayer tp;
    GameObject* outer = tp->CreateObject("outer");
    outer->SetActive(false);
    GameObject* mid = tp->CreateObject("mid");
    mid->SetActive(false);
    GameObject* inner = tp->CreateObject("inner");
    inner->SetActive(false);
    GameObject* shut = tp->CreateObject("shut");
    shut->AddComponent<Recorder>();
    auto* first = outer->AddComponent<Opener>();
    first->open = mid;
    outer->CreateChild("a")->AddComponent<Recorder>();
    outer->CreateChild("b")->AddComponent<Recorder>();
    auto* second = mid->AddComponent<Opener>();
    second->open = inner;
    second->close = shut;
    mid->CreateChild("m")->AddComponent<Recorder>();
    inner->CreateChild("i1")->AddComponent<Recorder>();
    inner->CreateChild("i2")->AddComponent<Recorder>();
    TakeLog();

    // The second round must give the same order as the first, which shows that nested activations
    // leave no state behind.
    for (int round = 0; round < 2; ++round) {
        outer->SetActive(true);
        // The hook of outer opens mid, whose hook opens inner and closes shut. The calls nest, so
        // i1 and i2 come first, then shut and m, and the children of outer come last.
        EXPECT_EQ(TakeLog(), (Lines{"i1:OnEnable", "i2:OnEnable", "shut:OnDisable", "m:OnEnable",
                                    "a:OnEnable", "b:OnEnable"}))
            << round;
        for (GameObject* o : {outer, mid, inner}) o->SetActive(false);
        // Switched on again so that the next round has something to close; otherwise its OnDisable
        // line would be missing.
        shut->SetActive(true);
        TakeLog();
    }
}

TEST(PlayerLifecycle, PauseAndQuitReachActiveComponents) {
    TestPlayer tp;
    tp->CreateObject("on")->AddComponent<Recorder>();
    GameObject* off = tp->CreateObject("off");
    off->AddComponent<Recorder>();
    off->SetActive(false);
    TakeLog();
    tp->SetPaused(true);
    tp->SetPaused(true);  // no change, no message
    tp->SetPaused(false);
    tp->Quit();
    // One change in each direction gives one line each, and the inactive object hears neither of
    // the pause nor of the quit.
    EXPECT_EQ(TakeLog(), (Lines{"on:Pause", "on:Resume", "on:Quit"}));
    EXPECT_TRUE(tp->QuitRequested());
}

TEST(PlayerLifecycle, DestroyImmediateDuringUpdateIsSafe) {
    struct Killer : Component {
        GameObject* victim = nullptr;
        void Update() override {
            // The pointer is cleared before the call, so the next frame does not try to destroy an
            // object that is gone.
            if (victim) player().DestroyImmediate(std::exchange(victim, nullptr));
        }
    };
    TestPlayer tp;
    auto* k = tp->CreateObject("killer")->AddComponent<Killer>();
    // Made after the killer, so its Update would come later in the same frame, when it has already
    // been destroyed.
    GameObject* v = tp->CreateObject("victim");
    v->AddComponent<Recorder>()->logUpdates = true;
    k->victim = v;
    TakeLog();
    tp->Step(0.1f);  // the victim started this frame, then went before its Update
    EXPECT_EQ(TakeLog(), (Lines{"victim:Start", "victim:OnDisable", "victim:OnDestroy"}));
    tp->Step(0.1f);
    EXPECT_TRUE(TakeLog().empty());
}

TEST(PlayerScene, LoadSceneKeepsDontDestroyOnLoadObjects) {
    TestPlayer tp;
    tp.Load([](Player& p) {
        p.CreateObject("music")->AddComponent<Recorder>()->gameObject()->DontDestroyOnLoad();
        p.CreateObject("lobby")->AddComponent<Recorder>();
    });
    TakeLog();
    tp.Load([](Player& p) { p.CreateObject("table")->AddComponent<Recorder>(); }, "second");
    // The old scene is taken down before the new one wakes. The music object logs nothing, since
    // it stays awake and enabled through the load.
    EXPECT_EQ(TakeLog(), (Lines{"lobby:OnDisable", "lobby:OnDestroy", "table:Awake", "table:OnEnable"}));
    ASSERT_EQ(tp->Scene().size(), 2u);
    EXPECT_EQ(tp->Scene()[0]->name(), "music");
    EXPECT_EQ(tp->SceneName(), "second");
}

TEST(PlayerScene, LoadSceneInsideAFrameHappensAtItsEnd) {
    struct Loader : Component {
        void Update() override {
            // Replacing the scene at once would destroy this component while its own Update is
            // running, so the request waits until the frame ends.
            player().LoadScene("next", [](Player& p) { p.CreateObject("fresh"); });
        }
    };
    TestPlayer tp;
    tp->CreateObject("loader")->AddComponent<Loader>();
    tp->Step(0.1f);
    ASSERT_EQ(tp->Scene().size(), 1u);
    EXPECT_EQ(tp->Scene()[0]->name(), "fresh");
}

TEST(PlayerScene, FindsByNamePathTagAndType) {
    TestPlayer tp;
    // The names overlap on purpose: two objects called Ok, a hidden Text, and a template whose
    // path Popup/Ok equals one in the scene.
    tp.Load([](Player& p) {
        GameObject* ui = p.CreateObject("UI");
        GameObject* popup = ui->CreateChild("Popup");
        popup->CreateChild("Ok")->SetTag("Confirm");
        GameObject* hidden = ui->CreateChild("Hidden");
        hidden->AddComponent<platform::Text>("secret");
        hidden->SetActive(false);
        ui->CreateChild("Ok");
        p.CreateTemplate("Popup")->CreateChild("Ok")->AddComponent<platform::Text>("template");
    });
    Player& p = *tp;
    // Without a leading slash a path may begin at any depth, so Popup is found under UI. With a
    // slash it must begin at a root.
    GameObject* popupOk = p.FindByName("Popup/Ok");
    ASSERT_NE(popupOk, nullptr);
    EXPECT_EQ(popupOk->Path(), "UI/Popup/Ok");
    // The search goes down into a subtree before it moves to the next sibling, so UI/Popup/Ok is
    // met before UI/Ok.
    EXPECT_EQ(p.FindByName("Ok"), popupOk);  // first in scene order
    EXPECT_EQ(p.FindByName("/UI/Ok")->Path(), "UI/Ok");
    EXPECT_EQ(p.FindByName("/Popup/Ok"), nullptr);  // anchored at a root
    EXPECT_EQ(p.FindByName("Hidden"), nullptr);     // inactive
    EXPECT_EQ(p.FindWithTag("Confirm"), popupOk);

    GameObject* ui = p.Scene()[0].get();
    EXPECT_EQ(ui->Find("Popup/Ok"), popupOk);
    EXPECT_EQ(ui->Find("Hidden")->name(), "Hidden");  // Find sees inactive children
    EXPECT_EQ(ui->Find("Popup/Nope"), nullptr);

    EXPECT_EQ(p.FindObjectOfType<platform::Text>(), nullptr);  // only inactive one, template unseen
    // The argument takes in inactive objects. The Text on the template is left out even so, which
    // is why the count below is 1.
    auto* secret = p.FindObjectOfType<platform::Text>(true);
    ASSERT_NE(secret, nullptr);
    EXPECT_EQ(secret->text, "secret");
    EXPECT_EQ(p.FindObjectsOfType<platform::Text>(true).size(), 1u);
    EXPECT_EQ(ui->GetComponentInChildren<platform::Text>(), nullptr);
    EXPECT_EQ(ui->GetComponentInChildren<platform::Text>(true), secret);
    // The search upwards begins with the object itself, not with its parent.
    EXPECT_EQ(secret->gameObject()->GetComponentInParent<platform::Text>(), secret);
}

TEST(PlayerScene, SiblingOrder) {
    TestPlayer tp;
    GameObject* parent = tp->CreateObject("p");
    for (const char* n : {"a", "b", "c", "d"}) parent->CreateChild(n);
    auto order = [&] {
        std::string s;
        for (int i = 0; i < parent->ChildCount(); ++i) s += parent->GetChild(i)->name();
        return s;
    };
    GameObject* b = parent->GetChild(1);
    b->SetAsLastSibling();
    EXPECT_EQ(order(), "acdb");
    EXPECT_EQ(b->GetSiblingIndex(), 3);
    b->SetAsFirstSibling();
    EXPECT_EQ(order(), "bacd");
    // Moves "d" from place 3 to place 1, and "a" and "c" make room: "bacd" becomes "bdac".
    parent->GetChild(3)->SetSiblingIndex(1);
    EXPECT_EQ(order(), "bdac");
    // The index 99 is cut to the last place, 3, so "b" goes to the end and "bdac" becomes "dacb".
    parent->GetChild(0)->SetSiblingIndex(99);  // clamped
    EXPECT_EQ(order(), "dacb");
    // Reading is stricter than moving: an index outside 0 to 3 throws here and is not clamped.
    EXPECT_THROW(parent->GetChild(4), std::out_of_range);
    EXPECT_THROW(parent->GetChild(-1), std::out_of_range);

    GameObject* other = tp->CreateObject("q");
    parent->GetChild(0)->SetParent(other);
    EXPECT_EQ(order(), "acb");
    EXPECT_EQ(other->GetChild(0)->name(), "d");
    // Allowing this would close the tree into a loop, and a walk from child to parent would not
    // end.
    EXPECT_THROW(parent->SetParent(parent->GetChild(0)), std::invalid_argument);  // under a descendant
}

TEST(PlayerScene, WorldPositionComposesParents) {
    TestPlayer tp;
    GameObject* a = tp->CreateObject("a");
    a->transform().localPosition = {10, 0, 0};
    a->transform().localScale = {2, 2, 1};
    a->transform().SetLocalRotation(90);
    GameObject* b = a->CreateChild("b");
    b->transform().localPosition = {5, 0, 0};
    // Scale comes first, then rotation, then position: (5, 0) doubled is (10, 0), turned by 90
    // degrees it is (0, 10), and adding (10, 0) gives (10, 10).
    platform::Vector3 w = b->transform().position();
    EXPECT_NEAR(w.x, 10, 1e-4);
    EXPECT_NEAR(w.y, 10, 1e-4);
    // The second argument asks to keep the world position. Without a parent the local position is
    // the world one, so y becomes 10 where it was 0.
    b->SetParent(nullptr, true);
    EXPECT_NEAR(b->transform().localPosition.y, 10, 1e-4);
}

namespace {

// Holds pointers into the cloned tree and out of it, to an object and to a component, so one clone
// covers these cases.
struct Holder : platform::Cloneable<Holder> {
    GameObject* inside = nullptr;
    GameObject* outside = nullptr;
    Holder* sibling = nullptr;
    int value = 0;
    void RemapReferences(const platform::CloneMap& map) override {
        map.RemapInPlace(inside);
        // A target that was not cloned is not in the map and the pointer stays as it is, so a
        // component can pass its fields without knowing where they point.
        map.RemapInPlace(outside);
        map.RemapInPlace(sibling);
    }
};

}  // namespace

TEST(PlayerTemplates, CloneRemapsInternalReferencesAndWakesUp) {
    TestPlayer tp;
    GameObject* outside = tp->CreateObject("outside");
    GameObject* tmpl = tp->CreateTemplate("Row");
    GameObject* label = tmpl->CreateChild("Label");
    auto* h = tmpl->AddComponent<Holder>();
    h->inside = label;
    h->outside = outside;
    h->value = 7;
    auto* h2 = label->AddComponent<Holder>();
    h->sibling = h2;
    auto* button = label->AddComponent<platform::Button>();
    // The function gets its Holder as an argument and does not capture h, so the same code can run
    // on the clone's Holder. There the value goes from 7 to 8, while the template keeps 7.
    button->onClick.AddPersistentListener<Holder>(h, [](Holder& self) { self.value += 1; });
    label->AddComponent<Recorder>();
    EXPECT_TRUE(TakeLog().empty());  // templates get no hooks

    GameObject* list = tp->CreateObject("List");
    GameObject* row = tp->Instantiate(*tmpl, list);
    // The clone is live, so its hooks have run by the time Instantiate returns.
    EXPECT_EQ(TakeLog(), (Lines{"Label:Awake", "Label:OnEnable"}));
    EXPECT_EQ(row->parent(), list);
    EXPECT_FALSE(row->isTemplate());
    auto* ch = row->GetComponent<Holder>();
    ASSERT_NE(ch, nullptr);
    EXPECT_NE(ch, h);
    EXPECT_EQ(ch->value, 7);
    EXPECT_EQ(ch->inside, row->Find("Label"));
    EXPECT_EQ(ch->outside, outside);  // outside the template: unchanged
    EXPECT_EQ(ch->sibling, row->Find("Label")->GetComponent<Holder>());

    // The scene-bound listener calls the clone, not the template.
    row->Find("Label")->GetComponent<platform::Button>()->Click();
    EXPECT_EQ(ch->value, 8);
    EXPECT_EQ(h->value, 7);

    // Cloning an inactive template gives an inactive clone: awake, not enabled.
    tmpl->SetActive(false);
    GameObject* row2 = tp->Instantiate(*tmpl);
    EXPECT_FALSE(row2->activeSelf());
    EXPECT_EQ(TakeLog(), (Lines{"Label:Awake"}));
}

TEST(PlayerTemplates, NonCloneableComponentIsReported) {
    // Derives from Component without Cloneable, so a clone of its object has no way to copy it.
    struct Plain : Component {};
    TestPlayer tp;
    GameObject* t = tp->CreateTemplate("t");
    t->AddComponent<Plain>();
    EXPECT_THROW(tp->Instantiate(*t), std::logic_error);
    // The failed clone must not leave a half-built object in the scene.
    EXPECT_TRUE(tp->Scene().empty());
}

namespace {

struct Manager : Component {
    // Asks the current Player, so the same call gives a different Manager inside another
    // PlayerScope.
    static Manager* Instance() { return platform::CurrentInstance<Manager>(); }
    // Through the current Player: hooks run with their own Player current.
    void Awake() override { Player::Current()->Registry().SetInstance(this); }
};

// Used as a static: each Player makes its own slot on first use, with the value 0.
struct Counter {
    int value = 0;
};

}  // namespace

TEST(PlayerRegistry, TwoPlayersKeepSeparateSingletonsAndStatics) {
    TestPlayer a;
    TestPlayer b;
    Manager* ma;
    Manager* mb;
    // Here b is current, yet the manager has to be registered with a. It works because Awake runs
    // with the object's own Player current.
    ma = a->CreateObject("gm")->AddComponent<Manager>();  // while b is current
    {
        PlayerScope s(*a);
        platform::CurrentStatics<Counter>().value = 1;
    }
    {
        PlayerScope s(*b);
        mb = b->CreateObject("gm")->AddComponent<Manager>();
        platform::CurrentStatics<Counter>().value = 2;
    }
    // Steps the two in turn, so a Player that left its state current after a frame would disturb
    // the other.
    for (int i = 0; i < 3; ++i) {
        a->Step(0.1f);
        b->Step(0.1f);
    }
    {
        PlayerScope s(*a);
        EXPECT_EQ(Manager::Instance(), ma);
        EXPECT_EQ(platform::CurrentStatics<Counter>().value, 1);
    }
    {
        PlayerScope s(*b);
        EXPECT_EQ(Manager::Instance(), mb);
        EXPECT_EQ(platform::CurrentStatics<Counter>().value, 2);
    }
    // Scopes and steps put back the Player that was current before them.
    EXPECT_EQ(Player::Current(), &*b);  // the fixture made last
}

TEST(PlayerRegistry, InstanceFindsRecordsAndForgetsDestroyed) {
    struct Plain : Component {};
    TestPlayer tp;
    platform::Registry& reg = tp->Registry();
    EXPECT_EQ(reg.Instance<Plain>(), nullptr);
    GameObject* o = tp->CreateObject("x");
    o->SetActive(false);
    auto* first = o->AddComponent<Plain>();
    auto* second = tp->CreateObject("y")->AddComponent<Plain>();
    // With nothing recorded, Instance searches the scene, takes the first match and records it.
    // Recorded just reads that record.
    EXPECT_EQ(reg.Instance<Plain>(), first);  // inactive ones count
    EXPECT_EQ(reg.Recorded<Plain>(), first);
    reg.ClearInstance(second);  // not the recorded one: kept
    EXPECT_EQ(reg.Recorded<Plain>(), first);
    // Destroying the object clears the record, so the next Instance call searches again and finds
    // the second one.
    tp->DestroyImmediate(o);
    EXPECT_EQ(reg.Recorded<Plain>(), nullptr);
    EXPECT_EQ(reg.Instance<Plain>(), second);
}

TEST(PlayerRegistry, StaticsGoWithThePlayerAfterTheScene) {
    struct Probe {
        bool* destroyed = nullptr;
        ~Probe() {
            if (destroyed) *destroyed = true;
        }
    };
    struct UsesStatics : Component {
        bool* sawStatics = nullptr;
        // If the old slot were already gone, this call would meet a fresh one whose pointer is
        // null. A non-null pointer therefore shows that the statics outlived the scene.
        void OnDestroy() override { *sawStatics = platform::CurrentStatics<Probe>().destroyed != nullptr; }
    };
    // Declared outside the block because both are written while the Player ends.
    bool destroyed = false, sawStatics = false;
    {
        TestPlayer tp;
        tp->Statics<Probe>().destroyed = &destroyed;
        tp->CreateObject("o")->AddComponent<UsesStatics>()->sawStatics = &sawStatics;
    }
    EXPECT_TRUE(destroyed);
    EXPECT_TRUE(sawStatics);
}

// A static whose end waits for a worker (a cloud client joining its thread) while that worker
// reaches another static of the same Player: the worker gets a fresh slot, not one being destroyed.
TEST(PlayerRegistry, AWorkerReachingStaticsWhileThePlayerEndsGetsAFreshSlot) {
    struct Other {
        int value = 0;
    };
    struct JoinsAWorker {
        std::function<void()> onEnd;
        ~JoinsAWorker() {
            if (onEnd) onEnd();
        }
    };
    // Starts at -1 to tell a worker that did not run from one that read 0.
    int seen = -1;
    {
        TestPlayer tp;
        platform::Player* player = &tp.player();
        // A worker that reached the old slot would see 42; a fresh one gives 0.
        tp->Statics<Other>().value = 42;
        tp->Statics<JoinsAWorker>().onEnd = [player, &seen] {
            std::thread worker([player, &seen] { seen = player->Statics<Other>().value; });
            // The destructor waits here for the worker. If the Player held a lock on its statics
            // at this point, the two would wait for each other for ever.
            worker.join();
        };
    }
    EXPECT_EQ(seen, 0);
}

TEST(PlayerClock, FrameClockStandsStillAndScales) {
    struct Sampler : Component {
        std::vector<float> times;
        // Time is sampled in Update and again in LateUpdate, and both must agree, since the clock
        // moves between frames and not within one.
        void Update() override { times.push_back(player().Time()); }
        void LateUpdate() override { times.push_back(player().Time()); }
    };
    TestPlayer tp;
    auto* s = tp->CreateObject("s")->AddComponent<Sampler>();
    tp->Step(0.5f);
    tp->SetTimeScale(2);
    tp->Step(0.5f);
    // The first step adds 0.5 at scale 1 and the second adds 0.5 at scale 2, so time reads 0.5 and
    // then 1.5. Unscaled time ignores the factor and reaches 1.0.
    EXPECT_EQ(s->times, (std::vector<float>{0.5f, 0.5f, 1.5f, 1.5f}));
    EXPECT_FLOAT_EQ(tp->UnscaledTime(), 1.0f);
    EXPECT_FLOAT_EQ(tp->DeltaTime(), 1.0f);
    EXPECT_FLOAT_EQ(tp->UnscaledDeltaTime(), 0.5f);
    EXPECT_FLOAT_EQ(tp->RealtimeSinceStartup(), 1.0f);
    EXPECT_EQ(tp->FrameCount(), 2);
}

TEST(PlayerFrame, DispatchersRunBeforeStartAndMayRemoveThemselves) {
    struct D : platform::IFrameDispatcher {
        Player* p = nullptr;
        int calls = 0;
        void Dispatch() override {
            ++calls;
            platform::CurrentStatics<HookLog>().lines.push_back("dispatch");
            // Leaves the list from inside its own call, so the Player must cope with the list
            // changing while it goes through it.
            if (calls == 2) p->RemoveDispatcher(this);
        }
    };
    TestPlayer tp;
    D d;
    d.p = &*tp;
    tp->AddDispatcher(&d);
    tp->CreateObject("c")->AddComponent<Recorder>()->logUpdates = false;
    TakeLog();
    tp.Frames(3);
    // The dispatcher runs ahead of Start in the first frame and once more in the second. By the
    // third it has removed itself and adds no line.
    EXPECT_EQ(TakeLog(), (Lines{"dispatch", "c:Start", "dispatch"}));
    EXPECT_EQ(d.calls, 2);
}

TEST(PlayerFrame, HookExceptionsAreLoggedAndTheFrameGoesOn) {
    struct Thrower : Component {
        void Update() override { throw std::runtime_error("boom"); }
    };
    // The expected line names the component type, the hook and the object, which is what leads a
    // reader of the log to the source.
    testing_support::ExpectErrors logged("Thrower.Update on 't': boom");
    TestPlayer tp;
    tp->CreateObject("t")->AddComponent<Thrower>();
    auto* after = tp->CreateObject("after")->AddComponent<Recorder>();
    TakeLog();
    tp->Step(0.1f);
    // The thrower stands first in the scene, so the later object's three hooks show that the rest
    // of the frame still ran.
    EXPECT_EQ(TakeLog(), (Lines{"after:Start", "after:Update", "after:LateUpdate"}));
    EXPECT_TRUE(tp->Log().Contains("boom"));
    (void)after;
}
