/*
 * Forwards static calls to one process-wide host held in an atomic pointer, with a fallback in
 * each call for when none is installed. The pointer doesn't own the host, so whoever installs it
 * must keep it alive until no call can still be using it.
 */
#include "cards/CardsHost.h"

#include <atomic>

#include "platform/core/Diagnostics.h"
#include "platform/l10n/Localization.h"

namespace {
std::atomic<CardsHost*> g_host{nullptr};
}

CardsHost* CardsHost::Installed() {
    return g_host.load(std::memory_order_acquire);
}

void CardsHost::Install(CardsHost* host) {
    // Release pairs with the acquire in Installed, so a thread that sees the pointer also sees the
    // host's earlier initialization.
    g_host.store(host, std::memory_order_release);
}

std::string CardsHost::Term(std::string_view key) {
    const CardsHost* host = Installed();
    const platform::Localization* terms = host ? host->Terms() : nullptr;
    return terms ? terms->GetTranslation(key) : std::string(key);
}

std::string CardsHost::Amount(int64_t amount) {
    const CardsHost* host = Installed();
    return host ? host->AmountWithUnit(amount) : std::to_string(amount);
}

void CardsHost::WriteLog(std::string_view line) {
    if (CardsHost* host = Installed()) host->Log(line);
}

void CardsHost::Failure(const std::exception& e, std::string_view name) {
    if (CardsHost* host = Installed())
        host->LogException(e, name);
    else
        platform::Diagnostics::Report(platform::Diagnostics::Kind::SwallowedException, name, e.what());
}
