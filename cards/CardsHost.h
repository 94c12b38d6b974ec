#pragma once
// What card and bet records ask of the app that runs them: its localization package for pattern,
// suit and result names, chip amounts with units, the diagnostic log and the catch-all failure hook.
// The app installs one host for the process (it answers for whichever app is current on the calling
// thread); without one a term reads as its key, an amount as its plain number, the log records
// nothing and a failure only reaches the process' fault observer, so the records work anywhere.

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

namespace platform {
class Localization;
}

class CardsHost {
public:
    virtual ~CardsHost() = default;

    // The localization package of the current app; null when there is none.
    virtual const platform::Localization* Terms() const = 0;
    // A chip amount as text with its unit.
    virtual std::string AmountWithUnit(int64_t amount) const = 0;
    virtual void Log(std::string_view line) = 0;
    virtual void LogException(const std::exception& e, std::string_view name) = 0;

    // The installed host, or null; Install(nullptr) removes it.
    static CardsHost* Installed();
    static void Install(CardsHost* host);

    // The calls the records make, through the installed host.
    // The text of a term key ("SMALL POINT") in the current language; the key without a package.
    static std::string Term(std::string_view key);
    static std::string Amount(int64_t amount);
    static void WriteLog(std::string_view line);
    static void Failure(const std::exception& e, std::string_view name);
};
