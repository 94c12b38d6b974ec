// The main scene as the app starts it: started in the order the app relies on.

#include <string>
#include <vector>

#include <gtest/gtest.h>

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

}  // namespace
