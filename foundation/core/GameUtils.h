#pragma once
// Chip amounts with unit words, and the language zone of the device's system language.
//
// The zone comes from the system language of the current Player (never the language the user
// picked for the texts): Chinese without a script and Traditional Chinese form the Traditional zone
// (ZH_TW), Simplified Chinese the Simplified zone (ZH_CN), every other language EN. Every operation
// that reads the zone requires a current Player (std::logic_error otherwise).

#include <cstdint>
#include <string>

#include "platform/runtime/SystemInfo.h"

enum class LANGUAGE_TYPE : int32_t { NONE = 0, ZH_TW = 1, ZH_CN = 2, EN = 3 };

class GameUtils {
public:
    GameUtils() = delete;

    // The display unit of an amount: a power of ten by which it is divided for display.
    static int64_t DecideUnitAmount(int64_t amount);
    // The unit text in the current zone ("萬", "K", "" for 1; "x" and the unit's digits when the zone
    // has no word for it). unitOnly has no effect.
    static std::string GetUnitString(int64_t unitAmount, bool unitOnly = false);
    // The amount divided by its unit (truncated), with digit groups, followed by the unit text.
    static std::string GetAmountWithUnit(int64_t amount);
    // A round's net result: prefixSign 2 gives the TIE term for 0, else the LOST or WON term (alone
    // with ignoreAmount, otherwise followed by a blank and the full amount with digit groups);
    // prefixSign 1 gives "-" or "+", a blank and the amount; any other value the amount alone.
    static std::string GetNetWinAmountString(int64_t netWinAmount, bool& isNegative, int prefixSign,
                                             bool ignoreAmount);
    // "zh-tw", "zh-cn" or "en"
    static std::string GetSystemLanguageCode();
    // ZH_TW, ZH_CN or EN, never NONE
    static LANGUAGE_TYPE GetSystemLanguageType();

    // The zone of a system language.
    static LANGUAGE_TYPE ZoneOf(platform::SystemLanguage language);
    // The system language of the current Player.
    static platform::SystemLanguage SystemLanguage();

    // Zone-explicit forms of the operations above.
    static int64_t DecideUnitAmount(int64_t amount, LANGUAGE_TYPE zone);
    static std::string GetUnitString(int64_t unitAmount, LANGUAGE_TYPE zone);
    static std::string GetAmountWithUnit(int64_t amount, LANGUAGE_TYPE zone);
    // "{0:N0}": digit groups of three separated by ",", with the minus sign of a negative amount.
    static std::string FormatGrouped(int64_t amount);
};
