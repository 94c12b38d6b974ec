/*
 * Puts a statistics row back to its blank state and repoints its three widget pointers in a clone;
 * the reset skips a widget that is not set.
 */
#include "engine/BetStatUI.h"

#include "foundation/core/GameUtils.h"
#include "platform/runtime/GameObject.h"
#include "platform/runtime/Widgets.h"

void BetStatUI::Clear() {
    if (PatternText) PatternText->text.clear();
    if (BetText) BetText->text = "$" + GameUtils::FormatGrouped(0);
    if (Slider) {
        Slider->minValue = 0;
        Slider->maxValue = 1;
        // Set without notifying, so a reset does not reach the slider's change listeners.
        Slider->SetValueWithoutNotify(0);
    }
    gameObject()->SetActive(false);
}

void BetStatUI::RemapReferences(const platform::CloneMap& map) {
    map.RemapInPlace(PatternText);
    map.RemapInPlace(BetText);
    map.RemapInPlace(Slider);
}
