#pragma once
// An editable span (days, hours, minutes, seconds) that the kit's deal sales turn into a time span.

#include "platform/core/DateTime.h"

namespace Kesh {

struct TimeSpanHolder {
    int days = 0;
    int hours = 3;
    int minutes = 0;
    int seconds = 0;

    platform::TimeSpan GetTimeSpan() const;
};

}  // namespace Kesh
