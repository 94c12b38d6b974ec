/*
 * Shortens chip amounts for display and maps the device language to a zone. GetAmountWithUnit lets
 * DecideUnitAmount pick a divisor, then joins the grouped quotient to the word GetUnitString finds
 * for that divisor in kUnits. The overloads without a zone look it up through the current Player
 * on each call and forward to the zone-explicit ones. Nothing is cached between calls.
 */
#include "foundation/core/GameUtils.h"

#include "foundation/core/ScriptLocalization.h"
#include "platform/runtime/Player.h"

namespace {

struct UnitWords {
    int64_t unit;
    const char* tw;  // null: no word in that zone
    const char* cn;
    const char* en;
};

// Each divisor DecideUnitAmount can return needs a word here for its zone, or the text falls back
// to "x" and digits. Rows such as 10'000'000 are never chosen there and serve direct GetUnitString
// calls.
constexpr UnitWords kUnits[] = {
    {1, "", "", ""},
    {1'000, nullptr, nullptr, "K"},
    {10'000, "萬", "万", nullptr},
    {1'000'000, "百萬", "百万", "M"},
    {10'000'000, "千萬", "千万", nullptr},
    {100'000'000, "億", "亿", nullptr},
    {1'000'000'000, nullptr, nullptr, "B"},
    {10'000'000'000, "百億", "百亿", nullptr},
    {100'000'000'000, "千億", "千亿", nullptr},
    {1'000'000'000'000, "兆", "兆", "T"},
    {100'000'000'000'000, "百兆", "百兆", nullptr},
    {1'000'000'000'000'000, "千兆", "千兆", "Q"},
};

bool IsChineseZone(LANGUAGE_TYPE zone) {
    return zone == LANGUAGE_TYPE::ZH_TW || zone == LANGUAGE_TYPE::ZH_CN;
}

}  // namespace

LANGUAGE_TYPE GameUtils::ZoneOf(platform::SystemLanguage language) {
    switch (language) {
        case platform::SystemLanguage::Chinese:
        case platform::SystemLanguage::ChineseTraditional:
            return LANGUAGE_TYPE::ZH_TW;
        case platform::SystemLanguage::ChineseSimplified:
            return LANGUAGE_TYPE::ZH_CN;
        default:
            return LANGUAGE_TYPE::EN;
    }
}

platform::SystemLanguage GameUtils::SystemLanguage() {
    return platform::Player::Require().System().Language();
}

LANGUAGE_TYPE GameUtils::GetSystemLanguageType() {
    return ZoneOf(SystemLanguage());
}

std::string GameUtils::GetSystemLanguageCode() {
    switch (GetSystemLanguageType()) {
        case LANGUAGE_TYPE::ZH_TW:
            return "zh-tw";
        case LANGUAGE_TYPE::ZH_CN:
            return "zh-cn";
        default:
            return "en";
    }
}

// Thresholds are tested from the largest down, so the first match wins. A negative amount matches
// none and gets unit 1, so it is shown in full.
int64_t GameUtils::DecideUnitAmount(int64_t amount, LANGUAGE_TYPE zone) {
    if (IsChineseZone(zone)) {
        if (amount >= 1'000'000'000'000) return 1'000'000'000'000;
        if (amount >= 100'000'000) return 100'000'000;
        if (amount >= 10'000) return 10'000;
        return 1;
    }
    if (amount >= 1'000'000'000'000'000) return 1'000'000'000'000'000;
    if (amount >= 1'000'000'000'000) return 1'000'000'000'000;
    if (amount >= 1'000'000'000) return 1'000'000'000;
    if (amount >= 1'000'000) return 1'000'000;
    // The threshold is ten times the unit: 12,345 becomes "12K".
    if (amount >= 10'000) return 1'000;  // 1,000 to 9,999 stay whole
    return 1;
}

std::string GameUtils::GetUnitString(int64_t unitAmount, LANGUAGE_TYPE zone) {
    for (const auto& u : kUnits) {
        if (u.unit != unitAmount) continue;
        // Any zone other than the two Chinese ones, NONE included, takes the English word.
        const char* word = zone == LANGUAGE_TYPE::ZH_TW ? u.tw : zone == LANGUAGE_TYPE::ZH_CN ? u.cn : u.en;
        if (word) return word;
        break;
    }
    return "x" + std::to_string(unitAmount);
}

std::string GameUtils::GetAmountWithUnit(int64_t amount, LANGUAGE_TYPE zone) {
    int64_t unit = DecideUnitAmount(amount, zone);
    return FormatGrouped(amount / unit) + GetUnitString(unit, zone);
}

int64_t GameUtils::DecideUnitAmount(int64_t amount) {
    return DecideUnitAmount(amount, GetSystemLanguageType());
}

// A zone argument never lands here, because a scoped enum does not convert to bool.
std::string GameUtils::GetUnitString(int64_t unitAmount, bool) {
    return GetUnitString(unitAmount, GetSystemLanguageType());
}

std::string GameUtils::GetAmountWithUnit(int64_t amount) {
    return GetAmountWithUnit(amount, GetSystemLanguageType());
}

std::string GameUtils::GetNetWinAmountString(int64_t netWinAmount, bool& isNegative, int prefixSign,
                                             bool ignoreAmount) {
    isNegative = netWinAmount < 0;
    std::string amountText = FormatGrouped(netWinAmount);
    if (prefixSign == 2) {
        // Zero must be caught before the choice below, which would otherwise call it WON.
        if (netWinAmount == 0) return ScriptLocalization::TIE();
        std::string term = isNegative ? ScriptLocalization::LOST() : ScriptLocalization::WON();
        if (ignoreAmount) return term;
        return term + " " + amountText;
    }
    if (prefixSign == 1) return std::string(isNegative ? "-" : "+") + " " + amountText;
    return amountText;
}

std::string GameUtils::FormatGrouped(int64_t amount) {
    // Negated as unsigned because the lowest int64_t has no positive counterpart, and negating it
    // as signed would overflow.
    uint64_t magnitude = amount < 0 ? 0 - static_cast<uint64_t>(amount) : static_cast<uint64_t>(amount);
    std::string digits = std::to_string(magnitude);
    std::string out;
    out.reserve(digits.size() + digits.size() / 3 + 1);
    if (amount < 0) out += '-';
    for (size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in wherever a multiple of three digits remains: 1234567 gets one at i = 1
        // and i = 4. Testing i first keeps 123456 from starting with a comma.
        if (i && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}
