/*
 * Checks calendar dates, time spans and a replaceable clock against fixed expected values. Dates
 * and spans both count 100-nanosecond ticks, so results can be compared exactly. Unix time
 * conversions go through the process's local zone, which ZoneScope sets before the first
 * conversion and restores when the test ends. The clock tests install a ClockOverride, read the
 * time through DateTime's static methods and rely on scope exit to bring the earlier clock back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/core/DateTime.h"

using platform::ClockOverride;
using platform::DateTime;
using platform::DayOfWeek;
using platform::TimeSpan;

namespace {

// Runs a test body under a fixed local zone and puts the old one back.
class ZoneScope {
public:
    // Changes process-wide state, so no other thread should read the environment or convert local
    // times while a scope starts or ends.
    explicit ZoneScope(const char* tz) {
        // Copied, because the pointer from getenv may become invalid once setenv replaces the
        // variable.
        if (const char* old = std::getenv("TZ")) m_old = old;
        setenv("TZ", tz, 1);
        // The C library keeps parsed zone data of its own, so conversions can only be relied on to
        // follow the new TZ after tzset.
        tzset();
    }
    ~ZoneScope() {
        // An unset TZ and an empty one are different states, so a variable that was absent is
        // removed again.
        if (m_old)
            setenv("TZ", m_old->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    std::optional<std::string> m_old;
};

}  // namespace

// Tick zero is both the empty value and the minimum, and one millisecond later is no longer empty.
// The maximum is the last tick of year 9999, hence seven nines in the fraction.
TEST(DateTime, EmptyIsTheSmallestValue) {
    DateTime empty;
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_EQ(empty, DateTime::MinValue);
    EXPECT_EQ(empty.Ticks(), 0);
    EXPECT_EQ(empty.Year(), 1);
    EXPECT_EQ(empty.Month(), 1);
    EXPECT_EQ(empty.Day(), 1);
    EXPECT_EQ(empty.DayOfWeek(), DayOfWeek::Monday);
    EXPECT_FALSE(DateTime(1, 1, 1, 0, 0, 0, 1).IsEmpty());
    EXPECT_EQ(DateTime::MaxValue.ToIsoString(), "9999-12-31T23:59:59.9999999");
    EXPECT_EQ(DateTime::UnixEpoch, DateTime(1970, 1, 1));
}

TEST(DateTime, PartsRoundTripOverCalendarEdges) {
    struct Case {
        int y, mo, d, h, mi, s, ms, dayOfYear;
        DayOfWeek dow;
    };
    // Day of year follows from the month lengths: 29 February 2024 is 31 + 29 = 60, and 1 March
    // 1900 is 31 + 28 + 1 = 60 as well.
    const Case cases[] = {
        {2024, 2, 29, 12, 30, 45, 123, 60, DayOfWeek::Thursday},  // leap day
        {2024, 12, 31, 23, 59, 59, 999, 366, DayOfWeek::Tuesday},
        {2023, 12, 31, 0, 0, 0, 0, 365, DayOfWeek::Sunday},
        {2000, 2, 29, 1, 2, 3, 4, 60, DayOfWeek::Tuesday},  // divisible by 400
        {1900, 3, 1, 0, 0, 0, 0, 60, DayOfWeek::Thursday},  // 1900 is not a leap year
        {1970, 1, 1, 0, 0, 0, 0, 1, DayOfWeek::Thursday},
        {9999, 12, 31, 23, 59, 59, 999, 365, DayOfWeek::Friday},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.y * 10000 + c.mo * 100 + c.d);
        DateTime dt(c.y, c.mo, c.d, c.h, c.mi, c.s, c.ms);
        EXPECT_EQ(dt.Year(), c.y);
        EXPECT_EQ(dt.Month(), c.mo);
        EXPECT_EQ(dt.Day(), c.d);
        EXPECT_EQ(dt.Hour(), c.h);
        EXPECT_EQ(dt.Minute(), c.mi);
        EXPECT_EQ(dt.Second(), c.s);
        EXPECT_EQ(dt.Millisecond(), c.ms);
        EXPECT_EQ(dt.DayOfYear(), c.dayOfYear);
        EXPECT_EQ(dt.DayOfWeek(), c.dow);
        EXPECT_EQ(dt.Date(), DateTime(c.y, c.mo, c.d));
        EXPECT_EQ(DateTime::FromTicks(dt.Ticks()), dt);
    }
}

// Create reports bad parts through a result that tests false, while the constructor and FromTicks
// throw.
TEST(DateTime, InvalidPartsAreRejected) {
    EXPECT_FALSE(DateTime::Create(2023, 2, 29));
    EXPECT_FALSE(DateTime::Create(1900, 2, 29));
    EXPECT_TRUE(DateTime::Create(2000, 2, 29));
    EXPECT_FALSE(DateTime::Create(2024, 4, 31));
    EXPECT_FALSE(DateTime::Create(2024, 13, 1));
    EXPECT_FALSE(DateTime::Create(2024, 0, 1));
    EXPECT_FALSE(DateTime::Create(0, 1, 1));
    EXPECT_FALSE(DateTime::Create(10000, 1, 1));
    EXPECT_FALSE(DateTime::Create(2024, 1, 1, 24));
    EXPECT_FALSE(DateTime::Create(2024, 1, 1, 0, 60));
    EXPECT_FALSE(DateTime::Create(2024, 1, 1, 0, 0, -1));
    EXPECT_FALSE(DateTime::Create(2024, 1, 1, 0, 0, 0, 1000));
    EXPECT_THROW(DateTime(2024, 2, 30), std::out_of_range);
    EXPECT_THROW(DateTime::FromTicks(-1), std::out_of_range);
    EXPECT_THROW(DateTime::FromTicks(DateTime::MaxTicks + 1), std::out_of_range);
}

TEST(DateTime, DaysInMonthAndLeapYears) {
    EXPECT_EQ(DateTime::DaysInMonth(2024, 2), 29);
    EXPECT_EQ(DateTime::DaysInMonth(2023, 2), 28);
    EXPECT_EQ(DateTime::DaysInMonth(2100, 2), 28);
    EXPECT_EQ(DateTime::DaysInMonth(2400, 2), 29);
    EXPECT_EQ(DateTime::DaysInMonth(2024, 4), 30);
    EXPECT_EQ(DateTime::DaysInMonth(2024, 12), 31);
    EXPECT_THROW(DateTime::DaysInMonth(2024, 13), std::out_of_range);
    EXPECT_TRUE(DateTime::IsLeapYear(2000));
    EXPECT_FALSE(DateTime::IsLeapYear(1900));
    EXPECT_TRUE(DateTime::IsLeapYear(2024));
}

TEST(DateTime, ArithmeticCrossesMonthAndYearEnds) {
    DateTime d(2024, 2, 28, 23, 0, 0);
    EXPECT_EQ(d.AddHours(1), DateTime(2024, 2, 29));
    EXPECT_EQ(d.AddDays(2), DateTime(2024, 3, 1, 23, 0, 0));
    EXPECT_EQ(DateTime(2023, 2, 28).AddDays(1), DateTime(2023, 3, 1));
    EXPECT_EQ(DateTime(2023, 12, 31, 23, 59, 59, 999).AddMilliseconds(1), DateTime(2024, 1, 1));
    EXPECT_EQ(DateTime(2024, 1, 1).AddSeconds(-1), DateTime(2023, 12, 31, 23, 59, 59));
    EXPECT_EQ(DateTime(2024, 1, 1).AddMinutes(90), DateTime(2024, 1, 1, 1, 30, 0));
    EXPECT_EQ(DateTime(2024, 1, 1).AddDays(0.5), DateTime(2024, 1, 1, 12, 0, 0));
    EXPECT_EQ(DateTime(2024, 1, 1).AddTicks(5).Ticks() - DateTime(2024, 1, 1).Ticks(), 5);
    // A day the target month lacks is cut back to its last day, so 31 January plus one month is 29
    // February in 2024 but 28 February in 2023.
    EXPECT_EQ(DateTime(2024, 1, 31).AddMonths(1), DateTime(2024, 2, 29));
    EXPECT_EQ(DateTime(2023, 1, 31).AddMonths(1), DateTime(2023, 2, 28));
    EXPECT_EQ(DateTime(2024, 3, 15).AddMonths(-3), DateTime(2023, 12, 15));
    EXPECT_EQ(DateTime(2024, 2, 29).AddYears(1), DateTime(2025, 2, 28));
    EXPECT_THROW(DateTime::MaxValue.AddTicks(1), std::out_of_range);
    EXPECT_THROW(DateTime::MinValue.AddMilliseconds(-1), std::out_of_range);
    EXPECT_THROW(DateTime::MinValue - TimeSpan::MinValue, std::out_of_range);
    // 1e300 days fits no 64-bit tick count, and converting an out-of-range double to an integer is
    // undefined, so the limit has to be applied before the conversion.
    EXPECT_THROW(DateTime(2024, 1, 1).AddDays(1e300), std::out_of_range);
}

TEST(DateTime, DifferenceIsATimeSpan) {
    TimeSpan span = DateTime(2024, 3, 1, 6, 30, 15, 250) - DateTime(2024, 2, 28);
    EXPECT_EQ(span.Days(), 2);
    EXPECT_EQ(span.Hours(), 6);
    EXPECT_EQ(span.Minutes(), 30);
    EXPECT_EQ(span.Seconds(), 15);
    EXPECT_EQ(span.Milliseconds(), 250);
    // 2 * 24 + 6 hours, plus 30 / 60, plus 15.25 / 3600.
    EXPECT_DOUBLE_EQ(span.TotalHours(), 54.50423611111111);
    EXPECT_DOUBLE_EQ((DateTime(2024, 1, 2) - DateTime(2024, 1, 1)).TotalDays(), 1.0);
    // This is -25 hours. It splits toward zero, so days and hours are both -1, while the text
    // carries a single sign in front.
    TimeSpan negative = DateTime(2024, 1, 1) - DateTime(2024, 1, 2, 1, 0, 0);
    EXPECT_EQ(negative.Days(), -1);
    EXPECT_EQ(negative.Hours(), -1);
    EXPECT_EQ(negative.ToString(), "-1.01:00:00");
    EXPECT_LT(DateTime(2024, 1, 1), DateTime(2024, 1, 1, 0, 0, 0, 1));
    EXPECT_EQ(DateTime(2024, 1, 1) + TimeSpan::FromSeconds(1.5), DateTime(2024, 1, 1, 0, 0, 1, 500));
}

TEST(TimeSpan, FactoriesAndTotals) {
    EXPECT_EQ(TimeSpan::FromSeconds(30).Ticks(), 30 * TimeSpan::TicksPerSecond);
    EXPECT_EQ(TimeSpan::FromMinutes(1.5), TimeSpan(0, 0, 1, 30));
    EXPECT_EQ(TimeSpan::FromHours(25), TimeSpan(1, 1, 0, 0));
    EXPECT_EQ(TimeSpan::FromDays(-1), -TimeSpan(1, 0, 0, 0));
    // 0.00005 ms is half of a 0.0001 ms tick, and the half rounds up to 1.
    EXPECT_EQ(TimeSpan::FromMilliseconds(0.00005).Ticks(), 1);  // nearest tick
    EXPECT_DOUBLE_EQ(TimeSpan(0, 0, 0, 1, 500).TotalSeconds(), 1.5);
    EXPECT_DOUBLE_EQ(TimeSpan(0, 0, 2, 0).TotalMilliseconds(), 120000.0);
    EXPECT_EQ(TimeSpan(1, 2, 3, 4, 5).ToString(), "1.02:03:04.0050000");
    // NaN compares false with both limits, so a check for "too small or too large" alone would let
    // it through.
    EXPECT_THROW(TimeSpan::FromDays(std::nan("")), std::out_of_range);
    EXPECT_THROW(TimeSpan::FromDays(1e20), std::out_of_range);
}

TEST(DateTime, UnixConversionsUseTheLocalZone) {
    // POSIX zone strings count hours west of UTC, so the minus sign means eight hours ahead.
    ZoneScope zone("CST-8");  // UTC+8, no daylight saving
    DateTime local(2024, 1, 5, 7, 8, 9, 456);
    int64_t s = local.ToUnixTimeSeconds();
    EXPECT_EQ(s, 1704409689);  // 2024-01-04 23:08:09 UTC
    EXPECT_EQ(local.ToUnixTimeMilliseconds(), 1704409689456);
    EXPECT_EQ(DateTime::FromUnixTimeSeconds(s), DateTime(2024, 1, 5, 7, 8, 9));
    EXPECT_EQ(DateTime::FromUnixTimeMilliseconds(local.ToUnixTimeMilliseconds()), local);
    EXPECT_EQ(DateTime::FromUnixTimeSeconds(0), DateTime(1970, 1, 1, 8, 0, 0));
    // before 1970 the millisecond part still counts forward within its second
    EXPECT_EQ(DateTime::FromUnixTimeMilliseconds(-28800001), DateTime(1969, 12, 31, 23, 59, 59, 999));
    // The value has to split downward into second -28801 plus 999 ms; truncating toward zero would
    // give second -28800 and a part of -1 ms.
    EXPECT_EQ(DateTime(1969, 12, 31, 23, 59, 59, 999).ToUnixTimeMilliseconds(), -28800001);
}

TEST(DateTime, UnixRoundTripAcrossDaylightSaving) {
    ZoneScope zone("EST5EDT,M3.2.0,M11.1.0");
    // The samples avoid 02:00 to 02:59 on 10 March, which does not exist in this zone, and 01:00
    // to 01:59 on 3 November, which happens twice and has no single Unix time.
    for (DateTime d :
         {DateTime(2024, 3, 10, 1, 59, 59), DateTime(2024, 3, 10, 3, 0, 0), DateTime(2024, 7, 1, 12, 0, 0),
          DateTime(2024, 11, 3, 0, 30, 0), DateTime(2024, 12, 1, 12, 0, 0, 5)}) {
        SCOPED_TRACE(d.ToIsoString());
        EXPECT_EQ(DateTime::FromUnixTimeMilliseconds(d.ToUnixTimeMilliseconds()), d);
    }
    EXPECT_EQ(DateTime(2024, 7, 1, 12, 0, 0).ToUnixTimeSeconds() -
                  DateTime(2024, 7, 1, 11, 0, 0).ToUnixTimeSeconds(),
              3600);
    EXPECT_EQ(DateTime(2024, 7, 1).ToUnixTimeSeconds(), 1719806400);  // 04:00 UTC in summer time
}

TEST(DateTime, NowFollowsTheMachineClock) {
    ZoneScope zone("CST-8");
    // The two UTC readings bracket the local one, so the bounds can be exactly 8 hours with no
    // tolerance, provided the machine clock is not set back in between.
    DateTime before = DateTime::UtcNow();
    DateTime now = DateTime::Now();
    DateTime after = DateTime::UtcNow();
    EXPECT_GE(now - before, TimeSpan::FromHours(8));
    EXPECT_LE(now - after, TimeSpan::FromHours(8));
    EXPECT_EQ(DateTime::LocalUtcOffset(), TimeSpan::FromHours(8));
    // FromUnixTimeSeconds yields local time, so the difference is about -8 hours and adding 8
    // brings it near zero.
    EXPECT_LT(DateTime::UtcNow() - DateTime::FromUnixTimeSeconds(std::time(nullptr)) + TimeSpan::FromHours(8),
              TimeSpan::FromSeconds(5));
}

TEST(ClockOverride, FixedClockIsSeenOnEveryThreadAndNests) {
    DateTime fixed(2024, 1, 31, 23, 59, 59);
    {
        // The fixed time is local, and UtcNow subtracts the offset: 23:59:59 becomes 15:59:59.
        ClockOverride clock(fixed, TimeSpan::FromHours(8));
        EXPECT_EQ(DateTime::Now(), fixed);
        EXPECT_EQ(DateTime::UtcNow(), DateTime(2024, 1, 31, 15, 59, 59));
        EXPECT_EQ(DateTime::LocalUtcOffset(), TimeSpan::FromHours(8));
        DateTime seen;
        std::thread([&] { seen = DateTime::Now(); }).join();
        EXPECT_EQ(seen, fixed);

        clock.Advance(TimeSpan::FromSeconds(1));
        EXPECT_EQ(DateTime::Now(), DateTime(2024, 2, 1));
        EXPECT_EQ(DateTime::Today(), DateTime(2024, 2, 1));
        {
            int calls = 0;
            // The callable runs once per reading, hence two calls below. With no offset given,
            // local time and UTC agree.
            ClockOverride inner([&] {
                ++calls;
                return DateTime(2000, 1, 1);
            });
            EXPECT_EQ(DateTime::Now(), DateTime(2000, 1, 1));
            EXPECT_EQ(DateTime::UtcNow(), DateTime(2000, 1, 1));
            EXPECT_EQ(calls, 2);
        }
        // The outer clock resumes with its earlier advance kept.
        EXPECT_EQ(DateTime::Now(), DateTime(2024, 2, 1));
        clock.Set(DateTime(2030, 6, 1));
        EXPECT_EQ(clock.Current(), DateTime(2030, 6, 1));
        EXPECT_EQ(DateTime::Now(), DateTime(2030, 6, 1));
    }
    EXPECT_GT(DateTime::Now(), DateTime(2020, 1, 1));  // the machine clock again
}

TEST(ClockOverride, ConcurrentReadersAndAdvances) {
    ClockOverride clock(DateTime(2024, 1, 1));
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&] {
            for (int k = 0; k < 1000; ++k) {
                // Four threads times 1000 steps of 1 ms is 4000 ms, so the clock must end at
                // exactly 00:00:04; an advance lost to a race would leave it short.
                clock.Advance(TimeSpan::FromMilliseconds(1));
                (void)DateTime::Now();
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(DateTime::Now(), DateTime(2024, 1, 1, 0, 0, 4));
}
