/*
 * Connects the card code to the app's services by looking up the current Player on each call that
 * needs one. The shared host therefore keeps no state of its own and follows whichever Player is
 * current.
 */
#include "foundation/core/AppCardsHost.h"

#include "foundation/core/GameUtils.h"
#include "foundation/core/ScriptLocalization.h"
#include "foundation/core/VORN_FormatHelper.h"
#include "platform/runtime/Log.h"
#include "platform/runtime/Player.h"

void AppCardsHost::InstallForProcess() {
    // A function-local static is built once, even with several threads calling, and lives until
    // the process ends, so the installed pointer stays valid.
    static AppCardsHost host;
    CardsHost::Install(&host);
}

const platform::Localization* AppCardsHost::Terms() const {
    if (!platform::Player::Current()) return nullptr;
    return &ScriptLocalization::Package();
}

std::string AppCardsHost::AmountWithUnit(int64_t amount) const {
    if (!platform::Player::Current()) return std::to_string(amount);
    return GameUtils::GetAmountWithUnit(amount);
}

void AppCardsHost::Log(std::string_view line) {
    if (platform::Player* player = platform::Player::Current()) player->Log().Log(line);
}

void AppCardsHost::LogException(const std::exception& e, std::string_view name) {
    VORN_FormatHelper::LogException(e, name);
}
