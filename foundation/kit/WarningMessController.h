#pragma once
// A message box: caption, message and up to three buttons. A button records its answer and closes
// the box; the controller that made the box runs the callback of that answer on close.

#include <string>

#include "foundation/kit/PopUpsController.h"

namespace Kesh {

enum class MessageAnswer { None = 0, Yes = 1, Cancel = 2, No = 3 };

class WarningMessController : public platform::Cloneable<WarningMessController, PopUpsController> {
public:
    platform::Text* caption = nullptr;
    platform::Text* message = nullptr;
    platform::Button* yesButton = nullptr;
    platform::Button* noButton = nullptr;
    platform::Button* cancelButton = nullptr;
    MessageAnswer Answer = MessageAnswer::None;

    // Writes the texts (each when its field exists) and shows only the wanted buttons.
    void SetMessage(const std::string& captionText, const std::string& messageText, bool yesButtonActive,
                    bool cancelButtonActive, bool noButtonActive);
    std::string Caption() const;
    void SetCaption(const std::string& text);
    std::string Message() const;
    void SetMessageText(const std::string& text);

    void Yes_Click();
    void No_Click();
    void Cancel_Click();

    void RemapReferences(const platform::CloneMap& map) override;
    std::string TypeName() const override { return "Kesh::WarningMessController"; }
};

}  // namespace Kesh
