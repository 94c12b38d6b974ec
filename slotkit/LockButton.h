#pragma once
// A button that is unlocked only from a slot-kit player level on, checked when the scene starts.

#include <string>

#include "platform/runtime/Component.h"

namespace Kesh {

class LockButton : public platform::Cloneable<LockButton> {
public:
    int level = 0;

    void Start() override;
    std::string TypeName() const override { return "Kesh::LockButton"; }
};

}  // namespace Kesh
