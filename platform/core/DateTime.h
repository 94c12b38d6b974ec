#pragma once
// Local wall-clock date-times and time spans with 100 ns ticks.
//
// A DateTime carries no zone: it is the wall-clock reading of the machine's local time, counted in
// ticks from 0001-01-01 00:00:00 of the proleptic Gregorian calendar. Its smallest value (ticks 0)
// stands for "not set" throughout the app.
//
// Construction from parts validates them: the constructor throws std::out_of_range for a part out of
// range, Create returns none instead. Arithmetic that leaves 0001-01-01 .. 9999-12-31 23:59:59.9999999
// throws std::out_of_range as well.

#include <compare>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

namespace platform {

class TimeSpan {
public:
    static constexpr int64_t TicksPerMillisecond = 10'000;
    static constexpr int64_t TicksPerSecond = 1000 * TicksPerMillisecond;
    static constexpr int64_t TicksPerMinute = 60 * TicksPerSecond;
    static constexpr int64_t TicksPerHour = 60 * TicksPerMinute;
    static constexpr int64_t TicksPerDay = 24 * TicksPerHour;

    constexpr TimeSpan() = default;
    constexpr explicit TimeSpan(int64_t ticks) : m_ticks(ticks) {}
    // days, hours, minutes, seconds and milliseconds added together (each may be negative)
    constexpr TimeSpan(int64_t days, int64_t hours, int64_t minutes, int64_t seconds,
                       int64_t milliseconds = 0)
        : m_ticks(days * TicksPerDay + hours * TicksPerHour + minutes * TicksPerMinute +
                  seconds * TicksPerSecond + milliseconds * TicksPerMillisecond) {}

    static constexpr TimeSpan FromTicks(int64_t ticks) { return TimeSpan(ticks); }
    // Rounded to the nearest tick; std::out_of_range for NaN or a value beyond the tick range.
    static TimeSpan FromDays(double days);
    static TimeSpan FromHours(double hours);
    static TimeSpan FromMinutes(double minutes);
    static TimeSpan FromSeconds(double seconds);
    static TimeSpan FromMilliseconds(double milliseconds);

    static const TimeSpan Zero;
    static const TimeSpan MinValue;
    static const TimeSpan MaxValue;

    constexpr int64_t Ticks() const { return m_ticks; }
    // Parts, truncated toward zero; they carry the sign of the span.
    constexpr int64_t Days() const { return m_ticks / TicksPerDay; }
    constexpr int Hours() const { return static_cast<int>((m_ticks / TicksPerHour) % 24); }
    constexpr int Minutes() const { return static_cast<int>((m_ticks / TicksPerMinute) % 60); }
    constexpr int Seconds() const { return static_cast<int>((m_ticks / TicksPerSecond) % 60); }
    constexpr int Milliseconds() const { return static_cast<int>((m_ticks / TicksPerMillisecond) % 1000); }

    constexpr double TotalDays() const { return static_cast<double>(m_ticks) / TicksPerDay; }
    constexpr double TotalHours() const { return static_cast<double>(m_ticks) / TicksPerHour; }
    constexpr double TotalMinutes() const { return static_cast<double>(m_ticks) / TicksPerMinute; }
    constexpr double TotalSeconds() const { return static_cast<double>(m_ticks) / TicksPerSecond; }
    constexpr double TotalMilliseconds() const { return static_cast<double>(m_ticks) / TicksPerMillisecond; }

    constexpr TimeSpan operator-() const { return TimeSpan(-m_ticks); }
    constexpr TimeSpan operator+(TimeSpan o) const { return TimeSpan(m_ticks + o.m_ticks); }
    constexpr TimeSpan operator-(TimeSpan o) const { return TimeSpan(m_ticks - o.m_ticks); }
    TimeSpan& operator+=(TimeSpan o) {
        m_ticks += o.m_ticks;
        return *this;
    }
    TimeSpan& operator-=(TimeSpan o) {
        m_ticks -= o.m_ticks;
        return *this;
    }
    constexpr auto operator<=>(const TimeSpan&) const = default;

    // "[-][d.]hh:mm:ss[.fffffff]"
    std::string ToString() const;

private:
    int64_t m_ticks = 0;
};

inline constexpr TimeSpan TimeSpan::Zero{0};
inline constexpr TimeSpan TimeSpan::MinValue{INT64_MIN};
inline constexpr TimeSpan TimeSpan::MaxValue{INT64_MAX};

enum class DayOfWeek { Sunday = 0, Monday, Tuesday, Wednesday, Thursday, Friday, Saturday };

class DateTime {
public:
    static constexpr int64_t MaxTicks = 3'155'378'975'999'999'999;  // 9999-12-31 23:59:59.9999999

    // The empty date-time (ticks 0).
    constexpr DateTime() = default;
    // Throws std::out_of_range when a part is out of range (month 1-12, day 1..DaysInMonth, hour 0-23,
    // minute and second 0-59, millisecond 0-999, year 1-9999).
    DateTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int millisecond = 0);
    // none when a part is out of range
    static std::optional<DateTime> Create(int year, int month, int day, int hour = 0, int minute = 0,
                                          int second = 0, int millisecond = 0);
    // Throws std::out_of_range outside 0..MaxTicks.
    static DateTime FromTicks(int64_t ticks);

    static const DateTime MinValue;
    static const DateTime MaxValue;
    static const DateTime UnixEpoch;  // 1970-01-01 00:00:00

    // The machine's local wall clock (localtime_r), or the innermost ClockOverride's value.
    static DateTime Now();
    // The UTC clock; under a ClockOverride, its local value less its UTC offset.
    static DateTime UtcNow();
    // Now() - UtcNow() taken from one reading of the clock (the override's offset under a ClockOverride).
    static TimeSpan LocalUtcOffset();
    static DateTime Today() { return Now().Date(); }

    static bool IsLeapYear(int year);
    // Throws std::out_of_range for a month outside 1-12 or a year outside 1-9999.
    static int DaysInMonth(int year, int month);

    constexpr int64_t Ticks() const { return m_ticks; }
    constexpr bool IsEmpty() const { return m_ticks == 0; }

    int Year() const;
    int Month() const;
    int Day() const;
    int Hour() const { return static_cast<int>((m_ticks / TimeSpan::TicksPerHour) % 24); }
    int Minute() const { return static_cast<int>((m_ticks / TimeSpan::TicksPerMinute) % 60); }
    int Second() const { return static_cast<int>((m_ticks / TimeSpan::TicksPerSecond) % 60); }
    int Millisecond() const { return static_cast<int>((m_ticks / TimeSpan::TicksPerMillisecond) % 1000); }
    // ticks within the second, 0-9'999'999
    int TickOfSecond() const { return static_cast<int>(m_ticks % TimeSpan::TicksPerSecond); }
    platform::DayOfWeek DayOfWeek() const;
    int DayOfYear() const;  // 1-366
    DateTime Date() const { return DateTime(m_ticks - m_ticks % TimeSpan::TicksPerDay, Raw{}); }
    TimeSpan TimeOfDay() const { return TimeSpan(m_ticks % TimeSpan::TicksPerDay); }
    // year, month and day in one pass
    void GetDate(int& year, int& month, int& day) const;

    // All throw std::out_of_range when the result leaves the representable range. The fractional
    // forms round to the nearest tick.
    DateTime Add(TimeSpan span) const { return AddTicks(span.Ticks()); }
    DateTime AddTicks(int64_t ticks) const;
    DateTime AddMilliseconds(double ms) const;
    DateTime AddSeconds(double seconds) const;
    DateTime AddMinutes(double minutes) const;
    DateTime AddHours(double hours) const;
    DateTime AddDays(double days) const;
    // Calendar months and years; the day is capped at the last day of the resulting month.
    DateTime AddMonths(int months) const;
    DateTime AddYears(int years) const;

    DateTime operator+(TimeSpan s) const { return AddTicks(s.Ticks()); }
    DateTime operator-(TimeSpan s) const;
    TimeSpan operator-(DateTime o) const { return TimeSpan(m_ticks - o.m_ticks); }
    constexpr auto operator<=>(const DateTime&) const = default;

    // Unix time on the machine's local zone: the value is taken as local wall-clock time (mktime,
    // daylight saving resolved by the zone rules) and the result is the real instant's Unix count.
    int64_t ToUnixTimeSeconds() const;
    int64_t ToUnixTimeMilliseconds() const;
    // The local wall-clock reading (localtime_r) of a Unix instant.
    static DateTime FromUnixTimeSeconds(int64_t seconds);
    static DateTime FromUnixTimeMilliseconds(int64_t milliseconds);

    // "yyyy-MM-ddTHH:mm:ss.fffffff"
    std::string ToIsoString() const;

private:
    struct Raw {};
    constexpr DateTime(int64_t ticks, Raw) : m_ticks(ticks) {}
    friend class ClockOverride;

    int64_t m_ticks = 0;
};

inline constexpr DateTime DateTime::MinValue{0, DateTime::Raw{}};
inline constexpr DateTime DateTime::MaxValue{DateTime::MaxTicks, DateTime::Raw{}};
inline constexpr DateTime DateTime::UnixEpoch{621'355'968'000'000'000, DateTime::Raw{}};

// Replaces the clock behind DateTime::Now / UtcNow for the whole process while it lives, so code on
// worker threads sees the same time as the test. Overrides nest: destroying one restores the one that
// was in force when it was made (destroy them in reverse order). Reading and moving an override's
// time is safe from any thread.
class ClockOverride {
public:
    using Source = std::function<DateTime()>;

    // A stopped clock at `localNow`; Set and Advance move it. UtcNow is the local time less `utcOffset`.
    explicit ClockOverride(DateTime localNow, TimeSpan utcOffset = TimeSpan::Zero);
    // A clock whose local time comes from `source` (called on any thread that asks for the time).
    explicit ClockOverride(Source source, TimeSpan utcOffset = TimeSpan::Zero);
    ~ClockOverride();
    ClockOverride(const ClockOverride&) = delete;
    ClockOverride& operator=(const ClockOverride&) = delete;

    // For a stopped clock: sets or moves its time (no effect on a source clock).
    void Set(DateTime localNow);
    void Advance(TimeSpan span);
    DateTime Current() const;

    struct State;

private:
    std::shared_ptr<State> m_state;
    std::shared_ptr<State> m_previous;
};

std::ostream& operator<<(std::ostream& os, const DateTime& dt);
std::ostream& operator<<(std::ostream& os, const TimeSpan& ts);

}  // namespace platform
