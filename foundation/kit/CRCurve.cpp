#include "foundation/kit/CRCurve.h"

#include <algorithm>
#include <cmath>

namespace Kesh {

using platform::Vector3;

CRCurve::CRCurve(std::vector<Vector3> handles) : m_handles(std::move(handles)) {}

Vector3 CRCurve::GetPosition(float t) const {
    const int n = static_cast<int>(m_handles.size());
    if (n == 0) return Vector3::zero();
    if (n == 1) return m_handles[0];
    const int segments = n - 1;
    const float s = std::clamp(std::isnan(t) ? 0.0f : t, 0.0f, 1.0f) * static_cast<float>(segments);
    const int i = std::min(static_cast<int>(s), segments - 1);
    const float u = s - static_cast<float>(i);
    auto at = [&](int k) { return m_handles[static_cast<size_t>(std::clamp(k, 0, n - 1))]; };
    const Vector3 p0 = at(i - 1), p1 = at(i), p2 = at(i + 1), p3 = at(i + 2);
    const float u2 = u * u, u3 = u2 * u;
    // The uniform Catmull-Rom spline: 0.5 * (2 p1 + (p2 - p0) u + (2 p0 - 5 p1 + 4 p2 - p3) u^2
    // + (3 p1 - p0 - 3 p2 + p3) u^3).
    return (p1 * 2 + (p2 - p0) * u + (p0 * 2 - p1 * 5 + p2 * 4 - p3) * u2 +
            (p1 * 3 - p0 - p2 * 3 + p3) * u3) *
           0.5f;
}

}  // namespace Kesh
