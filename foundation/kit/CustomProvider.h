#pragma once
// The date-format provider the kit's timers read their stored times back with, and the date-time
// conventions it hands out. Only the invariant culture (name "") is known: month/day/four-digit
// year and a 24-hour clock, "12/20/2026 06:24:39".

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <typeinfo>

#include "platform/core/DateTime.h"

namespace Kesh {

// A text that is not a date-time under the conventions.
class DateTimeFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The provider hands out no date-time conventions, so no text can be converted.
class DateTimeConversionNotSupported : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct DateTimeFormatInfo {
    std::string cultureName;  // "" for the invariant culture
    std::string shortDatePattern = "MM/dd/yyyy";
    std::string longTimePattern = "HH:mm:ss";
    char dateSeparator = '/';
    char timeSeparator = ':';
    std::string amDesignator = "AM";
    std::string pmDesignator = "PM";

    static const DateTimeFormatInfo& InvariantInfo();

    // The general date-and-time form: "MM/dd/yyyy HH:mm:ss" (no fraction, no zone).
    std::string FormatGeneral(const platform::DateTime& dt) const;
    // Reads "M/d/yyyy" with an optional time "H:mm[:ss[.fffffff]]" and an optional AM/PM designator,
    // or the sortable "yyyy-MM-dd[Thh:mm[:ss[.fffffff]]]" form; white space around is ignored.
    // Throws DateTimeFormatError for any other text or a part out of range.
    platform::DateTime Parse(std::string_view text) const;
};

class CustomProvider {
public:
    std::string cultureName;

    // std::invalid_argument for a culture this build does not know.
    explicit CustomProvider(std::string culture);

    // For typeid(DateTimeFormatInfo): the conventions of cultureName; for any other type, null.
    std::shared_ptr<const DateTimeFormatInfo> GetFormat(const std::type_info& formatType) const;
};

}  // namespace Kesh
