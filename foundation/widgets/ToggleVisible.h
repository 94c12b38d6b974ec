#pragma once
// Flips the active state of its target (a button can call Toggle).

#include <string>

#include "platform/runtime/Component.h"

class ToggleVisible : public platform::Cloneable<ToggleVisible> {
public:
    platform::GameObject* Target = nullptr;

    void Toggle();
    void RemapReferences(const platform::CloneMap& map) override;
    std::string TypeName() const override { return "ToggleVisible"; }
};
