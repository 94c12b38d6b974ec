/*
 * Converts date-times to and from epoch milliseconds and text. The two conversions back to
 * DateTime catch their own failures, report them and return the empty date-time, so callers test
 * with IsEmpty instead of catching. Format interprets the patterns for GetDateTimeString and
 * GetDateString, while the 14-digit stamps have their own fixed-width writer and parser. Month and
 * day names come from constant tables, so the machine's locale plays no part.
 */
#include "foundation/core/DateTimeHelper.h"

#include <stdexcept>

#include <fmt/format.h>

#include "foundation/core/VORN_FormatHelper.h"

using platform::DateTime;
using platform::TimeSpan;

namespace {

constexpr const char* kMonthNames[12] = {"January",   "February", "March",    "April",
                                         "May",       "June",     "July",     "August",
                                         "September", "October",  "November", "December"};
constexpr const char* kDayNames[7] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                      "Thursday", "Friday", "Saturday"};

// The width is a minimum and nothing is cut: 7 at width 2 gives "07", and 2024 at width 2 stays
// "2024".
std::string Padded(int64_t value, size_t width) {
    std::string s = std::to_string(value);
    if (s.size() < width) s.insert(0, width - s.size(), '0');
    return s;
}

}  // namespace

int64_t DateTimeHelper::GetEpochTimestamp(const DateTime& dt) {
    return (dt.Ticks() - DateTime::UnixEpoch.Ticks()) / TimeSpan::TicksPerMillisecond;
}

DateTime DateTimeHelper::DateTimeFromEpochTimestamp(int64_t timestamp, bool cvtUtcToLocal) {
    try {
        DateTime dt = DateTime::UnixEpoch;
        // The bounds are checked before the multiplication below, which could otherwise overflow
        // int64.
        if (timestamp > DateTime::MaxTicks / TimeSpan::TicksPerMillisecond ||
            timestamp < -DateTime::MaxTicks / TimeSpan::TicksPerMillisecond)
            throw std::out_of_range("epoch timestamp out of range");
        dt = dt.AddTicks(timestamp * TimeSpan::TicksPerMillisecond);
        if (cvtUtcToLocal) {
            int64_t offsetMs = DateTime::LocalUtcOffset().Ticks() / TimeSpan::TicksPerMillisecond;
            dt = dt.AddTicks(offsetMs * TimeSpan::TicksPerMillisecond);
        }
        return dt;
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e,
                                        "DateTimeFromEpochTimestamp: timestamp=" + std::to_string(timestamp));
        return DateTime::MinValue;
    }
}

std::string DateTimeHelper::GetDateTimeString(const DateTime& dt) {
    return Format(dt, DATE_TIME_FORMAT);
}

std::string DateTimeHelper::GetSimpleStampString(const DateTime& dt) {
    int y, m, d;
    dt.GetDate(y, m, d);
    // Each field has a fixed width with the largest unit first, so sorting stamps as text sorts
    // them by time. Fractions of a second are lost, so a round trip is exact only to the second.
    return fmt::format("{:04}{:02}{:02}{:02}{:02}{:02}", y, m, d, dt.Hour(), dt.Minute(), dt.Second());
}

DateTime DateTimeHelper::DateTimeFromSimpleStampString(std::string_view dts) {
    if (dts.empty()) return DateTime::MinValue;
    try {
        if (dts.size() != 14) throw std::invalid_argument("a stamp has 14 digits");
        int parts[6] = {};
        const int widths[6] = {4, 2, 2, 2, 2, 2};
        size_t pos = 0;
        for (int i = 0; i < 6; ++i) {
            // pos runs on across the fields, so "20240305143009" is read as 2024, 3, 5, 14, 30 and
            // 9. Checking each character by hand also refuses signs and blanks.
            for (int k = 0; k < widths[i]; ++k, ++pos) {
                char c = dts[pos];
                if (c < '0' || c > '9') throw std::invalid_argument("a stamp holds only digits");
                parts[i] = parts[i] * 10 + (c - '0');
            }
        }
        // Digits alone may still name no real day, as in "20240230000000"; that case joins the
        // same failure path.
        auto dt = DateTime::Create(parts[0], parts[1], parts[2], parts[3], parts[4], parts[5]);
        if (!dt) throw std::invalid_argument("not a calendar time");
        return *dt;
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "DateTimeFromSimpleStampString: dts=" + std::string(dts));
        return DateTime::MinValue;
    }
}

bool DateTimeHelper::IsSameMonth(const DateTime& a, const DateTime& b) {
    int ya, ma, da, yb, mb, db;
    a.GetDate(ya, ma, da);
    b.GetDate(yb, mb, db);
    return ya == yb && ma == mb;
}

bool DateTimeHelper::IsSameDay(const DateTime& a, const DateTime& b) {
    return a.Date() == b.Date();
}

int DateTimeHelper::GetSpanDays(const DateTime& dt1, const DateTime& dt2) {
    // Both times are cut to midnight first, so this counts calendar days and not spans of 24
    // hours. From 23:59 on one day to 00:01 on the next is 1, and the result is negative when dt1
    // is the earlier day.
    return static_cast<int>((dt1.Date() - dt2.Date()).Days());
}

std::string DateTimeHelper::GetDateString(const DateTime& dt, const char* format) {
    // Without this check the empty date-time would be written as a real date in year 1.
    if (IsEmpty(dt)) return "";
    return Format(dt, format ? format : DATE_FORMAT);
}

std::string DateTimeHelper::Format(const DateTime& dt, std::string_view p) {
    int year, month, day;
    dt.GetDate(year, month, day);
    std::string out;
    size_t i = 0;
    while (i < p.size()) {
        char c = p[i];
        // A run of one repeated character forms a single unit of length n, so "yyyyMMdd" is
        // handled in three steps. At the end of the loop n is the number of pattern characters to
        // skip, which is why the quote and backslash cases overwrite it.
        size_t n = 1;
        while (i + n < p.size() && p[i + n] == c) ++n;
        switch (c) {
            case 'y':
                // One or two letters give the year within its century, longer runs the full year:
                // 2005 is "5" for y, "05" for yy and "2005" for yyyy.
                out += n <= 2 ? Padded(year % 100, n) : Padded(year, n);
                break;
            case 'M':
                if (n <= 2)
                    out += Padded(month, n);
                else
                    out += n == 3 ? std::string(kMonthNames[month - 1], 3) : kMonthNames[month - 1];
                break;
            case 'd':
                if (n <= 2) {
                    out += Padded(day, n);
                } else {
                    const char* name = kDayNames[static_cast<int>(dt.DayOfWeek())];
                    out += n == 3 ? std::string(name, 3) : name;
                }
                break;
            case 'H':
                // The pad width is capped at two, so a longer run such as HHH prints the same as
                // HH. The other clock fields follow the same rule.
                out += Padded(dt.Hour(), std::min<size_t>(n, 2));
                break;
            case 'h':
                // Hours 0 and 12 both show as 12, and 13 shows as 1.
                out += Padded(dt.Hour() % 12 == 0 ? 12 : dt.Hour() % 12, std::min<size_t>(n, 2));
                break;
            case 'm':
                out += Padded(dt.Minute(), std::min<size_t>(n, 2));
                break;
            case 's':
                out += Padded(dt.Second(), std::min<size_t>(n, 2));
                break;
            case 'f':
            case 'F': {
                // Padding to seven digits has to come before the cut. Tick 500000 becomes
                // "0500000", so ffff gives "0500"; unpadded it would give "5000". Extra digits are
                // cut, not rounded.
                std::string frac = Padded(dt.TickOfSecond(), 7).substr(0, std::min<size_t>(n, 7));
                if (c == 'F') {
                    while (!frac.empty() && frac.back() == '0') frac.pop_back();
                    // "F" drops a separator dot written just before an all-zero fraction
                    if (frac.empty() && !out.empty() && out.back() == '.') out.pop_back();
                }
                out += frac;
                break;
            }
            case 't': {
                const char* ampm = dt.Hour() < 12 ? "AM" : "PM";
                out += n == 1 ? std::string(ampm, 1) : std::string(ampm);
                break;
            }
            case '\'':
            case '"': {
                // The search starts after the opening quote, and an empty pair writes nothing.
                // Without a closing quote the rest of the pattern is literal, and n then steps
                // past the end, which stops the loop.
                size_t end = p.find(c, i + 1);
                if (end == std::string_view::npos) end = p.size();
                out += p.substr(i + 1, end - i - 1);
                n = end - i + 1;
                break;
            }
            case '\\':
                if (i + 1 < p.size()) out += p[i + 1];
                // Exactly two characters are consumed whatever the run length, so a doubled
                // backslash writes one. A lone backslash at the end writes nothing.
                n = 2;
                break;
            default:
                out.append(n, c);
                break;
        }
        i += n;
    }
    return out;
}
