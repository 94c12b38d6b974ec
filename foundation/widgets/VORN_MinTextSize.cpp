/*
 * Waits in a coroutine for the end of the frame, then finds the minimum of the texts' chosen sizes
 * in one pass and writes it in a second.
 */
#include "foundation/widgets/VORN_MinTextSize.h"

#include <algorithm>
#include <climits>

#include "platform/runtime/GameObject.h"
#include "platform/runtime/Widgets.h"

void VORN_MinTextSize::Start() {
    StartCoroutine(SetSize());
}

platform::Routine VORN_MinTextSize::SetSize() {
    co_await platform::WaitForEndOfFrame{};
    SetTextFontWithMinSize();
}

int VORN_MinTextSize::ChosenFontSize(const platform::Text& text) {
    // A text never laid out would report 0, which must not shrink the whole group to nothing.
    if (text.resizeTextForBestFit && text.fontSizeUsedForBestFit > 0) return text.fontSizeUsedForBestFit;
    return text.fontSize;
}

void VORN_MinTextSize::SetTextFontWithMinSize() {
    const auto texts = gameObject()->GetComponentsInChildren<platform::Text>();
    if (texts.empty()) return;
    int minSize = INT_MAX;
    for (const platform::Text* text : texts) minSize = std::min(minSize, ChosenFontSize(*text));
    for (platform::Text* text : texts) {
        // With best fit left on, a later layout could size each text separately again; chosen
        // sizes 30, 24 and 28 all become 24.
        text->resizeTextForBestFit = false;
        text->fontSize = minSize;
    }
}
