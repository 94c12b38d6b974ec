#include "engine/EngineHooks.h"

#include <utility>

namespace EngineHooks {

namespace {

struct Sinks {
    std::function<void(std::string_view)> log;
    std::function<void(const std::exception&, std::string_view)> exception;
    std::function<std::string(std::string_view)> term;
    std::function<std::string(int64_t)> amount;
};

Sinks& TheSinks() {
    static Sinks s;
    return s;
}

}  // namespace

void LogException(const std::exception& e, std::string_view name) {
    if (TheSinks().exception) TheSinks().exception(e, name);
}

void Log(std::string_view line) {
    if (TheSinks().log) TheSinks().log(line);
}

std::string Term(std::string_view key) {
    if (TheSinks().term) return TheSinks().term(key);
    return std::string(key);
}

std::string AmountWithUnit(int64_t amount) {
    if (TheSinks().amount) return TheSinks().amount(amount);
    return std::to_string(amount);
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
