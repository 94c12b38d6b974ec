/*
 * Formats vectors and colours as text with a fixed number of decimals, each through a local buffer
 * whose size bounds what snprintf writes.
 */
#include "platform/runtime/Math.h"

#include <cstdio>

namespace platform {

std::string Vector2::ToString() const {
    char buf[64];
    std::snprintf(buf, sizeof buf, "(%.2f, %.2f)", x, y);
    return buf;
}

std::string Vector3::ToString() const {
    char buf[96];
    std::snprintf(buf, sizeof buf, "(%.2f, %.2f, %.2f)", x, y, z);
    return buf;
}

std::string Color::ToString() const {
    char buf[96];
    std::snprintf(buf, sizeof buf, "RGBA(%.3f, %.3f, %.3f, %.3f)", r, g, b, a);
    return buf;
}

}  // namespace platform
