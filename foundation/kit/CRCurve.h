#pragma once
// A Catmull-Rom path through handle points: it passes through every handle, in order, and its end
// handles are repeated so that the path starts and ends on them.

#include <vector>

#include "platform/runtime/Math.h"

namespace Kesh {

class CRCurve {
public:
    CRCurve() = default;
    explicit CRCurve(std::vector<platform::Vector3> handles);

    const std::vector<platform::Vector3>& Handles() const { return m_handles; }
    void SetHandles(std::vector<platform::Vector3> handles) { m_handles = std::move(handles); }

    // The point at t over the whole path (0: the first handle, 1: the last; t kept within 0..1).
    // A path without handles gives the origin, one with a single handle that handle.
    platform::Vector3 GetPosition(float t) const;

private:
    std::vector<platform::Vector3> m_handles;
};

}  // namespace Kesh
