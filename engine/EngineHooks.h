#pragma once
// The few services of the app foundation that cards and bet records call: the catch-all failure
// hook, the diagnostic log, localized terms and chip amounts with units. Until the foundation is
// linked in, these are plain stand-ins that a caller (or a test) can redirect.

#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <string_view>

namespace EngineHooks {

// Catch-all failure hook: records nothing unless a sink is set.
void LogException(const std::exception& e, std::string_view name);
// Diagnostic log line (debug output only).
void Log(std::string_view line);
// The translation of a localization term; the term's key itself until a lookup is set.
std::string Term(std::string_view key);
// A chip amount as text with its unit; the plain decimal number until a formatter is set.
std::string AmountWithUnit(int64_t amount);

// Redirection points (none set means the stand-in behaviour above).
void SetLogSink(std::function<void(std::string_view)> sink);
void SetExceptionSink(std::function<void(const std::exception&, std::string_view)> sink);
void SetTermLookup(std::function<std::string(std::string_view)> lookup);
void SetAmountFormatter(std::function<std::string(int64_t)> formatter);

}  // namespace EngineHooks
