#pragma once
// A Player on a fresh temporary folder with the virtual clock, current on this thread while the
// fixture lives. Run(seconds) steps frames of a fixed dt, so a 30-second time-out costs microseconds.
//
//     testing_support::TestPlayer tp;
//     tp->LoadScene("main", BuildMain);
//     tp.Run(30);
//
// With two fixtures, the one made last is current; switch with platform::PlayerScope.
// Destroy them in the reverse order of construction (locals do). A whole app on the shared services
// is an AppInstance in a World (tests/support/World.h).

#include <functional>
#include <memory>
#include <string>

#include "platform/runtime/Player.h"
#include "tests/support/TempFolder.h"

namespace testing_support {

class TestPlayer {
public:
    static constexpr float kDt = 1.0f / 30;

    // `options.root` is replaced by the temporary folder; the random seed defaults to 1.
    explicit TestPlayer(platform::PlayerOptions options = {});
    ~TestPlayer();
    TestPlayer(const TestPlayer&) = delete;
    TestPlayer& operator=(const TestPlayer&) = delete;

    platform::Player& player() { return *m_player; }
    platform::Player* operator->() { return m_player.get(); }
    platform::Player& operator*() { return *m_player; }
    const std::filesystem::path& Root() const { return m_folder.Path(); }

    // Steps frames of `dt` until `seconds` of unscaled time have passed (at least one frame).
    void Run(float seconds, float dt = kDt) { m_player->RunFor(seconds, dt); }
    void Frames(int n, float dt = kDt) {
        for (int i = 0; i < n; ++i) m_player->Step(dt);
    }
    // Steps until pred() holds or `maxSeconds` have passed; returns pred().
    bool RunUntil(const std::function<bool()>& pred, float maxSeconds = 60, float dt = kDt) {
        return m_player->StepUntil(pred, static_cast<int>(maxSeconds / dt) + 1, dt);
    }
    // A scene from a builder, loaded at once.
    void Load(const std::function<void(platform::Player&)>& builder, const std::string& name = "test") {
        m_player->LoadScene(name, builder);
    }

private:
    TempFolder m_folder;
    std::unique_ptr<platform::Player> m_player;
    platform::PlayerScope m_scope;
};

}  // namespace testing_support
