/*
 * Turns the safe area, in screen pixels, into edge offsets of the canvas rectangle and derives the
 * canvas's sorting order from the root order the caller passes in. Becoming active computes
 * nothing here but goes through the shared controller, if there is one.
 */
#include "foundation/widgets/CanvasPropertyOverrider.h"

#include <algorithm>
#include <exception>

#include "foundation/core/VORN_FormatHelper.h"
#include "foundation/widgets/RectTransformExtensions.h"
#include "foundation/widgets/SafeAreaController.h"
#include "platform/runtime/Player.h"
#include "platform/runtime/Widgets.h"

void CanvasPropertyOverrider::UpdateCanvasProperty(int rootSortingOrder) {
    if (isSafeCanvas) {
        const platform::PixelRect area = SafeAreaController::ReadSafeArea(player());
        float leftInset = area.x, rightInset = 0;
        // The area's x is applied to one side only: with x = 44, LandscapeRight gives left 0 and
        // right 44, any other orientation left 44 and right 0.
        if (player().System().Orientation() == platform::DeviceOrientation::LandscapeRight) {
            rightInset = area.x;
            leftInset = 0;
        }
        // The safe area's y is its bottom edge; the top inset is the strip above its top edge.
        const float screenHeight = static_cast<float>(player().System().ScreenHeight());
        // Height 1000 with an area at y 20 and 940 high gives 1000 - 960 = 40; an area reaching
        // past the top gives 0.
        const float topInset = std::max(0.0f, screenHeight - (area.y + area.height));
        const float bottomInset = isSkipBottomBorder ? 0 : area.y;
        platform::RectTransform& rect = transform();
        RectTransformExtensions::SetOffsetMin(rect, {isSkipLeftBorder ? 0 : leftInset, bottomInset});
        // Insets from the right and top are negative here, so 40 becomes -40.
        RectTransformExtensions::SetOffsetMax(
            rect, {isSkipRightBorder ? 0 : -rightInset, isSkipTopBorder ? 0 : -topInset});
    }
    if (auto* canvas = GetComponent<platform::Canvas>())
        canvas->sortingOrder = rootSortingOrder + additionalSortingOrder;
}

void CanvasPropertyOverrider::OnEnable() {
    try {
        if (SafeAreaController* controller = SafeAreaController::Instance()) controller->UpdateSafeArea();
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "CanvasPropertyOverrider.OnEnable");
    }
}
