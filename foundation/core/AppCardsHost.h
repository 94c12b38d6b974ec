#pragma once
// The app's answer to what card and bet records ask (CardsHost): the current Player's localization
// package, GameUtils' amount units, its engine log and the catch-all failure hook. Without a current
// Player it answers as no host would (keys, plain numbers, nothing logged).

#include "cards/CardsHost.h"

class AppCardsHost final : public CardsHost {
public:
    // Installs the one app host for the process; every app shares it. Idempotent.
    static void InstallForProcess();

    const platform::Localization* Terms() const override;
    std::string AmountWithUnit(int64_t amount) const override;
    void Log(std::string_view line) override;
    void LogException(const std::exception& e, std::string_view name) override;
};
