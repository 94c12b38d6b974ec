/*
 * Inverts the target's own active flag, and does nothing without a target.
 */
#include "foundation/widgets/ToggleVisible.h"

#include "platform/runtime/GameObject.h"

void ToggleVisible::Toggle() {
    if (Target) Target->SetActive(!Target->activeSelf());
}

void ToggleVisible::RemapReferences(const platform::CloneMap& map) {
    map.RemapInPlace(Target);
}
