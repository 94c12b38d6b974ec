#pragma once
// Flips the active state of one of its objects by index (a button can call Switch).

#include <string>
#include <vector>

#include "platform/runtime/Component.h"

class SwitchVisible : public platform::Cloneable<SwitchVisible> {
public:
    std::vector<platform::GameObject*> Visibles;

    // Indices outside the list do nothing.
    void Switch(int index);
    void RemapReferences(const platform::CloneMap& map) override;
    std::string TypeName() const override { return "SwitchVisible"; }
};
