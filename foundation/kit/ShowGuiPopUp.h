#pragma once
// A button target that shows a window template through the scene's kit window controller.

#include <string>

#include "platform/runtime/Component.h"

namespace Kesh {

class PopUpsController;

class ShowGuiPopUp : public platform::Cloneable<ShowGuiPopUp> {
public:
    PopUpsController* ShowPopUp(const platform::GameObject* windowTemplate);
    std::string TypeName() const override { return "Kesh::ShowGuiPopUp"; }
};

}  // namespace Kesh
