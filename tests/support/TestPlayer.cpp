#include "tests/support/TestPlayer.h"

#include <utility>

namespace testing_support {

namespace {

platform::PlayerOptions Prepare(platform::PlayerOptions o, const std::filesystem::path& root) {
    o.root = root;
    o.wallClock = false;
    if (o.randomSeed == 0) o.randomSeed = 1;
    return o;
}

}  // namespace

TestPlayer::TestPlayer(platform::PlayerOptions options)
    : m_player(std::make_unique<platform::Player>(Prepare(std::move(options), m_folder.Path()))),
      m_scope(*m_player) {}

TestPlayer::~TestPlayer() {
    // While the folder still exists and this Player is current.
    platform::PlayerScope scope(*m_player);
    m_player.reset();
}

}  // namespace testing_support
