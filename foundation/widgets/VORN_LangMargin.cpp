/*
 * Reads the device's language zone once at start and writes the matching rows straight into the
 * object's RectTransform, one edge or one size component per row.
 */
#include "foundation/widgets/VORN_LangMargin.h"

#include "foundation/widgets/RectTransformExtensions.h"
#include "platform/runtime/GameObject.h"

void VORN_LangMargin::Start() {
    Apply(GameUtils::GetSystemLanguageType());
}

void VORN_LangMargin::Apply(LANGUAGE_TYPE zone) {
    // Rows default to zone NONE, so without this return a call with NONE would match every row
    // left unset.
    if (zone == LANGUAGE_TYPE::NONE) return;
    platform::RectTransform& rect = transform();
    for (const LanguageMargin& row : Configs) {
        if (row.LangType != zone) continue;
        switch (row.MarginType) {
            case SIZE_TYPE::TOP:
                RectTransformExtensions::SetTop(rect, row.Size);
                break;
            case SIZE_TYPE::BOTTOM:
                RectTransformExtensions::SetBottom(rect, row.Size);
                break;
            case SIZE_TYPE::LEFT:
                RectTransformExtensions::SetLeft(rect, row.Size);
                break;
            case SIZE_TYPE::RIGHT:
                RectTransformExtensions::SetRight(rect, row.Size);
                break;
            case SIZE_TYPE::WIDTH:
                // Assigned, not added, so applying the same zone twice gives the same width and
                // leaves the height alone.
                rect.sizeDelta.x = row.Size;
                break;
            case SIZE_TYPE::HEIGHT:
                rect.sizeDelta.y = row.Size;
                break;
            case SIZE_TYPE::NONE:
                break;
        }
    }
}
