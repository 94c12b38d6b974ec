#pragma once
// Shared text and number helpers: the silent failure hook, tolerant parsing, lookups in key-value
// tables, MD5 check values, Base64 of form values, splitting and cutting texts, full-width digits.
//
// Texts are UTF-8. The helpers keep no state but a per-thread cache of compiled split patterns, and
// are called from the main thread and from worker threads alike.

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
class Table;
class Value;
}  // namespace platform

class VORN_FormatHelper {
public:
    VORN_FormatHelper() = delete;

    // Full-width digits U+FF10..U+FF19 in UTF-8, indexed by the digit's value.
    static const char* const FullWidthDigits[10];

    // The catch-all failure hook: records nothing, but tells the process' fault observer (the test
    // programs fail a test on it unless the test expects it). Operations catch at their own boundary
    // and pass the failure here with their name (or a label with values).
    static void LogException(const std::exception& e, std::string_view title);
    // For a failure that is not a std::exception (inside catch (...)).
    static void LogException(std::string_view title);

    // Lets a test see what reaches the hook while it lives (process-wide, any thread; the innermost
    // listener wins). `e` is null for a failure that is not a std::exception.
    class ScopedExceptionListener {
    public:
        using Listener = std::function<void(std::string_view title, const std::exception* e)>;
        explicit ScopedExceptionListener(Listener listener);
        ~ScopedExceptionListener();
        ScopedExceptionListener(const ScopedExceptionListener&) = delete;
        ScopedExceptionListener& operator=(const ScopedExceptionListener&) = delete;

    private:
        std::shared_ptr<Listener> m_listener;
        std::shared_ptr<Listener> m_previous;
    };

    // The text form of dict[key] when the table exists, holds the key and the value is not null;
    // otherwise defaultValue.
    static std::string GetValue(std::string_view key, const platform::Table* dict,
                                std::string_view defaultValue);
    static std::string GetValue(std::string_view key, const platform::Table& dict,
                                std::string_view defaultValue) {
        return GetValue(key, &dict, defaultValue);
    }
    // Strings as they are, integers in decimal, floats in their shortest round-trip form ("0.1",
    // "1E+15"), bools "True"/"False", null "", arrays and tables as JSON text (bytes of their
    // strings that are not valid UTF-8 written as U+FFFD; never throws on them).
    static std::string ValueText(const platform::Value& v);
    // Shortest text that reads back to the same number; exponent form ("1.5E+20", "1E-05") from 10^15
    // (10^7 for float) and below 10^-4. "NaN", "Infinity", "-Infinity".
    static std::string FormatNumber(double v);
    static std::string FormatNumber(float v);

    // Decimal integers with optional white space around them and a leading sign.
    static std::optional<int32_t> TryParseInt(std::string_view text);
    static std::optional<int64_t> TryParseLong(std::string_view text);
    // Decimal numbers: white space around, a leading sign, digit groups of ",", a fraction and an
    // exponent. Out of the float range fails; below its smallest value gives 0. No NaN or infinity.
    static std::optional<float> TryParseFloat(std::string_view text);
    // 0 for empty or non-numeric text or an overflow.
    static int32_t SafeParseInt(std::string_view text);
    static int64_t SafeParseLong(std::string_view text, int64_t defaultValue);

    // MD5 of the UTF-8 bytes, 32 lower-case hex digits.
    static std::string Md5Sum(std::string_view text);
    // Md5Sum of the texts joined with ";".
    static std::string GetMd5(const std::vector<std::string>& texts);
    // Standard padded Base64 of the UTF-8 bytes; "" for empty text. makeVariant maps "+" to "-" and
    // "/" to "_" (the padding stays).
    static std::string ToBase64(std::string_view text, bool makeVariant);

    // The pieces between matches of the regular expression `separator` (ECMAScript syntax); empty pieces
    // stay. Throws std::regex_error for an invalid pattern.
    static std::vector<std::string> Split(std::string_view text, std::string_view separator);
    // The part before / after the first occurrence of separator; the whole text when it does not occur.
    static std::string SubstringBefore(std::string_view text, std::string_view separator);
    static std::string SubstringAfter(std::string_view text, std::string_view separator);
    // The text with every character but the digits 0-9 removed (empty text stays empty).
    static std::string GetDigits(std::string_view text);
    // Per character: blank to U+3000 unless skipSpace, "-", ":", ">", "~" and 0-9 to their full-width forms.
    static std::string GetFullWidthString(std::string_view text, bool skipSpace);
    // Decimal digits of a non-negative number in full-width digits; "" for a negative number.
    static std::string GetNumberDisplayString(int64_t number);
    // Non-zero decimal digits of a positive number; 0 for zero or a negative number.
    static int GetNonZeroCount(int64_t number);
    // One float per piece of the text split at separator; 0 for a piece that does not parse.
    static std::vector<float> ParseFloats(std::string_view text, char separator);
};
