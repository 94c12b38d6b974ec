// The main scene as the app starts it: every scene singleton of the start-up list in place and
// recorded, started in the order the app relies on, and the native bridge's answers reaching the
// scene object they are sent to.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/PokerCard.h"
#include "engine/PokerCardManager.h"
#include "foundation/audio/VORN_BackgroundMusic.h"
#include "foundation/audio/VORN_SoundBase.h"
#include "foundation/core/Loom.h"
#include "foundation/core/VORN_ConfigController.h"
#include "foundation/kit/PopUpsController.h"
#include "foundation/kit/SimpleSlider.h"
#include "foundation/kit/SlotGuiController.h"
#include "foundation/native/Alert.h"
#include "foundation/native/JavaMessageDispatcher.h"
#include "foundation/native/VORN_NativePlugController.h"
#include "foundation/ui/LoadingUI.h"
#include "platform/runtime/Device.h"
#include "platform/runtime/JavaBridge.h"
#include "platform/runtime/Log.h"
#include "tests/support/AppFixture.h"

namespace {

using testing_support::App;

// The scene's components in the order their hooks run (tree order), by type name.
std::vector<std::string> HookOrder(platform::Player& player) {
    std::vector<std::string> out;
    player.ForEachObject([&out](platform::GameObject& o) {
        for (platform::Component* c : o.GetComponents<platform::Component>()) out.push_back(c->TypeName());
    });
    return out;
}

ptrdiff_t Position(const std::vector<std::string>& order, const std::string& type) {
    for (size_t i = 0; i < order.size(); ++i)
        if (order[i] == type) return static_cast<ptrdiff_t>(i);
    ADD_FAILURE() << type << " is not in the scene";
    return -1;
}

TEST(Scene, EveryStartUpSingletonIsInTheSceneAndRecorded) {
    App app;
    EXPECT_NE(Loom::Current(), nullptr);
    EXPECT_TRUE(Loom::IsOnMainThread());
    EXPECT_EQ(GameManager::Instance(), app.shell);
    VORN_PopupManager* popups = VORN_PopupManager::Instance();
    ASSERT_NE(popups, nullptr);
    EXPECT_NE(popups->snackBar, nullptr);
    EXPECT_NE(popups->MaskUI, nullptr);
    EXPECT_NE(popups->BackHandler, nullptr);
    EXPECT_NE(VORN_ConfigController::Instance(), nullptr);
    EXPECT_NE(VORN_SoundBase::Instance(), nullptr);
    EXPECT_NE(VORN_BackgroundMusic::Instance(), nullptr);
    EXPECT_NE(LoadingUI::Instance(), nullptr);
    EXPECT_NE(VORN_NativePlugController::Instance(), nullptr);
    EXPECT_NE(app.player().FindObjectOfType<Vorn::Plugins::Alert>(), nullptr);
    EXPECT_EQ(app.player().FindObjectsOfType<JavaMessageDispatcher>(true).size(), 1u);
    ASSERT_NE(Kesh::SlotGuiController::Instance(), nullptr);
    EXPECT_EQ(app.player().TargetFrameRate(), Kesh::SlotGuiController::kTargetFrameRate);
    // Nothing failed while the scene loaded and started.
    for (platform::LogLevel level : {platform::LogLevel::Error, platform::LogLevel::Exception})
        for (const platform::LogEntry& e : app.player().Log().Entries(level)) ADD_FAILURE() << e.text;
}

// The connecting overlay of the scene shows its window with the prompt and the moving bar over its
// mask, at every show.
TEST(Scene, TheLoadingOverlayShowsItsPromptAndBarAtEveryShow) {
    App app;
    LoadingUI* loading = LoadingUI::Instance();
    ASSERT_NE(loading, nullptr);
    ASSERT_NE(loading->Mask, nullptr);
    Kesh::PopUpsController* window = loading->LoadGroup.get();
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(window->gameObject()->activeInHierarchy());
    for (int show = 0; show < 2; ++show) {
        SCOPED_TRACE(show);
        int successes = 0;
        loading->Show(
            "Connecting", nullptr, [&] { ++successes; }, nullptr);
        app.Frames(10);
        EXPECT_TRUE(loading->Mask->activeInHierarchy());
        EXPECT_TRUE(window->gameObject()->activeInHierarchy());
        EXPECT_EQ(window->gameObject()->GetComponentInChildren<platform::Text>()->text, "Connecting");
        auto* bar = window->gameObject()->GetComponentInChildren<Kesh::SimpleSlider>();
        ASSERT_NE(bar, nullptr);
        EXPECT_GT(bar->value(), 0.0f);
        EXPECT_FLOAT_EQ(bar->value(), loading->loadProgress);
        loading->Hide(0);
        app.Frames(3);
        EXPECT_EQ(successes, 1);
        EXPECT_FALSE(loading->Mask->activeInHierarchy());
        EXPECT_FALSE(window->gameObject()->activeInHierarchy());
    }
}

TEST(Scene, TheWorkQueueStartsFirstAndTheShellAfterTheServicesItUses) {
    App app;
    const std::vector<std::string> order = HookOrder(app.player());
    ASSERT_FALSE(order.empty());
    // Work queued while the scene starts runs on the main thread at once, not a frame late.
    EXPECT_EQ(order.front(), "Loom");
    const ptrdiff_t shell = Position(order, "GameManager");
    for (const char* service :
         {"VORN_ConfigController", "VORN_SoundBase", "VORN_BackgroundMusic", "VORN_NativePlugController",
          "VORN_PopupManager", "LoadingUI", "Kesh::SlotGuiController"})
        EXPECT_LT(Position(order, service), shell) << service;
}

TEST(Scene, TheAlertPluginsAnswerReachesTheAlertComponent) {
    App app;
    auto* alert = app.player().FindObjectOfType<Vorn::Plugins::Alert>();
    ASSERT_NE(alert, nullptr);
    std::vector<std::string> answers;
    alert->alertDidFinishWithResult.AddListener([&answers](const std::string& b) { answers.push_back(b); });

    // A toast first: the plug controller makes its own plugin (another "start" call) on first use.
    GameManager::ShowErrorMessage("hello", 0.35f, 2.5f, "", nullptr, true);
    app.Frames(1);
    ASSERT_EQ(app.player().Device().Toasts().size(), 1u);

    alert->text.title = "Leave?";
    alert->Show();
    EXPECT_TRUE(answers.empty());  // the Java side answers by message, delivered in a frame update
    app.Frames(1);
    EXPECT_EQ(answers, std::vector<std::string>{"Ok"});
    EXPECT_EQ(app.alerts->Receiver(), alert->name());
    EXPECT_TRUE(app.player().Java().PendingMessages().empty());
}

TEST(Scene, AJavaMessageForAnObjectWithoutReceiverIsDroppedWithAWarning) {
    App app;
    const size_t warnings = app.player().Log().Count(platform::LogLevel::Warning);
    app.player().Java().SendMessage("NoSuchObject", "AlertDidFinishWithResult", "Ok");
    app.player().Java().SendMessage("Screens", "AlertDidFinishWithResult", "Ok");
    app.Frames(1);
    EXPECT_TRUE(app.player().Java().PendingMessages().empty());
    EXPECT_EQ(app.player().Log().Count(platform::LogLevel::Warning), warnings + 2);
}

// The card artwork is part of the scene, recorded when it loads: a card view gets its sprite from it
// (without it every view searched the whole scene for it on each change and showed nothing).
TEST(Scene, TheCardViewsDrawFromTheScenesCardArtwork) {
    App app;
    PokerCardManager* cards = platform::CurrentRecorded<PokerCardManager>();
    ASSERT_NE(cards, nullptr);
    PokerCard* view = app.player().FindObjectOfType<PokerCard>(true);
    ASSERT_NE(view, nullptr);
    view->SetCard(Card(CS_SPADE, CR_ACE));
    view->SetShowBack(false);
    ASSERT_NE(view->GetComponent<platform::Image>(), nullptr);
    EXPECT_EQ(view->GetComponent<platform::Image>()->sprite.name,
              cards->GetSprite(false, CS_SPADE, CR_ACE).name);
    EXPECT_FALSE(view->GetComponent<platform::Image>()->sprite.name.empty());
}

}  // namespace
