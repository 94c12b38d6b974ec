/*
 * Formats and parses date-times by hand under a set of conventions, without using the process
 * locale. Parse drives a Reader, a cursor that only moves forward, and the character after the
 * first number picks the sortable or the month-first form. The fields gather in Parts and become a
 * DateTime in Make, once the whole text has been consumed. Malformed text ends in Bad, which
 * throws, so no partly read date is returned.
 */
#include "foundation/kit/CustomProvider.h"

#include <cstdio>
#include <optional>

namespace Kesh {

namespace {

bool IsSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// A left-to-right reader over the text.
struct Reader {
    std::string_view s;
    size_t i = 0;

    bool End() const { return i >= s.size(); }
    // The '\0' given at the end is no digit, so the digit loops stop there without a bounds check
    // of their own.
    char Peek() const { return End() ? '\0' : s[i]; }
    bool Take(char c) {
        if (Peek() != c) return false;
        ++i;
        return true;
    }
    void SkipSpace() {
        while (!End() && IsSpace(s[i])) ++i;
    }
    // minDigits..maxDigits decimal digits.
    std::optional<int> Number(int minDigits, int maxDigits) {
        int n = 0, v = 0;
        while (n < maxDigits && IsDigit(Peek())) {
            v = v * 10 + (s[i] - '0');
            ++i;
            ++n;
        }
        // A digit left over is an error, not the start of the next field: "123" with a maximum of
        // 2 fails instead of giving 12. The cursor is not moved back on failure.
        if (n < minDigits || IsDigit(Peek())) return std::nullopt;
        return v;
    }
    // Up to seven digits of a fraction as ticks; further digits are dropped.
    std::optional<int> Fraction() {
        int n = 0, ticks = 0;
        while (IsDigit(Peek())) {
            if (n < 7) {
                ticks = ticks * 10 + (s[i] - '0');
                ++n;
            }
            ++i;
        }
        if (n == 0) return std::nullopt;
        // Pads to seven places so that the digits keep their weight: ".25" reads as 25 and becomes
        // 2500000 ticks.
        for (; n < 7; ++n) ticks *= 10;
        return ticks;
    }
    // Ignores the case of ASCII letters. The cursor moves only on a full match, so a second word
    // can be tried at the same place.
    bool TakeWord(std::string_view w) {
        if (s.size() - i < w.size()) return false;
        for (size_t k = 0; k < w.size(); ++k) {
            char a = s[i + k], b = w[k];
            if (a >= 'a' && a <= 'z') a = static_cast<char>(a - 'a' + 'A');
            if (b >= 'a' && b <= 'z') b = static_cast<char>(b - 'a' + 'A');
            if (a != b) return false;
        }
        i += w.size();
        return true;
    }
};

struct Parts {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, ticks = 0;
};

// Being noreturn, this lets callers dereference an optional right after the check that calls it.
[[noreturn]] void Bad(std::string_view text) {
    throw DateTimeFormatError("not a date-time: \"" + std::string(text) + "\"");
}

// "H:mm[:ss[.f]]" into p; false when no time starts here.
bool ReadTime(Reader& r, const DateTimeFormatInfo& info, Parts& p, std::string_view text) {
    // Only this first character decides whether a time is present; a malformed one throws rather
    // than returning false. "6:24" passes, while "6:4" throws because minutes need two digits.
    if (!IsDigit(r.Peek())) return false;
    auto h = r.Number(1, 2);
    if (!h || !r.Take(info.timeSeparator)) Bad(text);
    auto m = r.Number(2, 2);
    if (!m) Bad(text);
    p.hour = *h;
    p.minute = *m;
    if (r.Take(info.timeSeparator)) {
        auto sec = r.Number(2, 2);
        if (!sec) Bad(text);
        p.second = *sec;
        if (r.Take('.')) {
            auto f = r.Fraction();
            if (!f) Bad(text);
            p.ticks = *f;
        }
    }
    return true;
}

platform::DateTime Make(const Parts& p, std::string_view text) {
    // Field ranges are not checked while reading; an empty result from Create becomes the same
    // format error.
    auto dt = platform::DateTime::Create(p.year, p.month, p.day, p.hour, p.minute, p.second);
    if (!dt) Bad(text);
    return dt->AddTicks(p.ticks);
}

}  // namespace

const DateTimeFormatInfo& DateTimeFormatInfo::InvariantInfo() {
    static const DateTimeFormatInfo info;
    return info;
}

std::string DateTimeFormatInfo::FormatGeneral(const platform::DateTime& dt) const {
    int y = 0, mo = 0, d = 0;
    dt.GetDate(y, mo, d);
    char buf[32];
    // The fraction is not written, so a time that is formatted and parsed again loses its part
    // below a second.
    std::snprintf(buf, sizeof buf, "%02d%c%02d%c%04d %02d%c%02d%c%02d", mo, dateSeparator, d, dateSeparator,
                  y, dt.Hour(), timeSeparator, dt.Minute(), timeSeparator, dt.Second());
    return buf;
}

platform::DateTime DateTimeFormatInfo::Parse(std::string_view text) const {
    Reader r{text};
    r.SkipSpace();
    Parts p;
    size_t start = r.i;
    // One to four digits fit both a year and a month. `start` lets the sortable branch count the
    // digits, so "0026-" can begin a year but "26-" cannot.
    auto first = r.Number(1, 4);
    if (!first) Bad(text);
    if (r.Peek() == '-') {
        // sortable form: yyyy-MM-dd[Thh:mm[:ss[.f]]]
        if (r.i - start != 4) Bad(text);
        p.year = *first;
        r.Take('-');
        auto mo = r.Number(2, 2);
        if (!mo || !r.Take('-')) Bad(text);
        auto d = r.Number(2, 2);
        if (!d) Bad(text);
        p.month = *mo;
        p.day = *d;
        // After a 'T' a time must follow; otherwise it is optional and ReadTime's false is
        // ignored.
        if (r.Take('T')) {
            if (!ReadTime(r, *this, p, text)) Bad(text);
        } else {
            r.SkipSpace();
            ReadTime(r, *this, p, text);
        }
    } else {
        // month/day/year [time [AM|PM]]
        p.month = *first;
        if (!r.Take(dateSeparator)) Bad(text);
        auto d = r.Number(1, 2);
        if (!d || !r.Take(dateSeparator)) Bad(text);
        auto y = r.Number(4, 4);
        if (!y) Bad(text);
        p.day = *d;
        p.year = *y;
        r.SkipSpace();
        if (ReadTime(r, *this, p, text)) {
            r.SkipSpace();
            bool am = r.TakeWord(amDesignator);
            bool pm = !am && r.TakeWord(pmDesignator);
            if (am || pm) {
                if (p.hour < 1 || p.hour > 12) Bad(text);
                // The remainder turns 12 into 0 before the afternoon's 12 is added: 12 AM gives 0,
                // 12 PM gives 12 and 3 PM gives 15.
                p.hour = p.hour % 12 + (pm ? 12 : 0);
            }
        }
    }
    r.SkipSpace();
    // Leftover text, such as a zone suffix, is rejected rather than ignored.
    if (!r.End()) Bad(text);
    return Make(p, text);
}

CustomProvider::CustomProvider(std::string culture) : cultureName(std::move(culture)) {
    if (!cultureName.empty()) throw std::invalid_argument("unknown culture \"" + cultureName + "\"");
}

std::shared_ptr<const DateTimeFormatInfo> CustomProvider::GetFormat(const std::type_info& formatType) const {
    if (formatType != typeid(DateTimeFormatInfo)) return nullptr;
    // A copy is made so that setting cultureName leaves the shared invariant instance unchanged.
    auto info = std::make_shared<DateTimeFormatInfo>(DateTimeFormatInfo::InvariantInfo());
    info->cultureName = cultureName;
    return info;
}

}  // namespace Kesh
