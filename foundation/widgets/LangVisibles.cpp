/*
 * Chooses between two lists of objects by the system language read at the moment of the call.
 * Nothing here watches for a later change of language, so Refresh has to be called again after
 * one.
 */
#include "foundation/widgets/LangVisibles.h"

#include "platform/runtime/Player.h"
#include "platform/runtime/SystemInfo.h"

namespace {

void SetAllActive(const std::vector<platform::Weak<platform::GameObject>>& objects, bool active) {
    for (const auto& object : objects) {
        if (platform::GameObject* o = object.get()) o->SetActive(active);
    }
}

}  // namespace

void LangVisibles::Refresh() {
    const platform::SystemLanguage language = player().System().Language();
    const bool chinese = language == platform::SystemLanguage::Chinese ||
                         language == platform::SystemLanguage::ChineseSimplified ||
                         language == platform::SystemLanguage::ChineseTraditional;
    // Hiding comes first for both lists; if the chosen list were shown before the other was
    // hidden, an object in both would end hidden.
    SetAllActive(EnglishVisibles, false);
    SetAllActive(ChineseVisibles, false);
    SetAllActive(chinese ? ChineseVisibles : EnglishVisibles, true);
}

void LangVisibles::RemapReferences(const platform::CloneMap& map) {
    for (auto* list : {&EnglishVisibles, &ChineseVisibles}) {
        // Entries are replaced in place, so each list keeps its length and order.
        for (auto& object : *list) object = platform::Weak<platform::GameObject>(map.Remap(object.get()));
    }
}
