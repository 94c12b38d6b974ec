/*
 * Fills in a message box and records which button closed it. SetMessage writes the texts and
 * switches the buttons on or off; the click handlers store Answer before CloseWindow, so that code
 * run by the closing can already read it.
 */
#include "foundation/kit/WarningMessController.h"

#include "platform/runtime/GameObject.h"

namespace Kesh {

// The flags come in the order yes, cancel, no. All three are bools, so a swapped pair compiles
// without complaint.
void WarningMessController::SetMessage(const std::string& captionText, const std::string& messageText,
                                       bool yesButtonActive, bool cancelButtonActive, bool noButtonActive) {
    SetCaption(captionText);
    SetMessageText(messageText);
    if (yesButton) yesButton->gameObject()->SetActive(yesButtonActive);
    if (cancelButton) cancelButton->gameObject()->SetActive(cancelButtonActive);
    if (noButton) noButton->gameObject()->SetActive(noButtonActive);
}

// Without a text field the result is empty, just as for a blank caption.
std::string WarningMessController::Caption() const {
    return caption ? caption->text : std::string();
}
void WarningMessController::SetCaption(const std::string& text) {
    if (caption) caption->text = text;
}
std::string WarningMessController::Message() const {
    return message ? message->text : std::string();
}
void WarningMessController::SetMessageText(const std::string& text) {
    if (message) message->text = text;
}

void WarningMessController::Yes_Click() {
    Answer = MessageAnswer::Yes;
    CloseWindow();
}
void WarningMessController::No_Click() {
    Answer = MessageAnswer::No;
    CloseWindow();
}
void WarningMessController::Cancel_Click() {
    Answer = MessageAnswer::Cancel;
    CloseWindow();
}

void WarningMessController::RemapReferences(const platform::CloneMap& map) {
    // The base call covers the inherited references; a pointer field added to this class needs its
    // own line below.
    PopUpsController::RemapReferences(map);
    map.RemapInPlace(caption);
    map.RemapInPlace(message);
    map.RemapInPlace(yesButton);
    map.RemapInPlace(noButton);
    map.RemapInPlace(cancelButton);
}

}  // namespace Kesh
