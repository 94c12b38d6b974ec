/*
 * Pins down how DateTimeHelper turns date-times into stamps, display text and epoch milliseconds,
 * how it reads stamps and epochs back, and how it compares two date-times by day or month. Input
 * that can't be read doesn't throw: the helper returns the empty date-time and reports a title
 * through VORN_FormatHelper's exception listener, which HookRecorder collects for counting. The
 * conversion that depends on the time zone runs under ClockOverride, so its result doesn't depend
 * on the machine's settings.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/core/DateTimeHelper.h"
#include "foundation/core/VORN_FormatHelper.h"
#include "tests/support/StrictMode.h"

using platform::ClockOverride;
using platform::DateTime;
using platform::TimeSpan;
using H = DateTimeHelper;

namespace {

// Collects the titles that reach the failure hook (the tests count them).
struct HookRecorder {
    testing_support::ExpectErrors expected{"DateTimeFrom", 0};
    // Has to be declared before the listener: members are destroyed in reverse order, so the
    // callback is gone before the vector it appends to.
    std::vector<std::string> titles;
    // The callback captures this, so a HookRecorder has to stay where it was built; a copy or move
    // would leave the callback writing to the old object.
    VORN_FormatHelper::ScopedExceptionListener listener{
        [this](std::string_view title, const std::exception*) { titles.emplace_back(title); }};
};

}  // namespace

TEST(DateTimeHelper, StampRoundTrips) {
    DateTime dt(2024, 1, 5, 7, 8, 9, 999);
    // The stamp holds whole seconds, so the 999 milliseconds are cut off and 8:09.999 doesn't
    // become 8:10.
    EXPECT_EQ(H::GetSimpleStampString(dt), "20240105070809");
    EXPECT_EQ(H::DateTimeFromSimpleStampString("20240105070809"), DateTime(2024, 1, 5, 7, 8, 9));
    // The round trip is exact only for whole seconds, so the samples have no fraction. They cover
    // the last second of a month, a leap day and the top of the calendar.
    for (DateTime d :
         {DateTime(2024, 1, 31, 23, 59, 59), DateTime(2024, 2, 29), DateTime(9999, 12, 31, 23, 59, 59)})
        EXPECT_EQ(H::DateTimeFromSimpleStampString(H::GetSimpleStampString(d)), d);
    // the empty date-time has a stamp of its own and reads back as empty
    EXPECT_EQ(H::GetSimpleStampString(DateTime::MinValue), "00010101000000");
    EXPECT_TRUE(H::IsEmpty(H::DateTimeFromSimpleStampString("00010101000000")));
}

TEST(DateTimeHelper, BadStampsGiveTheEmptyDateTime) {
    HookRecorder hook;
    EXPECT_TRUE(H::IsEmpty(H::DateTimeFromSimpleStampString("")));
    EXPECT_TRUE(hook.titles.empty());  // empty text is quiet
    // In order: 13 digits, 15 digits, a letter O for a zero, 30 February, month 13, hour 24, a
    // leading space, year 0 and a minus sign. The last one is 14 characters long, so a length
    // check alone would let it through.
    const char* bad[] = {"2024010507080",   "202401050708090", "2024O105070809",
                         "20240230070809",  "20241305070809",  "20240105240000",
                         " 20240105070809", "00000101000000",  "-2024010507080"};
    for (const char* text : bad) EXPECT_TRUE(H::IsEmpty(H::DateTimeFromSimpleStampString(text))) << text;
    // One report for each bad text, in the order of the calls. ASSERT stops the test here if the
    // count differs, so indexing titles below can't run past the end.
    ASSERT_EQ(hook.titles.size(), std::size(bad));
    EXPECT_EQ(hook.titles[0], "DateTimeFromSimpleStampString: dts=2024010507080");
}

TEST(DateTimeHelper, DateTimeText) {
    // A tick is 100 ns, so 1234500 ticks are 0.12345 s. The four-digit fraction is cut to .1234,
    // not rounded to .1235.
    DateTime dt = DateTime(2024, 1, 31, 23, 59, 59).AddTicks(1234500);  // .12345 s
    EXPECT_EQ(H::GetDateTimeString(dt), "2024/01/31 23:59:59.1234");
    EXPECT_EQ(H::GetDateTimeString(DateTime(5, 2, 3)), "0005/02/03 00:00:00.0000");
}

TEST(DateTimeHelper, DateStrings) {
    DateTime dt(2024, 3, 9, 14, 5, 6, 70);
    EXPECT_EQ(H::GetDateString(dt), "20240309");
    EXPECT_EQ(H::GetDateString(dt, "yyyy/MM/dd HH:mm"), "2024/03/09 14:05");
    // The empty date-time prints as empty text, with or without a custom pattern, whereas its
    // stamp is written out as 00010101000000.
    EXPECT_EQ(H::GetDateString(DateTime::MinValue), "");
    EXPECT_EQ(H::GetDateString(DateTime::MinValue, "yyyy/MM/dd HH:mm"), "");
    // Single letters drop the leading zero, and h counts on the 12-hour clock: 14 becomes 2 with
    // PM.
    EXPECT_EQ(H::Format(dt, "d/M/yy h:m:s tt"), "9/3/24 2:5:6 PM");
    EXPECT_EQ(H::Format(dt, "ddd, dd MMM yyyy"), "Sat, 09 Mar 2024");
    EXPECT_EQ(H::Format(dt, "dddd MMMM"), "Saturday March");
    // For 70 ms, fff keeps the trailing zero (070) while FFFF drops it (07). When the whole
    // fraction is zero, the F form also removes the point before it, as the next check shows.
    EXPECT_EQ(H::Format(dt, "ss.fff ss.FFFF"), "06.070 06.07");
    EXPECT_EQ(H::Format(DateTime(2024, 1, 1), "HH:mm:ss.FFF"), "00:00:00");
    // Text in either kind of quote, and the character after a backslash, is copied as it stands,
    // so this h isn't read as an hour.
    EXPECT_EQ(H::Format(dt, "'at' HH\\h \"x\""), "at 14h x");
}

TEST(DateTimeHelper, EpochMillisecondsOnTheWallClock) {
    // 9000 ticks are 0.9 ms, less than one whole millisecond, so the timestamp stays at 1000.
    DateTime dt = DateTime(1970, 1, 1, 0, 0, 1).AddTicks(9000);  // 1.0009 s
    EXPECT_EQ(H::GetEpochTimestamp(dt), 1000);
    EXPECT_EQ(H::DateTimeFromEpochTimestamp(1000, false), DateTime(1970, 1, 1, 0, 0, 1));
    // This moment is 999.9999 ms before the epoch; rounding down would give -1000.
    EXPECT_EQ(H::GetEpochTimestamp(DateTime(1969, 12, 31, 23, 59, 59).AddTicks(1)), -999);  // toward zero
    DateTime vipEnd(2030, 6, 30, 23, 59, 59, 500);
    EXPECT_EQ(H::DateTimeFromEpochTimestamp(H::GetEpochTimestamp(vipEnd), false), vipEnd);
    // The earliest date-time is still a valid epoch value and converts both ways. One millisecond
    // less is rejected in EpochOutsideTheCalendarIsEmpty.
    EXPECT_EQ(H::GetEpochTimestamp(DateTime::MinValue), -62135596800000);
    EXPECT_EQ(H::DateTimeFromEpochTimestamp(-62135596800000, false), DateTime::MinValue);
}

TEST(DateTimeHelper, EpochConversionAddsTheCurrentOffset) {
    ClockOverride clock(DateTime(2024, 1, 1, 8, 0, 0), TimeSpan::FromHours(8));
    // With true, epoch 0 becomes 08:00 because the overridden offset of 8 hours is added; with
    // false the same clock has no effect.
    EXPECT_EQ(H::DateTimeFromEpochTimestamp(0, true), DateTime(1970, 1, 1, 8, 0, 0));
    EXPECT_EQ(H::DateTimeFromEpochTimestamp(0, false), DateTime(1970, 1, 1));
}

TEST(DateTimeHelper, EpochOutsideTheCalendarIsEmpty) {
    HookRecorder hook;
    // At 10,000 ticks per millisecond the two extremes don't fit in 64-bit ticks, so a range check
    // made after the multiplication would come too late.
    EXPECT_TRUE(H::IsEmpty(H::DateTimeFromEpochTimestamp(INT64_MAX, false)));
    EXPECT_TRUE(H::IsEmpty(H::DateTimeFromEpochTimestamp(INT64_MIN, false)));
    EXPECT_TRUE(H::IsEmpty(H::DateTimeFromEpochTimestamp(-62135596800001, false)));
    EXPECT_EQ(hook.titles.size(), 3u);
}

TEST(DateTimeHelper, DayAndMonthComparisons) {
    // Two minutes apart but across midnight counts as one day: the dates are subtracted, not the
    // times. The sign is first minus second, so swapping the arguments gives -1.
    EXPECT_EQ(H::GetSpanDays(DateTime(2024, 1, 2, 0, 1, 0), DateTime(2024, 1, 1, 23, 59, 0)), 1);
    EXPECT_EQ(H::GetSpanDays(DateTime(2024, 1, 1, 23, 59, 0), DateTime(2024, 1, 2, 0, 1, 0)), -1);
    EXPECT_EQ(H::GetSpanDays(DateTime(2024, 3, 1), DateTime(2024, 2, 28, 12, 0, 0)), 2);  // leap day
    EXPECT_EQ(H::GetSpanDays(DateTime(2025, 1, 1), DateTime(2024, 1, 1)), 366);
    EXPECT_EQ(H::GetSpanDays(DateTime(2024, 5, 5, 1, 0, 0), DateTime(2024, 5, 5, 23, 0, 0)), 0);
    EXPECT_TRUE(H::IsSameDay(DateTime(2024, 5, 5, 0, 0, 0), DateTime(2024, 5, 5, 23, 59, 59)));
    // The year takes part too: equal day and month numbers in different years don't match, and the
    // same holds for IsSameMonth below.
    EXPECT_FALSE(H::IsSameDay(DateTime(2024, 5, 5), DateTime(2023, 5, 5)));
    EXPECT_TRUE(H::IsSameMonth(DateTime(2024, 5, 1), DateTime(2024, 5, 31)));
    EXPECT_FALSE(H::IsSameMonth(DateTime(2024, 5, 1), DateTime(2023, 5, 1)));
    EXPECT_FALSE(H::IsSameMonth(DateTime(2024, 5, 31), DateTime(2024, 6, 1)));
}
