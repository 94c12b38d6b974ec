/*
 * Polls the size of its own rectangle but computes the scale from the size of Target. A change of
 * Target alone therefore goes unnoticed by Update and needs a call to UpdateRect or SetDirty.
 */
#include "foundation/widgets/RatioScaleFitter.h"

#include <algorithm>

#include "foundation/widgets/RectTransformExtensions.h"
#include "platform/runtime/GameObject.h"

platform::GameObject* RatioScaleFitter::Rect() {
    if (!m_Rect) m_Rect = gameObject();
    return m_Rect;
}

void RatioScaleFitter::UpdateRect() {
    // Ignores a call that arrives while another is still running, so a rescale cannot re-enter
    // itself.
    if (m_IsUpdating) return;
    platform::GameObject* own = Rect();
    if (!own || !Target || TargetWidth <= 0 || TargetHeight <= 0) return;
    m_IsUpdating = true;
    const platform::Vector2 size = RectTransformExtensions::RectSize(Target->transform());
    if (size.x != TargetWidth || size.y != TargetHeight) {
        // A Target of 1020 x 600 against 1360 x 600 gives min(0.75, 1) = 0.75, the scale at which
        // both sides fit.
        const float s = std::min(size.x / TargetWidth, size.y / TargetHeight);
        own->transform().localScale = {s, s, 0};
    } else {
        own->transform().localScale = {1, 1, 0};
    }
    m_IsUpdating = false;
}

void RatioScaleFitter::Update() {
    platform::GameObject* own = Rect();
    if (!own) return;
    const platform::Vector2 size = RectTransformExtensions::RectSize(own->transform());
    if (m_sizeSeen && size == m_lastSize) return;
    m_lastSize = size;
    m_sizeSeen = true;
    UpdateRect();
}

void RatioScaleFitter::RemapReferences(const platform::CloneMap& map) {
    map.RemapInPlace(m_Rect);
    map.RemapInPlace(Target);
}
