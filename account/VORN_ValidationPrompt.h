#pragma once
// A short validation message under a form: shown with its text, hidden when the input is fine. The
// text is kept while the prompt is hidden and written again when the prompt starts, so a label
// that was not there yet still gets it.

#include <string>

#include "platform/runtime/Component.h"
#include "platform/runtime/Widgets.h"

class VORN_ValidationPrompt : public platform::Cloneable<VORN_ValidationPrompt> {
public:
    platform::Text* promptText = nullptr;  // may be absent

    const std::string& PromptMessage() const { return m_promptMessage; }
    // Stores the text and writes it into promptText when there is one.
    void SetPromptMessage(const std::string& message);

    // Activates the prompt's object with `message`.
    void ShowPrompt(const std::string& message);
    void HidePrompt();

    void Start() override;
    void RemapReferences(const platform::CloneMap& map) override;
    std::string TypeName() const override { return "VORN_ValidationPrompt"; }

private:
    std::string m_promptMessage;
};
