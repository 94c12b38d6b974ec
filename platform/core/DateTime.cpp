/*
 * Converts between 100 ns tick counts and calendar fields, does range-checked date arithmetic and
 * reads the clock. Parts pass through Create into a day count times TicksPerDay plus the time of
 * day; GetDate walks that count back to year, month and day. The Unix conversions and Now take the
 * zone rules from mktime and localtime_r, so their results depend on the machine's zone. Now,
 * UtcNow and LocalUtcOffset first look for the innermost ClockOverride, held in one mutex-guarded
 * global that its constructor fills and its destructor restores.
 */
#include "platform/core/DateTime.h"

#include <atomic>
#include <cerrno>
#include <cmath>
#include <ctime>
#include <mutex>
#include <stdexcept>

#include <fmt/format.h>

namespace platform {

namespace {

// Days before each month, indexed by month - 1. The thirteenth entry is the year's length, so
// table[month] - table[month - 1] works for December too and the month search in GetDate has an
// end.
constexpr int kDaysToMonth365[13] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365};
constexpr int kDaysToMonth366[13] = {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335, 366};
// The cycle lengths nest: a century is 25 * 1461 - 1 = 36524 days, as its last year is not leap,
// and four centuries plus the leap day of the 400th year make 146097.
constexpr int64_t kDaysPer400Years = 146097;
constexpr int64_t kDaysPer100Years = 36524;
constexpr int64_t kDaysPer4Years = 1461;

bool ValidDate(int year, int month, int day) {
    // The year and month must be tested before DaysInMonth is called, since it throws for them
    // while Create has to return none.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1) return false;
    return day <= DateTime::DaysInMonth(year, month);
}

// Days from 0001-01-01 to the given (valid) date.
int64_t DaysFromCivil(int year, int month, int day) {
    const int* table = DateTime::IsLeapYear(year) ? kDaysToMonth366 : kDaysToMonth365;
    int64_t y = year - 1;
    // Only the completed years add leap days here; the table covers the current one. For
    // 1970-01-01 this is 1969 * 365 + 492 - 19 + 4 = 719162 days, which times TicksPerDay gives
    // UnixEpoch.
    return y * 365 + y / 4 - y / 100 + y / 400 + table[month - 1] + day - 1;
}

int64_t RoundTicks(double value, int64_t scale) {
    double ticks = value * static_cast<double>(scale);
    // Halves round away from zero, so 2.5 ticks become 3 and -2.5 become -3.
    ticks = ticks >= 0 ? std::floor(ticks + 0.5) : std::ceil(ticks - 0.5);
    // 2^63 is exactly representable; anything at or beyond it (or NaN) does not fit.
    if (!(ticks > -9223372036854775808.0 && ticks < 9223372036854775808.0))
        throw std::out_of_range("time value out of range");
    return static_cast<int64_t>(ticks);
}

DateTime FromTm(const std::tm& tm, int64_t subSecondTicks) {
    // A tm counts years from 1900 and months from 0. Second 60, a leap second, is folded into 59
    // because Create accepts no more than that.
    auto d = DateTime::Create(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min,
                              tm.tm_sec > 59 ? 59 : tm.tm_sec);
    if (!d) throw std::out_of_range("local time out of range");
    return d->AddTicks(subSecondTicks);
}

}  // namespace

// ---- TimeSpan

TimeSpan TimeSpan::FromDays(double days) {
    return TimeSpan(RoundTicks(days, TicksPerDay));
}
TimeSpan TimeSpan::FromHours(double hours) {
    return TimeSpan(RoundTicks(hours, TicksPerHour));
}
TimeSpan TimeSpan::FromMinutes(double minutes) {
    return TimeSpan(RoundTicks(minutes, TicksPerMinute));
}
TimeSpan TimeSpan::FromSeconds(double seconds) {
    return TimeSpan(RoundTicks(seconds, TicksPerSecond));
}
TimeSpan TimeSpan::FromMilliseconds(double ms) {
    return TimeSpan(RoundTicks(ms, TicksPerMillisecond));
}

std::string TimeSpan::ToString() const {
    bool negative = m_ticks < 0;
    // Negating in unsigned arithmetic gives the right magnitude even for INT64_MIN, which has no
    // positive int64_t counterpart.
    uint64_t t = negative ? 0 - static_cast<uint64_t>(m_ticks) : static_cast<uint64_t>(m_ticks);
    uint64_t days = t / TicksPerDay;
    uint64_t rest = t % TicksPerDay;
    std::string out = negative ? "-" : "";
    if (days) out += fmt::format("{}.", days);
    out += fmt::format("{:02}:{:02}:{:02}", rest / TicksPerHour, rest / TicksPerMinute % 60,
                       rest / TicksPerSecond % 60);
    // The fraction appears only when it is not zero, always with seven digits: -1.5 seconds gives
    // "-00:00:01.5000000".
    if (rest % TicksPerSecond) out += fmt::format(".{:07}", rest % TicksPerSecond);
    return out;
}

// ---- DateTime

DateTime::DateTime(int year, int month, int day, int hour, int minute, int second, int millisecond) {
    auto d = Create(year, month, day, hour, minute, second, millisecond);
    if (!d) throw std::out_of_range("invalid date-time parts");
    m_ticks = d->m_ticks;
}

std::optional<DateTime> DateTime::Create(int year, int month, int day, int hour, int minute, int second,
                                         int millisecond) {
    if (!ValidDate(year, month, day)) return std::nullopt;
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || millisecond < 0 ||
        millisecond > 999)
        return std::nullopt;
    int64_t ticks = DaysFromCivil(year, month, day) * TimeSpan::TicksPerDay + hour * TimeSpan::TicksPerHour +
                    minute * TimeSpan::TicksPerMinute + second * TimeSpan::TicksPerSecond +
                    millisecond * TimeSpan::TicksPerMillisecond;
    return DateTime(ticks, Raw{});
}

// The Raw constructor checks nothing, so a tick count from outside has to pass this test to keep
// m_ticks within 0..MaxTicks, which the arithmetic below relies on.
DateTime DateTime::FromTicks(int64_t ticks) {
    if (ticks < 0 || ticks > MaxTicks) throw std::out_of_range("ticks out of range");
    return DateTime(ticks, Raw{});
}

bool DateTime::IsLeapYear(int year) {
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int DateTime::DaysInMonth(int year, int month) {
    if (month < 1 || month > 12 || year < 1 || year > 9999) throw std::out_of_range("invalid year or month");
    const int* table = IsLeapYear(year) ? kDaysToMonth366 : kDaysToMonth365;
    return table[month] - table[month - 1];
}

// Peels off 400-, 100-, 4- and 1-year blocks in turn, leaving in n the zero-based day of the year.
void DateTime::GetDate(int& year, int& month, int& day) const {
    int64_t n = m_ticks / TimeSpan::TicksPerDay;
    int64_t y400 = n / kDaysPer400Years;
    n -= y400 * kDaysPer400Years;
    int64_t y100 = n / kDaysPer100Years;
    // The last day of a 400-year cycle is the extra leap day: n = 146096 divided by 36524 gives 4,
    // a fifth century that does not exist. Capping at 3 keeps 0400-12-31 in year 400.
    if (y100 == 4) y100 = 3;
    n -= y100 * kDaysPer100Years;
    int64_t y4 = n / kDaysPer4Years;
    n -= y4 * kDaysPer4Years;
    int64_t y1 = n / 365;
    // Same cap for the last day of a leap year, where n = 1460 divided by 365 gives 4.
    if (y1 == 4) y1 = 3;
    n -= y1 * 365;
    year = static_cast<int>(y400 * 400 + y100 * 100 + y4 * 4 + y1 + 1);
    const int* table = IsLeapYear(year) ? kDaysToMonth366 : kDaysToMonth365;
    // No month is longer than 31 days, so n / 32 + 1 is never past the right month and the loop
    // only has to step forward. Day 59 of a common year starts at m = 2 and moves to 3, giving
    // March 1.
    int m = static_cast<int>(n >> 5) + 1;
    while (n >= table[m]) ++m;
    month = m;
    day = static_cast<int>(n - table[m - 1] + 1);
}

int DateTime::Year() const {
    int y, m, d;
    GetDate(y, m, d);
    return y;
}

int DateTime::Month() const {
    int y, m, d;
    GetDate(y, m, d);
    return m;
}

int DateTime::Day() const {
    int y, m, d;
    GetDate(y, m, d);
    return d;
}

// The added day lines day 0 up with an enum that starts at Sunday = 0. For 1970-01-01, 719163 % 7
// = 4, a Thursday.
platform::DayOfWeek DateTime::DayOfWeek() const {
    // 0001-01-01 was a Monday.
    return static_cast<platform::DayOfWeek>((m_ticks / TimeSpan::TicksPerDay + 1) % 7);
}

int DateTime::DayOfYear() const {
    int y, m, d;
    GetDate(y, m, d);
    return static_cast<int>(m_ticks / TimeSpan::TicksPerDay - DaysFromCivil(y, 1, 1)) + 1;
}

DateTime DateTime::AddTicks(int64_t ticks) const {
    // Both limits are computed from m_ticks, which lies in 0..MaxTicks, so neither can overflow,
    // whereas adding first could.
    if (ticks > MaxTicks - m_ticks || ticks < -m_ticks) throw std::out_of_range("date-time out of range");
    return DateTime(m_ticks + ticks, Raw{});
}

DateTime DateTime::operator-(TimeSpan s) const {
    // INT64_MIN cannot be negated in int64_t, and no date is that far from another anyway.
    if (s.Ticks() == INT64_MIN) throw std::out_of_range("date-time out of range");
    return AddTicks(-s.Ticks());
}

DateTime DateTime::AddMilliseconds(double ms) const {
    return AddTicks(RoundTicks(ms, TimeSpan::TicksPerMillisecond));
}
DateTime DateTime::AddSeconds(double s) const {
    return AddTicks(RoundTicks(s, TimeSpan::TicksPerSecond));
}
DateTime DateTime::AddMinutes(double m) const {
    return AddTicks(RoundTicks(m, TimeSpan::TicksPerMinute));
}
DateTime DateTime::AddHours(double h) const {
    return AddTicks(RoundTicks(h, TimeSpan::TicksPerHour));
}
DateTime DateTime::AddDays(double d) const {
    return AddTicks(RoundTicks(d, TimeSpan::TicksPerDay));
}

DateTime DateTime::AddMonths(int months) const {
    int y, m, d;
    GetDate(y, m, d);
    // Months are counted on one zero-based line, in 64 bits so that any int offset fits.
    // 2024-01-31 plus one month is index 24289, giving year 2024, month 2, and the day is cut from
    // 31 to 29.
    int64_t index = static_cast<int64_t>(y) * 12 + (m - 1) + months;
    // Division truncates toward zero, so a negative index is shifted by 11 first to round down.
    int64_t ny = index >= 0 ? index / 12 : (index - 11) / 12;
    if (ny < 1 || ny > 9999) throw std::out_of_range("date-time out of range");
    int nm = static_cast<int>(index - ny * 12) + 1;
    int nd = std::min(d, DaysInMonth(static_cast<int>(ny), nm));
    // The time of day is carried over unchanged from the original ticks.
    int64_t ticks =
        DaysFromCivil(static_cast<int>(ny), nm, nd) * TimeSpan::TicksPerDay + m_ticks % TimeSpan::TicksPerDay;
    return DateTime(ticks, Raw{});
}

DateTime DateTime::AddYears(int years) const {
    // Keeps years * 12 from overflowing int. The limit is wider than the calendar, so AddMonths
    // still makes the exact range check. February 29 lands on February 28 when the target year is
    // not leap.
    if (years < -10000 || years > 10000) throw std::out_of_range("date-time out of range");
    return AddMonths(years * 12);
}

int64_t DateTime::ToUnixTimeSeconds() const {
    int y, mo, d;
    GetDate(y, mo, d);
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = Hour();
    tm.tm_min = Minute();
    tm.tm_sec = Second();
    // A negative value makes mktime decide from the zone rules whether daylight saving applies.
    tm.tm_isdst = -1;
    errno = 0;
    std::time_t t = std::mktime(&tm);
    // -1 is also the valid result for one second before the Unix epoch, so only a set errno,
    // cleared just before the call, marks a failure.
    if (t == static_cast<std::time_t>(-1) && errno != 0)
        throw std::out_of_range("local time not convertible");
    return static_cast<int64_t>(t);
}

// Ticks below a millisecond are dropped. The milliseconds are added even before 1970, matching the
// downward rounding in FromUnixTimeMilliseconds.
int64_t DateTime::ToUnixTimeMilliseconds() const {
    return ToUnixTimeSeconds() * 1000 + Millisecond();
}

DateTime DateTime::FromUnixTimeSeconds(int64_t seconds) {
    std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    if (!localtime_r(&t, &tm)) throw std::out_of_range("unix time out of range");
    return FromTm(tm, 0);
}

DateTime DateTime::FromUnixTimeMilliseconds(int64_t ms) {
    int64_t seconds = ms / 1000;
    int64_t rest = ms % 1000;
    // Rounds the seconds down so that the remainder is 0..999: -1 ms becomes second -1 with 999
    // ms, since FromTm's fraction counts forward from the second.
    if (rest < 0) {
        rest += 1000;
        --seconds;
    }
    std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    if (!localtime_r(&t, &tm)) throw std::out_of_range("unix time out of range");
    return FromTm(tm, rest * TimeSpan::TicksPerMillisecond);
}

std::string DateTime::ToIsoString() const {
    int y, m, d;
    GetDate(y, m, d);
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:07}", y, m, d, Hour(), Minute(), Second(),
                       TickOfSecond());
}

// ---- clock and overrides

struct ClockOverride::State {
    Source source;                       // empty for a stopped clock
    std::atomic<int64_t> fixedTicks{0};  // the stopped clock's local time
    // Set before the state is published and not changed after, so readers need no lock for it.
    TimeSpan utcOffset;

    DateTime Local() const {
        // A source takes precedence, so fixedTicks is not read while one is set.
        if (source) return source();
        return DateTime::FromTicks(fixedTicks.load(std::memory_order_acquire));
    }
};

namespace {

std::mutex g_clockMutex;
std::shared_ptr<ClockOverride::State> g_clock;  // innermost override, none for the machine clock

std::shared_ptr<ClockOverride::State> CurrentOverride() {
    // Returning a shared_ptr copy keeps the state alive for the caller even if the override is
    // destroyed meanwhile, and lets a source run without the mutex held.
    std::lock_guard lock(g_clockMutex);
    return g_clock;
}

timespec ReadRealtime() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return ts;
}

}  // namespace

DateTime DateTime::Now() {
    if (auto o = CurrentOverride()) return o->Local();
    timespec ts = ReadRealtime();
    std::tm tm{};
    localtime_r(&ts.tv_sec, &tm);
    // Nanoseconds become 100 ns ticks, with the remainder cut off.
    return FromTm(tm, ts.tv_nsec / 100);
}

DateTime DateTime::UtcNow() {
    // Throws std::out_of_range if the local time less the offset falls outside the date range, as
    // with a local time of 0 and a positive offset.
    if (auto o = CurrentOverride()) return o->Local() - o->utcOffset;
    timespec ts = ReadRealtime();
    return UnixEpoch.AddTicks(static_cast<int64_t>(ts.tv_sec) * TimeSpan::TicksPerSecond + ts.tv_nsec / 100);
}

TimeSpan DateTime::LocalUtcOffset() {
    if (auto o = CurrentOverride()) return o->utcOffset;
    timespec ts = ReadRealtime();
    std::tm tm{};
    localtime_r(&ts.tv_sec, &tm);
    // tm_gmtoff counts seconds east of UTC, so a zone two hours ahead gives +7200 seconds.
    return TimeSpan(static_cast<int64_t>(tm.tm_gmtoff) * TimeSpan::TicksPerSecond);
}

ClockOverride::ClockOverride(DateTime localNow, TimeSpan utcOffset) : m_state(std::make_shared<State>()) {
    // The state is filled in completely before g_clock points to it, as other threads may read it
    // from that moment.
    m_state->fixedTicks.store(localNow.Ticks());
    m_state->utcOffset = utcOffset;
    std::lock_guard lock(g_clockMutex);
    m_previous = g_clock;
    g_clock = m_state;
}

ClockOverride::ClockOverride(Source source, TimeSpan utcOffset) : m_state(std::make_shared<State>()) {
    m_state->source = std::move(source);
    m_state->utcOffset = utcOffset;
    std::lock_guard lock(g_clockMutex);
    m_previous = g_clock;
    g_clock = m_state;
}

ClockOverride::~ClockOverride() {
    std::lock_guard lock(g_clockMutex);
    // Reinstates the saved override without checking that this one is still the innermost, hence
    // the need for reverse destruction order.
    g_clock = m_previous;
}

void ClockOverride::Set(DateTime localNow) {
    // Pairs with the acquire load in State::Local.
    m_state->fixedTicks.store(localNow.Ticks(), std::memory_order_release);
}

void ClockOverride::Advance(TimeSpan span) {
    int64_t cur = m_state->fixedTicks.load();
    // A failed exchange reloads cur and the sum is made again, so concurrent Advance calls all
    // take effect. If the new time is out of range, Add throws and the clock stays as it was.
    while (!m_state->fixedTicks.compare_exchange_weak(cur, DateTime::FromTicks(cur).Add(span).Ticks())) {
    }
}

DateTime ClockOverride::Current() const {
    return m_state->Local();
}

std::ostream& operator<<(std::ostream& os, const DateTime& dt) {
    return os << dt.ToIsoString();
}
std::ostream& operator<<(std::ostream& os, const TimeSpan& ts) {
    return os << ts.ToString();
}

}  // namespace platform
