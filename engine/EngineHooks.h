#pragma once
// The few services of the app foundation that cards and bet records call: the catch-all failure
// hook, the diagnostic log, localized terms and chip amounts with units. They go to the foundation
// (VORN_FormatHelper, the current Player's log, ScriptLocalization, GameUtils); without a current
// Player a term reads as its key and an amount as its plain number, so the records work anywhere.
// A test can redirect each one.

#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <string_view>

namespace EngineHooks {

// Catch-all failure hook (VORN_FormatHelper::LogException, which records nothing).
void LogException(const std::exception& e, std::string_view name);
// Diagnostic log line (the current Player's log; debug output only).
void Log(std::string_view line);
// The text of a localization term, named as its ScriptLocalization getter ("SMALL_POINT").
std::string Term(std::string_view name);
// A chip amount as text with its unit (GameUtils::GetAmountWithUnit).
std::string AmountWithUnit(int64_t amount);

// Redirection points for tests; a set sink replaces the foundation's service.
void SetLogSink(std::function<void(std::string_view)> sink);
void SetExceptionSink(std::function<void(const std::exception&, std::string_view)> sink);
void SetTermLookup(std::function<std::string(std::string_view)> lookup);
void SetAmountFormatter(std::function<std::string(int64_t)> formatter);

}  // namespace EngineHooks
