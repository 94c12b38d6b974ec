/*
 * Pins down the text helpers of VORN_FormatHelper: hashing, Base64, number parsing and printing,
 * splitting, full-width forms and the exception hook. The parsers don't throw on bad numbers but
 * give zero, the caller's fallback or nullopt, while Split lets a bad pattern's exception through.
 * Many cases sit in tables of input and expected result, and the input is streamed on failure
 * where it helps to find the row. LogException keeps nothing itself; a ScopedExceptionListener
 * sees the calls made during its lifetime.
 */
#include <gtest/gtest.h>

#include <cfloat>
// GCC 12 reports a false maybe-uninitialized inside <regex> when built with sanitizers.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <regex>
#pragma GCC diagnostic pop
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "foundation/core/VORN_FormatHelper.h"
#include "platform/core/Value.h"
#include "tests/support/StrictMode.h"

using F = VORN_FormatHelper;
using platform::Array;
using platform::Table;
using platform::Value;

TEST(FormatHelper, Md5JoinsWithSemicolons) {
    EXPECT_EQ(F::GetMd5({"abc", "def"}), F::Md5Sum("abc;def"));
    EXPECT_EQ(F::Md5Sum("abc;def"), "8966010544371d6d8979c39bd2522401");
    // An empty list hashes the empty text. Two empty parts still have a separator between them, so
    // the next line expects the hash of a lone semicolon.
    EXPECT_EQ(F::GetMd5({}), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(F::GetMd5({"", ""}), F::Md5Sum(";"));
    EXPECT_EQ(F::GetMd5({"台北", "1"}), "11c2fd6eb2aed9b21650fdb72a2448b3");  // UTF-8 bytes
    EXPECT_TRUE(std::regex_match(F::Md5Sum("anything"), std::regex("[0-9a-f]{32}")));
}

TEST(FormatHelper, Base64OfUtf8) {
    EXPECT_EQ(F::ToBase64("", false), "");
    EXPECT_EQ(F::ToBase64("籌碼 chips", false), "57GM56K8IGNoaXBz");
    EXPECT_EQ(F::ToBase64("a", false), "YQ==");
    // The three bytes split into the 6-bit values 62, 63, 62, 63, the two whose characters differ
    // between the alphabets: + and / here, - and _ in the URL form.
    EXPECT_EQ(F::ToBase64("\xfb\xff\xbf", false), "+/+/");
    EXPECT_EQ(F::ToBase64("\xfb\xff\xbf", true), "-_-_");
    EXPECT_EQ(F::ToBase64("a", true), "YQ==");  // padding stays
}

TEST(FormatHelper, IntegerParsing) {
    struct Case {
        const char* text;
        int32_t value;
    };
    // Outer white space and one leading sign are accepted, inner spaces and hex are not. A value
    // past the 32-bit range gives 0 and isn't clamped or wrapped: 2147483647 is read, 2147483648
    // is not.
    const Case cases[] = {{" 42 ", 42},
                          {"\t-17\n", -17},
                          {"+8", 8},
                          {"4.2", 0},
                          {"", 0},
                          {"   ", 0},
                          {"2147483647", INT32_MAX},
                          {"-2147483648", INT32_MIN},
                          {"2147483648", 0},
                          {"-", 0},
                          {"1 2", 0},
                          {"0x10", 0},
                          {"007", 7},
                          {"+-1", 0}};
    for (const auto& c : cases) EXPECT_EQ(F::SafeParseInt(c.text), c.value) << '"' << c.text << '"';
    // The fallback is 7 so that a failed parse can't be mistaken for a parsed 0.
    EXPECT_EQ(F::SafeParseLong("x", 7), 7);
    EXPECT_EQ(F::SafeParseLong(" 9223372036854775807", 7), INT64_MAX);
    EXPECT_EQ(F::SafeParseLong("-9223372036854775808", 7), INT64_MIN);
    EXPECT_EQ(F::SafeParseLong("9223372036854775808", 7), 7);
    EXPECT_EQ(F::SafeParseLong("12345678901", 0), 12345678901);
}

TEST(FormatHelper, FloatParsing) {
    struct Case {
        const char* text;
        // nullopt marks a failed parse, which keeps it apart from text that really reads as zero.
        std::optional<float> value;
    };
    // Too large and too small differ: 1e39 is above the largest float and fails, while 1e-50 is
    // below the smallest and reads as 0. A comma is accepted after a digit but not at the start,
    // and an exponent needs digits.
    const Case cases[] = {
        {"1.5", 1.5f},           {" -2.25 ", -2.25f},      {".5", 0.5f},           {"5.", 5.0f},
        {"1e3", 1000.0f},        {"1E-2", 0.01f},          {"1,234.5", 1234.5f},   {"+3", 3.0f},
        {"1e", std::nullopt},    {",5", std::nullopt},     {"x", std::nullopt},    {"", std::nullopt},
        {"1.2.3", std::nullopt}, {"NaN", std::nullopt},    {"1e39", std::nullopt}, {"1e-50", 0.0f},
        {"1e-99999", 0.0f},      {"1e99999", std::nullopt}};
    for (const auto& c : cases) EXPECT_EQ(F::TryParseFloat(c.text), c.value) << '"' << c.text << '"';
    // An unreadable or empty item becomes 0 instead of being dropped, so the other values keep
    // their positions. For the same reason a trailing separator adds a final 0, and empty text
    // gives one item.
    EXPECT_EQ(F::ParseFloats("1.5,x,2", ','), (std::vector<float>{1.5f, 0.0f, 2.0f}));
    EXPECT_EQ(F::ParseFloats("", ','), (std::vector<float>{0.0f}));
    EXPECT_EQ(F::ParseFloats("0.1|0.2|", '|'), (std::vector<float>{0.1f, 0.2f, 0.0f}));
}

TEST(FormatHelper, GetValueGivesTheTextForm) {
    Table t{{"s", "text"},  {"i", int32_t{-5}}, {"l", int64_t{1} << 40},
            {"d", 0.1},     {"f", 2.5f},        {"b", true},
            {"n", nullptr}, {"big", 1e20},      {"a", Value(Array{Value(int64_t{1}), Value("x")})},
            {"whole", 3.0}};
    EXPECT_EQ(F::GetValue("s", t, "def"), "text");
    EXPECT_EQ(F::GetValue("i", t, "def"), "-5");
    EXPECT_EQ(F::GetValue("l", t, "def"), "1099511627776");
    EXPECT_EQ(F::GetValue("d", t, "def"), "0.1");
    EXPECT_EQ(F::GetValue("f", t, "def"), "2.5");
    EXPECT_EQ(F::GetValue("b", t, "def"), "True");
    // A null value, a missing key and a null table all give the default, so a caller can't tell
    // them apart by the result.
    EXPECT_EQ(F::GetValue("n", t, "def"), "def");
    EXPECT_EQ(F::GetValue("missing", t, "def"), "def");
    EXPECT_EQ(F::GetValue("s", nullptr, "def"), "def");
    EXPECT_EQ(F::GetValue("big", t, ""), "1E+20");
    EXPECT_EQ(F::GetValue("whole", t, ""), "3");
    // Arrays come out as JSON text, where strings get quotes; a string at the top level, like "s"
    // above, does not.
    EXPECT_EQ(F::GetValue("a", t, ""), R"([1,"x"])");
    EXPECT_EQ(F::ValueText(Value(false)), "False");
}

TEST(FormatHelper, ValueTextOfInvalidUtf8) {
    // a string stands as it is; inside an array or table its bad bytes become U+FFFD
    const std::string bad = "n\xff\xc3";
    EXPECT_EQ(F::ValueText(Value(bad)), bad);
    // 0xFF can't occur in UTF-8 and 0xC3 starts a two-byte character that the end cuts off. Each
    // is replaced on its own, hence two U+FFFD of three bytes each.
    EXPECT_EQ(F::ValueText(Value(Array{Value(bad)})), "[\"n\xEF\xBF\xBD\xEF\xBF\xBD\"]");
    Table t;
    // Keys go through the same replacement as values when the table is written out.
    t.Set(bad, Value(int64_t{1}));
    EXPECT_EQ(F::ValueText(Value(t)), "{\"n\xEF\xBF\xBD\xEF\xBF\xBD\":1}");
}

TEST(FormatHelper, ShortestNumberText) {
    struct Case {
        double v;
        const char* text;
    };
    // Doubles switch to exponent form at 1E+15 and below 0.0001, with a signed exponent of at
    // least two digits. The digits are the fewest that read back as the same value, which for 0.1
    // + 0.2 takes 17. Negative zero keeps its sign.
    const Case doubles[] = {{0.0, "0"},
                            {-0.0, "-0"},
                            {1.0, "1"},
                            {123456789012345.0, "123456789012345"},
                            {1e15, "1E+15"},
                            {1.5e20, "1.5E+20"},
                            {0.0001, "0.0001"},
                            {0.00001, "1E-05"},
                            {-2.5e-7, "-2.5E-07"},
                            {0.1 + 0.2, "0.30000000000000004"},
                            {1e300, "1E+300"},
                            {100.25, "100.25"}};
    for (const auto& c : doubles) EXPECT_EQ(F::FormatNumber(c.v), c.text);
    // A float is printed with the digits a float needs; widened to double first, 0.1f would show
    // as 0.10000000149011612.
    EXPECT_EQ(F::FormatNumber(0.1f), "0.1");
    EXPECT_EQ(F::FormatNumber(1234567.0f), "1234567");
    // Floats go over to exponent form much earlier than doubles: 1234567 is still plain, 1e7 is
    // not.
    EXPECT_EQ(F::FormatNumber(1e7f), "1E+07");
    EXPECT_EQ(F::FormatNumber(FLT_MAX), "3.4028235E+38");
}

TEST(FormatHelper, SplitTakesAPattern) {
    EXPECT_EQ(F::Split("a,b,,c", ","), (std::vector<std::string>{"a", "b", "", "c"}));
    // The separator is a regular expression, so a run of digits counts as one separator. A literal
    // | has to be escaped, as in the next check.
    EXPECT_EQ(F::Split("a1b22c", "[0-9]+"), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(F::Split("a|b", "\\|"), (std::vector<std::string>{"a", "b"}));
    // Unescaped, | matches the empty text at positions 0, 1, 2 and 3. Four matches cut the three
    // characters into five pieces, the first and last empty.
    EXPECT_EQ(F::Split("a|b", "|"), (std::vector<std::string>{"", "a", "|", "b", ""}));  // empty alternatives
    EXPECT_EQ(F::Split("", ","), (std::vector<std::string>{""}));
    EXPECT_EQ(F::Split(",", ","), (std::vector<std::string>{"", ""}));
    EXPECT_EQ(F::Split("no separator", ";"), (std::vector<std::string>{"no separator"}));
    // A malformed pattern isn't handled inside Split, so callers that build patterns from data
    // have to expect this exception.
    EXPECT_THROW(F::Split("x", "("), std::regex_error);
    // the per-thread cache serves other threads' patterns of their own
    std::vector<std::string> fromThread;
    // The lambda writes to a local by reference; join makes sure the write is finished before the
    // vector is read.
    std::thread([&] { fromThread = F::Split("1;2", ";"); }).join();
    EXPECT_EQ(fromThread, (std::vector<std::string>{"1", "2"}));
}

TEST(FormatHelper, SubstringsAndDigits) {
    EXPECT_EQ(F::SubstringBefore("20240105070809_3", "_"), "20240105070809");
    EXPECT_EQ(F::SubstringAfter("20240105070809_3", "_"), "3");
    // Without the separator both functions return the whole text, so the result doesn't show
    // whether it was found.
    EXPECT_EQ(F::SubstringAfter("no separator", "_"), "no separator");
    EXPECT_EQ(F::SubstringBefore("no separator", "_"), "no separator");
    // The first occurrence is the one that cuts, and the full length of the separator is skipped:
    // the part after it is "b::c", not ":b::c".
    EXPECT_EQ(F::SubstringBefore("a::b::c", "::"), "a");
    EXPECT_EQ(F::SubstringAfter("a::b::c", "::"), "b::c");
    EXPECT_EQ(F::GetDigits("+886 (02) 1234-5678"), "8860212345678");
    EXPECT_EQ(F::GetDigits(""), "");
    // The full-width digit isn't an ASCII digit and is skipped along with the other characters, so
    // the 2 alone remains.
    EXPECT_EQ(F::GetDigits("號碼１2"), "2");
}

TEST(FormatHelper, FullWidthForms) {
    EXPECT_EQ(F::GetFullWidthString("12", false), "１２");
    // The flag concerns the space alone: true keeps the ASCII one, false turns it into the
    // ideographic space U+3000.
    EXPECT_EQ(F::GetFullWidthString("1 2", true), "１ ２");
    EXPECT_EQ(F::GetFullWidthString("1 2", false), "１\u3000２");
    // Besides digits, the signs - : > ~ have wide forms here. Other characters pass unchanged,
    // including Latin letters, as the next check shows.
    EXPECT_EQ(F::GetFullWidthString("30天-1:2>3~4", false), "３０天－１：２＞３～４");
    EXPECT_EQ(F::GetFullWidthString("VIP é", true), "VIP é");
    EXPECT_EQ(F::GetNumberDisplayString(1050), "１０５０");
    EXPECT_EQ(F::GetNumberDisplayString(0), "０");
    // A negative number gives empty text, not a wide minus sign with digits.
    EXPECT_EQ(F::GetNumberDisplayString(-1), "");
    // Counts the digits that aren't 0: 105000 has 1 and 5. INT64_MAX has 19 digits with two zeros
    // among them, hence 17 below. Negative numbers count as 0.
    EXPECT_EQ(F::GetNonZeroCount(105000), 2);
    EXPECT_EQ(F::GetNonZeroCount(0), 0);
    EXPECT_EQ(F::GetNonZeroCount(-55), 0);
    EXPECT_EQ(F::GetNonZeroCount(INT64_MAX), 17);
}

TEST(FormatHelper, LogExceptionRecordsNothingButCanBeObserved) {
    // Five calls in all: one before the listener exists, three while it lives and one after it is
    // gone. The middle three reach seen.
    testing_support::ExpectErrors faults("", 5);                   // every call below
    F::LogException(std::runtime_error("unseen"), "no listener");  // does nothing
    std::vector<std::string> seen;
    {
        // The exception pointer is null when LogException is given only a title, so the callback
        // has to test it before calling what().
        F::ScopedExceptionListener listener([&](std::string_view title, const std::exception* e) {
            seen.push_back(std::string(title) + "|" + (e ? e->what() : "?"));
        });
        try {
            throw std::invalid_argument("bad");
        } catch (const std::exception& e) {
            F::LogException(e, "Op");
        }
        try {
            throw 5;
        } catch (...) {
            F::LogException("Unknown");
        }
        // The listener also hears calls from other threads. Joining inside the scope makes the
        // call happen while the listener is still registered, and keeps the writes to seen one
        // after another.
        std::thread([] { F::LogException(std::runtime_error("w"), "Worker"); }).join();
    }
    F::LogException(std::runtime_error("after"), "gone");
    EXPECT_EQ(seen, (std::vector<std::string>{"Op|bad", "Unknown|?", "Worker|w"}));
}
