/*
 * Checks a store of per-language term tables: looking terms up, choosing the current language
 * directly or from a system locale, and loading tables from JSON text or a folder. A last test
 * covers reading the argument indexes out of composite format strings. Two rules run through the
 * store's tests: refused input leaves the earlier table or language as it was, and the lookup
 * meant for display gives back some text even on a miss, while the explicit lookup reports
 * absence.
 */
#include "platform/l10n/Localization.h"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "tests/support/TempFolder.h"

namespace fs = std::filesystem;
using platform::FormatArgIndexes;
using platform::Localization;

namespace {

using testing_support::TempFolder;

// Binary mode writes the bytes unchanged on each platform. The stream is a temporary, so the file
// is closed by the end of the statement and complete before a loader opens it.
void Write(const TempFolder& dir, const std::string& name, const std::string& text) {
    std::ofstream(dir / name, std::ios::binary) << text;
}

// The zh-TW table lacks NIU-NIU on purpose of the miss test, which needs a term that other
// languages have.
Localization& WithThreeLanguages(Localization& l) {
    l.SetTable("en", {{"TIE", "Tie"}, {"NIU-NIU", "NiuNiu"}});
    l.SetTable("zh-TW", {{"TIE", "和局"}});
    l.SetTable("zh-CN", {{"TIE", "和局"}, {"NIU-NIU", "牛牛"}});
    return l;
}

}  // namespace

TEST(Localization, MissingTermGivesItsKeyAndIsRecordedOnce) {
    Localization l;
    WithThreeLanguages(l);
    ASSERT_TRUE(l.SetCurrentLanguage("zh-TW"));
    EXPECT_EQ(l.GetTranslation("TIE"), "和局");
    EXPECT_EQ(l.GetTranslation("NIU-NIU"), "NIU-NIU");  // no fallback to English
    EXPECT_EQ(l.GetTranslation("NIU-NIU"), "NIU-NIU");
    EXPECT_EQ(l.GetTranslation("NO_SUCH"), "NO_SUCH");
    // Entries have the form "language:key" in order of first miss; the repeated NIU-NIU lookup
    // adds nothing.
    EXPECT_EQ(l.Misses(), (std::vector<std::string>{"zh-TW:NIU-NIU", "zh-TW:NO_SUCH"}));
    // The same key missing in another language is another miss.
    ASSERT_TRUE(l.SetCurrentLanguage("en"));
    EXPECT_EQ(l.GetTranslation("NO_SUCH"), "NO_SUCH");
    // The two zh-TW entries plus "en:NO_SUCH".
    EXPECT_EQ(l.Misses().size(), 3u);
    l.ClearMisses();
    EXPECT_TRUE(l.Misses().empty());
    // Explicit lookups report absence and record nothing.
    EXPECT_EQ(l.FindTranslation("NIU-NIU", "zh-CN"), "牛牛");
    EXPECT_EQ(l.FindTranslation("NIU-NIU", "zh-TW"), std::nullopt);
    EXPECT_EQ(l.FindTranslation("TIE", "fr"), std::nullopt);
    EXPECT_TRUE(l.Misses().empty());
}

// The current language is "en" from the start, even though no table stands behind it.
TEST(Localization, EveryLookupMissesWithoutTables) {
    Localization l;
    EXPECT_EQ(l.CurrentLanguage(), "en");
    EXPECT_FALSE(l.HasAnyTable());
    EXPECT_EQ(l.GetTranslation("TIE"), "TIE");
    EXPECT_EQ(l.Misses(), (std::vector<std::string>{"en:TIE"}));
}

TEST(Localization, MissListIsBounded) {
    Localization l;
    // Goes to four times the bound and asks for each term twice, so both repeats and overflow are
    // covered.
    for (size_t i = 0; i < Localization::kMaxMisses * 4; ++i) {
        const std::string term = "T" + std::to_string(i);
        EXPECT_EQ(l.GetTranslation(term), term);  // past the bound a miss still gives its key
        EXPECT_EQ(l.GetTranslation(term), term);
    }
    const auto misses = l.Misses();
    ASSERT_EQ(misses.size(), Localization::kMaxMisses);
    EXPECT_EQ(misses.front(), "en:T0");
    // The earliest misses are kept and later ones dropped, so the last entry is the one with index
    // kMaxMisses - 1.
    EXPECT_EQ(misses.back(), "en:T" + std::to_string(Localization::kMaxMisses - 1));
    l.ClearMisses();
    // Clearing makes room again, so recording resumes after the list was full.
    l.GetTranslation("AGAIN");
    EXPECT_EQ(l.Misses(), (std::vector<std::string>{"en:AGAIN"}));
}

TEST(Localization, CurrentLanguageOnlyChangesToALoadedTable) {
    Localization l;
    WithThreeLanguages(l);
    ASSERT_TRUE(l.SetCurrentLanguage("zh-CN"));
    EXPECT_FALSE(l.SetCurrentLanguage("fr"));
    EXPECT_FALSE(l.SetCurrentLanguage("zh-tw"));  // codes are exact
    EXPECT_EQ(l.CurrentLanguage(), "zh-CN");
    // The codes come back sorted, not in the order the tables were set: zh-TW was added before
    // zh-CN.
    EXPECT_EQ(l.Languages(), (std::vector<std::string>{"en", "zh-CN", "zh-TW"}));
}

TEST(Localization, LanguageAndRegionCodes) {
    struct Case {
        const char* current;
        const char* language;
        const char* region;
    };
    for (const Case& c : {Case{"en", "en", ""}, Case{"zh-TW", "zh", "TW"}, Case{"zh-CN", "zh", "CN"}}) {
        Localization l;
        WithThreeLanguages(l);
        ASSERT_TRUE(l.SetCurrentLanguage(c.current));
        EXPECT_EQ(l.LanguageCode(), c.language) << c.current;
        EXPECT_EQ(l.RegionCode(), c.region) << c.current;
    }
}

TEST(Localization, LanguageForSystemLocale) {
    Localization l;
    WithThreeLanguages(l);
    l.SetTable("ja", {{"TIE", "引き分け"}});
    // Case, the separator and an encoding suffix do not matter. For Chinese an explicit script
    // outranks the region: zh-HK leads to zh-TW, yet zh-Hans-HK leads to zh-CN. A language without
    // a table, such as ko, falls back to English.
    const std::pair<const char*, const char*> cases[] = {
        {"zh-TW", "zh-TW"},
        {"zh_Hant_HK", "zh-TW"},
        {"zh-HK", "zh-TW"},
        {"zh-MO", "zh-TW"},
        {"zh", "zh-TW"},  // Chinese without a script counts as Traditional
        {"zh-CN", "zh-CN"},
        {"zh_Hans", "zh-CN"},
        {"zh-SG", "zh-CN"},
        {"zh-Hans-HK", "zh-CN"},
        {"ZH_cn.UTF-8", "zh-CN"},
        {"en-US", "en"},
        {"en_GB", "en"},
        {"ja_JP.UTF-8", "ja"},
        {"ko-KR", "en"},
        {"fr", "en"},
        {"", "en"},
    };
    for (const auto& [locale, want] : cases) {
        EXPECT_EQ(l.LanguageForLocale(locale), std::optional<std::string>(want)) << locale;
    }
    ASSERT_TRUE(l.SetLanguageFromLocale("zh_Hant_TW"));
    EXPECT_EQ(l.CurrentLanguage(), "zh-TW");

    // With no English table there is nothing to fall back on, so the locale gets no language and
    // the current one stays as it was.
    Localization chineseOnly;
    chineseOnly.SetTable("zh-TW", {});
    EXPECT_EQ(chineseOnly.LanguageForLocale("fr-FR"), std::nullopt);
    EXPECT_FALSE(chineseOnly.SetLanguageFromLocale("fr-FR"));
    EXPECT_EQ(chineseOnly.CurrentLanguage(), "en");
}

TEST(Localization, LoadFolderSkipsABadFileWholeAndKeepsItsOldTable) {
    TempFolder dir;
    Write(dir, "en.json", R"({"TIE": "Tie", "NIU-NIU": "NiuNiu"})");
    Write(dir, "zh-TW.json", R"({"TIE": "和局", "WON": 3})");  // one value is not a string
    Write(dir, "zh-CN.json", R"({"TIE": "和局")");             // not JSON
    Write(dir, "notes.txt", "ignored");
    // The file name supplies the language code, and a space is not allowed in one.
    Write(dir, "bad name.json", R"({"TIE": "x"})");

    Localization l;
    l.SetTable("zh-TW", {{"TIE", "old"}});
    EXPECT_FALSE(l.LoadFolder(dir.Path().string()));
    // One error each for zh-TW, zh-CN and "bad name"; the text file is passed over without an
    // error.
    EXPECT_EQ(l.LoadErrors().size(), 3u);
    // zh-TW is listed because of the table set by hand earlier; zh-CN never had one.
    EXPECT_EQ(l.Languages(), (std::vector<std::string>{"en", "zh-TW"}));
    EXPECT_EQ(l.FindTranslation("TIE", "zh-TW"), "old");
    EXPECT_EQ(l.FindTranslation("WON", "zh-TW"), std::nullopt);
    EXPECT_EQ(l.FindTranslation("NIU-NIU", "en"), "NiuNiu");

    Write(dir, "zh-TW.json", R"({"TIE": "和局"})");
    fs::remove(dir.Path() / "zh-CN.json");
    fs::remove(dir.Path() / "bad name.json");
    // The errors describe the latest load, so the three from the first one must be gone.
    EXPECT_TRUE(l.LoadFolder(dir.Path().string()));
    EXPECT_TRUE(l.LoadErrors().empty());
    EXPECT_EQ(l.FindTranslation("TIE", "zh-TW"), "和局");
}

TEST(Localization, LoadFolderOfAMissingFolderFails) {
    Localization l;
    EXPECT_FALSE(l.LoadFolder("/nonexistent/vorn/l10n"));
    EXPECT_EQ(l.LoadErrors().size(), 1u);
    EXPECT_FALSE(l.HasAnyTable());
}

TEST(Localization, LoadTableRefusesAnythingButAnObjectOfStrings) {
    Localization l;
    ASSERT_TRUE(l.LoadTable("en", R"({"TIE": "Tie"})"));
    // Each of these is refused while the good table is already in place, and the old term must
    // still be found after each attempt.
    for (const char* bad : {R"(["TIE"])", R"({"TIE": null})", R"({"TIE": {"a": "b"}})", "", "\"text\""}) {
        EXPECT_FALSE(l.LoadTable("en", bad)) << bad;
        EXPECT_EQ(l.FindTranslation("TIE", "en"), "Tie") << bad;
    }
    // The text is valid here, so the refusal can come from the code alone.
    EXPECT_FALSE(l.LoadTable("../en", R"({"TIE": "Tie"})"));
    EXPECT_FALSE(l.SetTable("", {}));
    EXPECT_EQ(l.Languages(), (std::vector<std::string>{"en"}));
}

TEST(Localization, SafeLanguageCodes) {
    for (const char* ok : {"en", "zh-TW", "zh-Hant-TW", "x1"})
        EXPECT_TRUE(Localization::IsSafeLanguageCode(ok)) << ok;
    // The last entry has 17 characters, all of them letters, so its length is what rules it out.
    for (const char* bad : {"", "-en", "1en", "en/..", "../en", "en.json", "zh TW", "abcdefghijklmnopq"})
        EXPECT_FALSE(Localization::IsSafeLanguageCode(bad)) << bad;
}

// The result holds each index once in ascending order: "{1}{0}{1}" gives 0 and 1. An empty list
// means a valid text without arguments, while nullopt means a malformed one. Doubled braces are
// literal, so "{{{0}}}" reads as a brace, the argument 0 and a brace.
TEST(FormatArgIndexes, ReadsCompositeFormats) {
    using V = std::vector<int>;
    const std::pair<const char*, std::optional<V>> cases[] = {
        {"", V{}},
        {"plain text", V{}},
        {"{0} of {1:N0}", V{0, 1}},
        {"{1}{0}{1}", V{0, 1}},
        {"{0,-5:F2}|{2, 8}", V{0, 2}},
        {"<color={5}>{0}%</color>", V{0, 5}},
        {"{{0}} and }}", V{}},
        {"{{{0}}}", V{0}},
        {"{", std::nullopt},
        {"}", std::nullopt},
        {"{0", std::nullopt},
        {"{a}", std::nullopt},
        {"{}", std::nullopt},
        {"{0,}", std::nullopt},
        {"{0:{1}}", std::nullopt},
        {"{9999999}", std::nullopt},
    };
    for (const auto& [text, want] : cases) EXPECT_EQ(FormatArgIndexes(text), want) << text;
}
