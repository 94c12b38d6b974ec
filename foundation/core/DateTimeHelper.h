#pragma once
// Date stamps: the texts that serve as database keys, record fields, game ids, member ids and file
// names, parsed back exactly, and epoch milliseconds on the local wall clock. Every date-time here is
// local wall-clock time without zone; the empty date-time (DateTime::MinValue) stands for "not set".

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/core/DateTime.h"

class DateTimeHelper {
public:
    DateTimeHelper() = delete;

    static constexpr const char* SIMPLE_STAMP_FORMAT = "yyyyMMddHHmmss";
    static constexpr const char* DATE_TIME_FORMAT = "yyyy/MM/dd HH:mm:ss.ffff";
    static constexpr const char* DATE_FORMAT = "yyyyMMdd";

    static bool IsEmpty(const platform::DateTime& dt) { return dt == platform::DateTime::MinValue; }

    // Whole milliseconds from 1970-01-01 00:00:00 on the same wall clock (no zone conversion),
    // truncated toward zero; negative before 1970.
    static int64_t GetEpochTimestamp(const platform::DateTime& dt);
    // 1970-01-01 00:00:00 plus timestamp ms; with cvtUtcToLocal, plus the machine's current UTC offset.
    // A timestamp outside the calendar gives the empty date-time (after the failure hook).
    static platform::DateTime DateTimeFromEpochTimestamp(int64_t timestamp, bool cvtUtcToLocal);

    // "yyyy/MM/dd HH:mm:ss.ffff"
    static std::string GetDateTimeString(const platform::DateTime& dt);
    // "yyyyMMddHHmmss"
    static std::string GetSimpleStampString(const platform::DateTime& dt);
    // Exact parse of "yyyyMMddHHmmss" (14 ASCII digits, a real calendar time). Empty text gives the
    // empty date-time quietly; any other text that does not parse gives it after the failure hook.
    static platform::DateTime DateTimeFromSimpleStampString(std::string_view dts);

    static bool IsSameMonth(const platform::DateTime& a, const platform::DateTime& b);
    static bool IsSameDay(const platform::DateTime& a, const platform::DateTime& b);
    // Whole days from the midnight of dt2's day to the midnight of dt1's day.
    static int GetSpanDays(const platform::DateTime& dt1, const platform::DateTime& dt2);

    // "" (no text) for the empty date-time; otherwise dt written with `format` ("yyyyMMdd" when null).
    static std::string GetDateString(const platform::DateTime& dt, const char* format = nullptr);

    // Custom date-time patterns of the invariant culture: y..yyyyy, M MM MMM MMMM, d dd ddd dddd,
    // H HH h hh, m mm, s ss, f..fffffff, F..FFFFFFF, t tt, literal text in '...' or "...", a
    // backslash escapes one character; any other character stands as written.
    static std::string Format(const platform::DateTime& dt, std::string_view pattern);
};
