#include "foundation/widgets/AreaFitter.h"

#include <algorithm>

#include "foundation/widgets/RectTransformExtensions.h"
#include "platform/runtime/GameObject.h"

using E = RectTransformExtensions;

platform::GameObject* AreaFitter::Area() {
    if (!m_AreaRect) m_AreaRect = gameObject();
    return m_AreaRect;
}

void AreaFitter::UpdateRect(std::string_view debugTitle) {
    (void)debugTitle;
    platform::GameObject* area = Area();
    if (!area || !Target) return;
    const auto a = E::GetWorldCorners(area->transform());
    const bool left = LeftBorder && E::GetWorldCorners(LeftBorder->transform())[0].x < a[0].x;
    const bool right = RightBorder && E::GetWorldCorners(RightBorder->transform())[2].x > a[2].x;
    // Each marker sticks out past its own edge of the area. (Top and bottom mirror left and right:
    // testing the top marker for lying inside the area and the bottom one against the area's top
    // would rescale every layout that fits and leave one that overflows vertically untouched.)
    const bool top = TopBorder && E::GetWorldCorners(TopBorder->transform())[1].y > a[1].y;
    const bool bottom = BottomBorder && E::GetWorldCorners(BottomBorder->transform())[3].y < a[3].y;
    if (!left && !right && !top && !bottom) return;
    const platform::Vector2 areaSize = E::RectSize(area->transform());
    const platform::Vector2 targetSize = E::RectSize(Target->transform());
    if (targetSize.x <= 0 || targetSize.y <= 0) return;
    const float s = std::min(areaSize.x / targetSize.x, areaSize.y / targetSize.y);
    Target->transform().localScale = {s, s, 0};
}

void AreaFitter::Start() {
    if (platform::GameObject* area = Area()) {
        m_lastSize = E::RectSize(area->transform());
        m_sizeSeen = true;
    }
    UpdateRect("Start");
}

void AreaFitter::Update() {
    platform::GameObject* area = Area();
    if (!area) return;
    const platform::Vector2 size = E::RectSize(area->transform());
    if (m_sizeSeen && size == m_lastSize) return;
    m_lastSize = size;
    m_sizeSeen = true;
    UpdateRect("OnRectTransformDimensionsChange");
}

void AreaFitter::RemapReferences(const platform::CloneMap& map) {
    for (platform::GameObject** p :
         {&m_AreaRect, &LeftBorder, &RightBorder, &TopBorder, &BottomBorder, &Target})
        map.RemapInPlace(*p);
}
