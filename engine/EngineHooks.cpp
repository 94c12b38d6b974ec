/*
 * Passes each call to an installed sink if there is one and to the app foundation otherwise. The
 * four sinks sit in one static object shared by the setters and the calls, so a sink stays in
 * force for the whole process until it is replaced. Setting an empty function brings the
 * foundation's service back.
 */
#include "engine/EngineHooks.h"

#include <utility>

#include "foundation/GameUtils.h"
#include "foundation/ScriptLocalization.h"
#include "foundation/VORN_FormatHelper.h"
#include "platform/runtime/Player.h"

namespace EngineHooks {

namespace {

struct Sinks {
    std::function<void(std::string_view)> log;
    std::function<void(const std::exception&, std::string_view)> exception;
    std::function<std::string(std::string_view)> term;
    std::function<std::string(int64_t)> amount;
};

Sinks& TheSinks() {
    // Built on first use, so it is ready even for a call made while other statics are being set
    // up.
    static Sinks s;
    return s;
}

}  // namespace

void LogException(const std::exception& e, std::string_view name) {
    if (TheSinks().exception) {
        TheSinks().exception(e, name);
        return;
    }
    VORN_FormatHelper::LogException(e, name);
}

void Log(std::string_view line) {
    if (TheSinks().log) {
        TheSinks().log(line);
        return;
    }
    if (platform::Player* player = platform::Player::Current()) player->Log().Log(line);
}

std::string Term(std::string_view name) {
    if (TheSinks().term) return TheSinks().term(name);
    // Checked before the search, so no term getter runs without a current player.
    if (!platform::Player::Current()) return std::string(name);
    // A linear search by key; a name that matches no term comes back unchanged.
    for (const auto& term : ScriptLocalization::AllTerms()) {
        if (name == term.property) return term.get();
    }
    return std::string(name);
}

std::string AmountWithUnit(int64_t amount) {
    if (TheSinks().amount) return TheSinks().amount(amount);
    if (!platform::Player::Current()) return std::to_string(amount);
    return GameUtils::GetAmountWithUnit(amount);
}

void SetLogSink(std::function<void(std::string_view)> sink) {
    TheSinks().log = std::move(sink);
}
void SetExceptionSink(std::function<void(const std::exception&, std::string_view)> sink) {
    TheSinks().exception = std::move(sink);
}
void SetTermLookup(std::function<std::string(std::string_view)> lookup) {
    TheSinks().term = std::move(lookup);
}
void SetAmountFormatter(std::function<std::string(int64_t)> formatter) {
    TheSinks().amount = std::move(formatter);
}

}  // namespace EngineHooks
