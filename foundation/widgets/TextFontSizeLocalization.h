#pragma once
// Gives a text one font size on a Chinese device (any of the three Chinese system languages) and
// another elsewhere; placed on screen objects in the scene, applied when the object starts.

#include "platform/runtime/Component.h"
#include "platform/runtime/Widgets.h"

class TextFontSizeLocalization : public platform::Cloneable<TextFontSizeLocalization> {
public:
    platform::Text* TargetText = nullptr;
    int ChineseFontSize = 0;
    int EnglishFontSize = 0;

    void Start() override { Refresh(); }
    // Applies the size of the device's current system language again. No target: nothing.
    void Refresh();

    void RemapReferences(const platform::CloneMap& map) override { map.RemapInPlace(TargetText); }
    std::string TypeName() const override { return "TextFontSizeLocalization"; }
};
