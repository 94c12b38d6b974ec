// The main scene as the app starts it: started in the order the app relies on, and the native
// bridge's answers reaching the scene object they are sent to.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/Alert.h"
#include "tests/e2e/AppFixture.h"

namespace {

using e2e::App;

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

TEST(Scene, TheWorkQueueStartsFirstAndTheShellAfterTheServicesItUses) {
    App app;
    const std::vector<std::string> order = HookOrder(app.player());
    ASSERT_FALSE(order.empty());
    // Work queued while the scene starts runs on the main thread at once, not a frame late.
    EXPECT_EQ(order.front(), "Loom");
    const ptrdiff_t shell = Position(order, "GameManager");
    for (const char* service : {"VORN_ConfigController", "VORN_SoundBase", "VORN_BackgroundMusic",
                                "VORN_NativePlugController", "VORN_PopupManager", "LoadingUI"})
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

}  // namespace
