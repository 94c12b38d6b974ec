/*
 * Shows or hides a message object, with ShowPrompt and Start both sending their text through
 * SetPromptMessage so that the stored message and the label agree.
 */
#include "account/VORN_ValidationPrompt.h"

#include "platform/runtime/GameObject.h"

void VORN_ValidationPrompt::SetPromptMessage(const std::string& message) {
    m_promptMessage = message;
    if (promptText) promptText->text = m_promptMessage;
}

void VORN_ValidationPrompt::ShowPrompt(const std::string& message) {
    gameObject()->SetActive(true);
    SetPromptMessage(message);
}

void VORN_ValidationPrompt::HidePrompt() {
    gameObject()->SetActive(false);
}

void VORN_ValidationPrompt::Start() {
    // Passing the stored message back leaves it unchanged and refreshes the label.
    SetPromptMessage(m_promptMessage);
}

void VORN_ValidationPrompt::RemapReferences(const platform::CloneMap& map) {
    map.RemapInPlace(promptText);
}
