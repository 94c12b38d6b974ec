/*
 * Chooses between two font sizes by the system language and writes the result to a text.
 */
#include "foundation/widgets/TextFontSizeLocalization.h"

#include "platform/runtime/Player.h"
#include "platform/runtime/SystemInfo.h"

void TextFontSizeLocalization::Refresh() {
    if (!TargetText) return;
    const platform::SystemLanguage language = player().System().Language();
    const bool chinese = language == platform::SystemLanguage::Chinese ||
                         language == platform::SystemLanguage::ChineseSimplified ||
                         language == platform::SystemLanguage::ChineseTraditional;
    // Any language outside the three above gets EnglishFontSize.
    TargetText->fontSize = chinese ? ChineseFontSize : EnglishFontSize;
}
