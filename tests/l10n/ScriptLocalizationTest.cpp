/*
 * Checks the app's text terms against the translation tables: every term is present in each
 * language, has the right placeholders and is found under the right key. The getters and Package()
 * work on the current player, so each test depends on which player that is: the fixture's, or one
 * made later inside the test. The language is taken from that player's locale at the first lookup
 * and can then be changed on the package, without touching other players.
 */
#include "foundation/core/ScriptLocalization.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include <gtest/gtest.h>

#include "platform/l10n/Localization.h"
#include "platform/runtime/Player.h"
#include "platform/runtime/SystemInfo.h"
#include "tests/support/TestPlayer.h"

namespace {

const char* const kLanguages[] = {"en", "zh-TW", "zh-CN"};

// A Player on a temporary folder, current for the test.
class ScriptLocalizationTest : public ::testing::Test {
protected:
    testing_support::TestPlayer m_player;
};

}  // namespace

TEST_F(ScriptLocalizationTest, EveryTermHasATranslationInEveryLanguage) {
    platform::Localization& package = ScriptLocalization::Package();
    // The text after << is evaluated only when the check fails, so front() is not called on an
    // empty list. The same holds for Misses() below.
    ASSERT_TRUE(package.LoadErrors().empty()) << package.LoadErrors().front();
    // Adding or removing a term means changing this number too.
    ASSERT_EQ(ScriptLocalization::AllTerms().size(), 203u);
    for (const char* language : kLanguages) {
        ASSERT_TRUE(package.SetCurrentLanguage(language)) << language;
        package.ClearMisses();
        for (const ScriptLocalization::Term& term : ScriptLocalization::AllTerms()) {
            const std::string text = term.get();
            EXPECT_FALSE(text.empty()) << language << " " << term.key;
            // A lookup that fails returns the key, which is not empty, so the check above would
            // not notice it. Comparing with the direct lookup in this language shows that the
            // getter found the real text and not a fallback.
            EXPECT_EQ(std::optional<std::string>(text), package.FindTranslation(term.key, language))
                << language << " " << term.key;
        }
        EXPECT_TRUE(package.Misses().empty()) << language << " misses " << package.Misses().front();
    }
}

TEST_F(ScriptLocalizationTest, TablesHoldExactlyTheAppsTerms) {
    std::set<std::string> keys;
    for (const ScriptLocalization::Term& term : ScriptLocalization::AllTerms()) {
        // insert() gives false in second when the key is already there, that is, when two getters
        // share a key.
        EXPECT_TRUE(keys.insert(term.key).second) << "duplicate " << term.key;
    }
    for (const char* language : kLanguages) {
        const std::vector<std::string> terms = ScriptLocalization::Package().Terms(language);
        // Equality works both ways: a term without a table entry fails, and so does a table entry
        // that no getter uses.
        EXPECT_EQ(std::set<std::string>(terms.begin(), terms.end()), keys) << language;
    }
}

TEST_F(ScriptLocalizationTest, PlaceholdersMatchTheArgumentCountInEveryLanguage) {
    for (const ScriptLocalization::Term& term : ScriptLocalization::AllTerms()) {
        // The argument indexes a text must use: argCount 2 gives {0, 1}, and 0 gives an empty
        // list.
        std::vector<int> want;
        for (int i = 0; i < term.argCount; ++i) want.push_back(i);
        for (const char* language : kLanguages) {
            const std::optional<std::string> text =
                ScriptLocalization::Package().FindTranslation(term.key, language);
            // Stops the test here, since the lines below dereference text.
            ASSERT_TRUE(text) << language << " " << term.key;
            EXPECT_EQ(platform::FormatArgIndexes(*text), std::optional<std::vector<int>>(want))
                << language << " " << term.key << ": " << *text;
            // Plain terms are pasted into callers' format texts, so they carry no braces at all.
            if (term.argCount == 0) {
                EXPECT_EQ(text->find_first_of("{}"), std::string::npos) << language << " " << term.key;
            }
        }
    }
}

TEST_F(ScriptLocalizationTest, GettersLookUpTheirKeys) {
    ASSERT_TRUE(ScriptLocalization::Package().SetCurrentLanguage("zh-TW"));
    EXPECT_EQ(ScriptLocalization::NIU_NIU(), "牛牛");       // key "NIU-NIU"
    EXPECT_EQ(ScriptLocalization::To_Lobby(), "返回大廳");  // key "To Lobby"
    EXPECT_EQ(ScriptLocalization::CARD_PATTERN_FOUR_OF__KIND(), "四條");
    EXPECT_EQ(ScriptLocalization::Get("ULTIMATE NIU-NIU"), ScriptLocalization::ULTIMATE_NIU_NIU());

    // Getter names that differ from their keys, mostly because a key has a space or hyphen. A
    // getter not listed here must be named exactly like its key, so a new term with such a key
    // needs an entry.
    const std::map<std::string, std::string> renamed = {
        {"Bet_Max", "Bet Max"},         {"ALL_IN", "ALL IN"},       {"NIU_NIU", "NIU-NIU"},
        {"HIGH_CARD", "HIGH CARD"},     {"BIG_POINT", "BIG POINT"}, {"ULTIMATE_NIU_NIU", "ULTIMATE NIU-NIU"},
        {"SMALL_POINT", "SMALL POINT"}, {"To_Lobby", "To Lobby"},
    };
    for (const ScriptLocalization::Term& term : ScriptLocalization::AllTerms()) {
        const auto it = renamed.find(term.property);
        EXPECT_EQ(term.key, it == renamed.end() ? std::string(term.property) : it->second);
    }
}

TEST_F(ScriptLocalizationTest, AMissingTermGivesItsKeyAndIsListed) {
    // The comparison below is with the whole list, so earlier misses must not be in it. An entry
    // is the language code, a colon and the key.
    ScriptLocalization::Package().ClearMisses();
    EXPECT_EQ(ScriptLocalization::Get("NO_SUCH_TERM"), "NO_SUCH_TERM");
    EXPECT_EQ(ScriptLocalization::Package().Misses(), (std::vector<std::string>{"en:NO_SUCH_TERM"}));
}

TEST_F(ScriptLocalizationTest, LanguageFollowsTheSystemLocaleAtFirstUse) {
    struct Case {
        const char* locale;
        const char* language;
        const char* region;
        const char* tie;
    };
    // A bare "zh" falls to Traditional Chinese with region TW, while "zh_Hans_CN" gives
    // Simplified. Japanese has no table and falls back to English, which has an empty region.
    for (const Case& c : {Case{"zh-TW", "zh", "TW", "和局"}, Case{"zh", "zh", "TW", "和局"},
                          Case{"zh_Hans_CN", "zh", "CN", "和局"}, Case{"ja-JP", "en", "", "Tie"},
                          Case{"en-US", "en", "", "Tie"}}) {
        testing_support::TestPlayer player;
        // Must come before the first lookup, which is when the package picks its language.
        player->System().SetLocale(c.locale);
        EXPECT_EQ(ScriptLocalization::TIE(), c.tie) << c.locale;
        EXPECT_EQ(ScriptLocalization::Package().LanguageCode(), c.language) << c.locale;
        EXPECT_EQ(ScriptLocalization::Package().RegionCode(), c.region) << c.locale;
    }
}

TEST_F(ScriptLocalizationTest, EachPlayerHasItsOwnLanguage) {
    testing_support::TestPlayer other;  // made last: current
    other->System().SetLocale("zh-CN");
    EXPECT_EQ(ScriptLocalization::WON(), "赢");
    {
        // Makes the fixture's player current until the closing brace; after that, other is current
        // again.
        platform::PlayerScope scope(*m_player);
        EXPECT_EQ(ScriptLocalization::WON(), "Won");
        ASSERT_TRUE(ScriptLocalization::Package().SetCurrentLanguage("zh-TW"));
        EXPECT_EQ(ScriptLocalization::WON(), "贏");
    }
    // Still the Simplified form: the switch to zh-TW above changed m_player's package alone.
    EXPECT_EQ(ScriptLocalization::WON(), "赢");
}

TEST_F(ScriptLocalizationTest, TablesComeFromThePlayersAssetsFolder) {
    // Declared before the player, so the folder is deleted after the player is gone.
    testing_support::TempFolder assets;
    std::filesystem::create_directories(assets / "l10n");
    // The unnamed stream closes at the end of this statement, so the file is complete before the
    // player can read it.
    std::ofstream(assets / "l10n" / "en.json") << R"({"TIE":"Draw"})";

    platform::PlayerOptions options;
    options.assets = assets.Path();
    testing_support::TestPlayer player(options);
    player->System().SetLocale("en-US");
    EXPECT_EQ(ScriptLocalization::TIE(), "Draw");
    EXPECT_EQ(ScriptLocalization::WON(), "WON");  // not in these tables: its key
}
