/*
 * Compares the screen's proportions with a threshold and, on a narrow enough screen, copies
 * transforms from shadow objects to active ones.
 */
#include "foundation/widgets/ScreenRatioMapper.h"

#include "platform/runtime/Player.h"
#include "platform/runtime/SystemInfo.h"

void ScreenRatioMapper::Mapping::UseShadow() {
    // A mapping with either object missing is skipped and the others still apply.
    if (!ActiveObject || !ShadowObject) return;
    ActiveObject->transform().localScale = ShadowObject->transform().localScale;
    ActiveObject->transform().localPosition = ShadowObject->transform().localPosition;
}

void ScreenRatioMapper::CheckRatio() {
    const platform::SystemInfo& system = player().System();
    if (system.ScreenHeight() <= 0) return;
    const float screenRatio =
        static_cast<float>(system.ScreenWidth()) / static_cast<float>(system.ScreenHeight());
    // Equality counts as narrow: with Ratio 0.5, a 1000 by 2000 screen is mapped, while 1200 by
    // 2000 (0.6) is not.
    if (Ratio < screenRatio) return;
    for (Mapping& mapping : Mappings) mapping.UseShadow();
}

void ScreenRatioMapper::RemapReferences(const platform::CloneMap& map) {
    for (Mapping& mapping : Mappings) {
        map.RemapInPlace(mapping.ActiveObject);
        map.RemapInPlace(mapping.ShadowObject);
    }
}
