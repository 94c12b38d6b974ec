/*
 * Checks how GameUtils picks a language zone from the device language and uses it to shorten
 * amounts, name units and word a net win. The fixture owns a TestPlayer whose system language is
 * changed between calls, and the same calls are then repeated under the new zone. Chinese zones
 * group by ten thousands and the English zone by thousands, so one amount has different expected
 * texts. The last test runs without a player to show which calls depend on one.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "foundation/core/GameUtils.h"
#include "foundation/core/ScriptLocalization.h"
#include "tests/support/TestPlayer.h"

using platform::SystemLanguage;

namespace {

class GameUtilsTest : public ::testing::Test {
protected:
    // The zone is looked up from the player on each call, so a change takes effect at once and one
    // test can go through several languages.
    void Use(SystemLanguage language) { m_tp->System().SetLanguage(language); }
    testing_support::TestPlayer m_tp;
};

}  // namespace

TEST_F(GameUtilsTest, LanguageZones) {
    struct Case {
        SystemLanguage language;
        LANGUAGE_TYPE zone;
        const char* code;
    };
    // Chinese with no script given counts as Traditional, and languages other than Chinese,
    // Unknown included, fall back to English.
    const Case cases[] = {
        {SystemLanguage::Chinese, LANGUAGE_TYPE::ZH_TW, "zh-tw"},
        {SystemLanguage::ChineseTraditional, LANGUAGE_TYPE::ZH_TW, "zh-tw"},
        {SystemLanguage::ChineseSimplified, LANGUAGE_TYPE::ZH_CN, "zh-cn"},
        {SystemLanguage::English, LANGUAGE_TYPE::EN, "en"},
        {SystemLanguage::Japanese, LANGUAGE_TYPE::EN, "en"},
        {SystemLanguage::Unknown, LANGUAGE_TYPE::EN, "en"},
    };
    for (const auto& c : cases) {
        Use(c.language);
        EXPECT_EQ(GameUtils::GetSystemLanguageType(), c.zone) << platform::SystemLanguageName(c.language);
        EXPECT_EQ(GameUtils::GetSystemLanguageCode(), c.code);
    }
}

TEST_F(GameUtilsTest, UnitBoundariesInEachZone) {
    struct Case {
        int64_t amount;
        const char* tw;
        const char* cn;
        const char* en;
    };
    // Amounts are cut, never rounded up: 999,999 / 10,000 gives 99萬 and 999,999 / 1,000 gives
    // 999K. Below 10,000 the full number is shown in all zones, so 9,999 isn't 9K. Negative
    // amounts get no unit at all, which also means INT64_MIN needn't be negated, something 64 bits
    // can't hold.
    const Case cases[] = {
        {0, "0", "0", "0"},
        {999, "999", "999", "999"},
        {9'999, "9,999", "9,999", "9,999"},
        {10'000, "1萬", "1万", "10K"},
        {999'999, "99萬", "99万", "999K"},
        {1'000'000, "100萬", "100万", "1M"},
        {99'999'999, "9,999萬", "9,999万", "99M"},
        {100'000'000, "1億", "1亿", "100M"},
        {123'456'789, "1億", "1亿", "123M"},
        {999'999'999, "9億", "9亿", "999M"},
        {1'000'000'000, "10億", "10亿", "1B"},
        {999'999'999'999, "9,999億", "9,999亿", "999B"},
        {1'000'000'000'000, "1兆", "1兆", "1T"},
        {999'999'999'999'999, "999兆", "999兆", "999T"},
        {1'000'000'000'000'000, "1,000兆", "1,000兆", "1Q"},
        {INT64_MAX, "9,223,372兆", "9,223,372兆", "9,223Q"},
        {-12'345, "-12,345", "-12,345", "-12,345"},
        {INT64_MIN, "-9,223,372,036,854,775,808", "-9,223,372,036,854,775,808", "-9,223,372,036,854,775,808"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.amount);
        Use(SystemLanguage::ChineseTraditional);
        EXPECT_EQ(GameUtils::GetAmountWithUnit(c.amount), c.tw);
        Use(SystemLanguage::ChineseSimplified);
        EXPECT_EQ(GameUtils::GetAmountWithUnit(c.amount), c.cn);
        Use(SystemLanguage::English);
        EXPECT_EQ(GameUtils::GetAmountWithUnit(c.amount), c.en);
    }
}

TEST_F(GameUtilsTest, UnitWords) {
    Use(SystemLanguage::English);
    // An amount without a word of its own is written as x and the plain number. 10,000 is a unit
    // in the Chinese zones but not in English, where DecideUnitAmount goes down to 1,000.
    EXPECT_EQ(GameUtils::GetUnitString(10'000), "x10000");
    EXPECT_EQ(GameUtils::GetUnitString(1'000), "K");
    EXPECT_EQ(GameUtils::GetUnitString(1), "");
    EXPECT_EQ(GameUtils::GetUnitString(100'000'000'000'000), "x100000000000000");
    EXPECT_EQ(GameUtils::GetUnitString(100), "x100");
    EXPECT_EQ(GameUtils::DecideUnitAmount(10'000), 1'000);
    Use(SystemLanguage::Chinese);
    EXPECT_EQ(GameUtils::GetUnitString(1'000), "x1000");
    EXPECT_EQ(GameUtils::GetUnitString(10'000'000), "千萬");
    // Not each power of ten has a word: 10^7 and 10^11 do, 10^9 falls back to the x form.
    EXPECT_EQ(GameUtils::GetUnitString(1'000'000'000), "x1000000000");
    EXPECT_EQ(GameUtils::GetUnitString(100'000'000'000'000), "百兆");
    Use(SystemLanguage::ChineseSimplified);
    EXPECT_EQ(GameUtils::GetUnitString(100'000'000'000), "千亿");
    EXPECT_EQ(GameUtils::GetUnitString(1'000'000'000'000'000), "千兆");
    EXPECT_EQ(GameUtils::DecideUnitAmount(10'000), 10'000);
}

TEST_F(GameUtilsTest, NetWinTexts) {
    Use(SystemLanguage::English);
    // Starts as true so that the check below proves the call writes false for zero instead of
    // leaving the flag alone.
    bool negative = true;
    EXPECT_EQ(GameUtils::GetNetWinAmountString(0, negative, 2, true), ScriptLocalization::TIE());
    EXPECT_FALSE(negative);
    EXPECT_EQ(GameUtils::GetNetWinAmountString(0, negative, 2, false), ScriptLocalization::TIE());
    // The third argument picks the style: 2 uses the localized words, 1 a sign in front, 0 the
    // bare number. The last argument drops the amount in style 2; the checks for styles 1 and 0
    // still get the number when it is true.
    EXPECT_EQ(GameUtils::GetNetWinAmountString(-1'500, negative, 2, false),
              ScriptLocalization::LOST() + " -1,500");
    EXPECT_TRUE(negative);
    EXPECT_EQ(GameUtils::GetNetWinAmountString(-1'500, negative, 2, true), ScriptLocalization::LOST());
    EXPECT_EQ(GameUtils::GetNetWinAmountString(2'000'000, negative, 2, false),
              ScriptLocalization::WON() + " 2,000,000");
    EXPECT_FALSE(negative);
    EXPECT_EQ(GameUtils::GetNetWinAmountString(1'234, negative, 1, false), "+ 1,234");
    EXPECT_EQ(GameUtils::GetNetWinAmountString(0, negative, 1, false), "+ 0");
    // Style 1 puts its own sign before a number that keeps its minus, so a loss shows two. Zero
    // counts as positive here and gets a plus.
    EXPECT_EQ(GameUtils::GetNetWinAmountString(-5, negative, 1, true), "- -5");
    EXPECT_EQ(GameUtils::GetNetWinAmountString(-12'345, negative, 0, true), "-12,345");
    EXPECT_NE(ScriptLocalization::TIE(), ScriptLocalization::WON());
}

TEST(GameUtils, ZoneNeedsACurrentPlayer) {
    // TEST instead of TEST_F: with no fixture there is no current player, and the lookup throws
    // rather than assuming a zone.
    EXPECT_THROW(GameUtils::GetSystemLanguageType(), std::logic_error);
    EXPECT_EQ(GameUtils::GetAmountWithUnit(10'000, LANGUAGE_TYPE::EN), "10K");  // explicit zone needs none
    EXPECT_EQ(GameUtils::FormatGrouped(1'234'567), "1,234,567");
}
