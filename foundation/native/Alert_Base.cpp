/*
 * Picks the plugin form at run time from the current player's system, and supplies the
 * screen-sized area that a form can fall back on.
 */
#include "foundation/native/Alert_Base.h"

#include "foundation/native/Alert_Android.h"
#include "foundation/native/Alert_Editor.h"
#include "platform/runtime/Player.h"

namespace Vorn::Plugins {

Alert_Base::Alert_Base(platform::Player& player, std::string name)
    : gameObjectName(std::move(name)), m_player(player) {}

Alert_Base::~Alert_Base() = default;

std::unique_ptr<Alert_Base> Alert_Base::pluginWithGameObjectName(const std::string& gameObjectName) {
    platform::Player& player = platform::Player::Require();
    // Make runs Setup after construction, because a virtual call from the Alert_Base constructor
    // would not reach the derived form's override.
    if (player.System().IsEditor()) return Make<Alert_Editor>(player, gameObjectName);
    return Make<Alert_Android>(player, gameObjectName);
}

platform::PixelRect Alert_Base::GetSareArea() {
    const platform::SystemInfo& system = m_player.System();
    return {0, 0, static_cast<float>(system.ScreenWidth()), static_cast<float>(system.ScreenHeight())};
}

}  // namespace Vorn::Plugins
