#pragma once
// Shows one list of objects on a Chinese device (any of the three Chinese system languages) and the
// other list elsewhere; placed on screen objects in the scene, applied when the object starts.

#include <vector>

#include "platform/runtime/Component.h"
#include "platform/runtime/Object.h"

class LangVisibles : public platform::Cloneable<LangVisibles> {
public:
    // Weak: a listed object destroyed later is skipped instead of touched.
    std::vector<platform::Weak<platform::GameObject>> EnglishVisibles;
    std::vector<platform::Weak<platform::GameObject>> ChineseVisibles;

    void Start() override { Refresh(); }
    // Hides both lists, then shows the one of the device's current system language (an object in
    // both lists ends shown).
    void Refresh();

    void RemapReferences(const platform::CloneMap& map) override;
    std::string TypeName() const override { return "LangVisibles"; }
};
