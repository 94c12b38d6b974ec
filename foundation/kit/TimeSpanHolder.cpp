#include "foundation/kit/TimeSpanHolder.h"

#include <cstdint>
#include <limits>
#include <stdexcept>

namespace Kesh {

platform::TimeSpan TimeSpanHolder::GetTimeSpan() const {
    using platform::TimeSpan;
    // The parts are edited freely; a sum beyond the tick range is refused rather than wrapped.
    __int128 ticks = static_cast<__int128>(days) * TimeSpan::TicksPerDay +
                     static_cast<__int128>(hours) * TimeSpan::TicksPerHour +
                     static_cast<__int128>(minutes) * TimeSpan::TicksPerMinute +
                     static_cast<__int128>(seconds) * TimeSpan::TicksPerSecond;
    if (ticks > std::numeric_limits<int64_t>::max() || ticks < std::numeric_limits<int64_t>::min())
        throw std::out_of_range("TimeSpanHolder: span too long");
    return TimeSpan(static_cast<int64_t>(ticks));
}

}  // namespace Kesh
