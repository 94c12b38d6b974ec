/*
 * Toggles one object of a list by index and leaves the others as they are; a null entry is
 * skipped.
 */
#include "foundation/widgets/SwitchVisible.h"

#include "platform/runtime/GameObject.h"

void SwitchVisible::Switch(int index) {
    if (index < 0 || index >= static_cast<int>(Visibles.size())) return;
    if (platform::GameObject* o = Visibles[static_cast<size_t>(index)]) o->SetActive(!o->activeSelf());
}

void SwitchVisible::RemapReferences(const platform::CloneMap& map) {
    for (auto*& o : Visibles) map.RemapInPlace(o);
}
