#pragma once
// Edge offsets and sizes of a screen object's rectangle per language zone of the device's system
// language; placed on screen objects in the scene, applied once when the object starts.

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/core/GameUtils.h"
#include "platform/runtime/Component.h"

enum class SIZE_TYPE : int32_t { NONE = 0, TOP = 1, BOTTOM = 2, LEFT = 3, RIGHT = 4, WIDTH = 5, HEIGHT = 6 };

struct LanguageMargin {
    LANGUAGE_TYPE LangType = LANGUAGE_TYPE::NONE;
    SIZE_TYPE MarginType = SIZE_TYPE::NONE;
    float Size = 0;  // layout units
};

class VORN_LangMargin : public platform::Cloneable<VORN_LangMargin> {
public:
    std::vector<LanguageMargin> Configs;

    void Start() override;
    // The rows of `zone` in order (a later row of the same kind wins); a row of zone NONE never
    // matches, since the device's zone is never NONE.
    void Apply(LANGUAGE_TYPE zone);

    std::string TypeName() const override { return "VORN_LangMargin"; }
};
