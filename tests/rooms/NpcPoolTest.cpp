/*
 * Checks how a bot pool is drawn from name,index CSV text and how single bots are then picked from
 * it. Generated text gives each bot a nickname that carries its line number, so a loaded pool
 * shows which lines were taken, in which order and from which language's text. Most tests set the
 * draw range and the pool size by hand, load with a seeded or scripted random source and compare
 * the optional NpcPool with an expected list. Others read the authored assets or start the whole
 * app. Where LoadCsv or GetRandomData gets no random source, the current Player supplies it, so
 * that player must exist first.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "foundation/core/CSVReader.h"
#include "foundation/core/TextAsset.h"
#include "foundation/shell/GameManager.h"
#include "platform/core/Random.h"
#include "platform/runtime/Player.h"
#include "platform/runtime/SystemInfo.h"
#include "rooms/DefaultGameTables.h"
#include "rooms/NpcManager.h"
#include "tests/support/AppFixture.h"
#include "tests/support/StrictMode.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestPlayer.h"

namespace {

// Built from the source directory given at compile time, so the tests find the assets whatever the
// working directory is.
const std::filesystem::path kAssets = std::filesystem::path(VORN_SOURCE_DIR) / "assets";

// "name,index" and `lines` bots named after their line number ("bot0", "bot1", ...).
std::string NumberedBots(int lines, const std::string& prefix = "bot") {
    std::string text = "name,index\n";
    for (int i = 0; i < lines; ++i)
        text += prefix + std::to_string(i) + "," + std::to_string(1 + i % 7) + "\n";
    return text;
}

// Turns nicknames back into line numbers by reading from the first digit on: "en42" gives 42. A
// nickname without a digit makes substr throw, so this suits only pools made by NumberedBots.
std::vector<int> LinesOf(const std::vector<NpcData>& pool) {
    std::vector<int> lines;
    for (const NpcData& d : pool)
        lines.push_back(std::stoi(d.Nickname.substr(d.Nickname.find_first_of("0123456789"))));
    return lines;
}

// Gives each language its own prefix, so that a nickname shows which text was read. The draw
// ranges equal the line counts here; tests that need them to differ overwrite the sizes
// afterwards.
NpcManager Manager(int lines, int poolSize) {
    NpcManager m;
    m.EnglishCsv = TextAsset("en.csv", NumberedBots(lines, "en"));
    m.ChineseTwCsv = TextAsset("tw.csv", NumberedBots(lines, "tw"));
    m.ChineseCnCsv = TextAsset("cn.csv", NumberedBots(lines, "cn"));
    m.EnglishSize = lines;
    m.ChinsesSize = lines;
    m.PoolSize = poolSize;
    return m;
}

// Records the ranges asked of it and answers with its next scripted value.
class ListRandom : public platform::RandomSource {
public:
    // Consumed from the front. Once it is empty, Range answers with the lower bound, and a
    // scripted value is returned without being held to the requested range.
    std::vector<int> values;
    std::vector<std::pair<int, int>> asked;
    int Range(int min, int maxExclusive) override {
        asked.emplace_back(min, maxExclusive);
        int v = values.empty() ? min : values.front();
        if (!values.empty()) values.erase(values.begin());
        return v;
    }
};

}  // namespace

// Ties the line-count constants to the files. Line numbers are drawn from a configured range, so a
// file that grows without its constant would have lines that are never drawn.
TEST(NpcPool, TheAuthoredFilesHaveTheLineCountsThePoolDrawsFrom) {
    const struct {
        const char* file;
        int lines;
    } files[] = {{NpcManager::kEnglishFile, NpcManager::kEnglishLines},
                 {NpcManager::kChineseTwFile, NpcManager::kChineseLines},
                 {NpcManager::kChineseCnFile, NpcManager::kChineseLines}};
    NpcManager defaults;
    EXPECT_EQ(defaults.EnglishSize, 33464);
    EXPECT_EQ(defaults.ChinsesSize, 3382);
    EXPECT_EQ(defaults.PoolSize, 300);
    // The pool is an optional: unset means not loaded yet, which differs from loaded and empty.
    EXPECT_FALSE(defaults.NpcPool);
    for (const auto& f : files) {
        SCOPED_TRACE(f.file);
        const auto rows = CSVReader::ReadText(TextAsset::Load(f.file, kAssets).text);
        ASSERT_EQ(rows.size(), static_cast<size_t>(f.lines));
        std::set<std::string> names;
        // Counts the indexes outside 1 to 7. The integer division below allows at most 337 of them
        // in a file of 3382 lines.
        int outside = 0;
        for (const auto& row : rows) {
            const std::string* name = row.GetString("name");
            auto index = row.GetInt64("index");
            ASSERT_TRUE(name && !name->empty());
            ASSERT_TRUE(index);
            names.insert(*name);
            if (*index < 1 || *index > 7) ++outside;
        }
        EXPECT_EQ(names.size(), rows.size());  // no two bots share a nickname
        // a few outside the built-in avatars, which the shell replaces
        EXPECT_GT(outside, 0);
        EXPECT_LT(outside, f.lines / 10);
    }

    // every line of each file reads as a bot: a pool as large as the file takes them all
    for (LANGUAGE_TYPE zone : {LANGUAGE_TYPE::EN, LANGUAGE_TYPE::ZH_TW, LANGUAGE_TYPE::ZH_CN}) {
        NpcManager m;
        m.EnglishCsv = TextAsset::Load(NpcManager::kEnglishFile, kAssets);
        m.ChineseTwCsv = TextAsset::Load(NpcManager::kChineseTwFile, kAssets);
        m.ChineseCnCsv = TextAsset::Load(NpcManager::kChineseCnFile, kAssets);
        // For the Chinese files this asks for far more bots than there are lines: 33464 against
        // 3382. The draw is capped at the range, so the pool is the whole file, and one unreadable
        // line would show up as a message and a shorter pool.
        m.PoolSize = m.EnglishSize;
        platform::RandomSource random(11);
        EXPECT_EQ(m.LoadCsv(zone, random), "");
        EXPECT_EQ(m.NpcPool->size(),
                  static_cast<size_t>(zone == LANGUAGE_TYPE::EN ? m.EnglishSize : m.ChinsesSize));
    }
}

TEST(NpcPool, ThePoolHoldsPoolSizeDistinctLinesInFileOrderFixedBySeed) {
    // Builds a new manager for each seed, so two equal pools can come only from equal draws and
    // not from a pool kept from before.
    auto pool = [](int seed) {
        NpcManager m = Manager(1000, 300);
        platform::RandomSource random(seed);
        EXPECT_EQ(m.LoadCsv(LANGUAGE_TYPE::EN, random), "");
        return *m.NpcPool;
    };
    const std::vector<NpcData> a = pool(7);
    ASSERT_EQ(a.size(), 300u);
    const std::vector<int> lines = LinesOf(a);
    for (size_t i = 1; i < lines.size(); ++i) EXPECT_LT(lines[i - 1], lines[i]);  // distinct, in file order
    for (size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i].PictureIndex, 1 + lines[i] % 7);
    EXPECT_EQ(a, pool(7));
    EXPECT_NE(a, pool(8));
}

// Covers LoadCsv without arguments, which takes both the language and the random source from the
// current Player.
TEST(NpcPool, TheCurrentPlayersFixedSeedFixesThePoolAndAnUnseededPlayerDrawsAFreshOne) {
    auto poolOf = [](platform::Player& p) {
        // Makes p the current Player until the lambda returns, so it has to stand before the load.
        platform::PlayerScope scope(p);
        NpcManager m = Manager(33464, 300);
        EXPECT_EQ(m.LoadCsv(), "");
        return *m.NpcPool;
    };
    auto seeded = [&](uint64_t seed) {
        platform::PlayerOptions o;
        o.randomSeed = seed;
        testing_support::TestPlayer tp(o);
        return poolOf(*tp);
    };
    const std::vector<NpcData> a = seeded(5);
    EXPECT_EQ(a.size(), 300u);
    EXPECT_EQ(a, seeded(5));
    EXPECT_NE(a, seeded(6));

    // no seed fixed: each pool is drawn from a new GUID's hash
    testing_support::TempFolder folder;
    // This player is constructed directly, with its root in a temporary folder. The folder is
    // declared first and therefore outlives the player.
    platform::PlayerOptions o;
    o.root = folder.Path();
    platform::Player unseeded(o);
    // A seed of 0 stands for "none fixed". The check makes sure the default options still say so,
    // as the comparison below depends on it.
    ASSERT_EQ(unseeded.options().randomSeed, 0u);
    const std::vector<NpcData> b = poolOf(unseeded);
    EXPECT_EQ(b.size(), 300u);
    // The same player is used twice, which shows that freshness comes with each load and not with
    // each player.
    EXPECT_NE(b, poolOf(unseeded));
}

// The pool size of 200 is above both ranges, so the pool takes its whole range, and its size tells
// which range was used: 20 for a Chinese file, 50 for the English one. Plain Chinese goes to the
// "tw" text, and a language without a file of its own to the English one.
TEST(NpcPool, TheSystemLanguagePicksTheFileOnceForTheRun) {
    const struct {
        platform::SystemLanguage language;
        const char* prefix;
        size_t size;
    } cases[] = {{platform::SystemLanguage::Chinese, "tw", 20},
                 {platform::SystemLanguage::ChineseTraditional, "tw", 20},
                 {platform::SystemLanguage::ChineseSimplified, "cn", 20},
                 {platform::SystemLanguage::English, "en", 50},
                 {platform::SystemLanguage::French, "en", 50}};
    for (const auto& c : cases) {
        SCOPED_TRACE(platform::SystemLanguageName(c.language));
        testing_support::TestPlayer tp;
        tp->System().SetLanguage(c.language);
        // Each text has 100 lines, more than the ranges set below. A size of 20 or 50 therefore
        // comes from the size fields and not from counting lines.
        NpcManager m = Manager(100, 200);
        m.EnglishSize = 50;  // the range of the English file
        m.ChinsesSize = 20;  // and of each Chinese file
        EXPECT_EQ(m.LoadCsv(), "");
        ASSERT_TRUE(m.NpcPool);
        EXPECT_EQ(m.NpcPool->size(), c.size);
        // rfind with position 0 can match only at the start, so this is a starts-with test.
        for (const NpcData& d : *m.NpcPool) EXPECT_EQ(d.Nickname.rfind(c.prefix, 0), 0u) << d.Nickname;

        // a later change of language loads nothing
        const std::vector<NpcData> first = *m.NpcPool;
        // Picks a language that belongs to another file than the first one: English after "cn",
        // simplified Chinese after "tw" and "en". Otherwise an equal pool would prove nothing.
        tp->System().SetLanguage(platform::SystemLanguage::ChineseSimplified == c.language
                                     ? platform::SystemLanguage::English
                                     : platform::SystemLanguage::ChineseSimplified);
        EXPECT_EQ(m.LoadCsv(), "");
        EXPECT_EQ(*m.NpcPool, first);
    }
}

TEST(NpcPool, NumbersBeyondTheFilesLastLineYieldNothing) {
    NpcManager m = Manager(10, 300);
    m.EnglishSize = 100;  // more than the file holds
    platform::RandomSource random(3);
    // Numbers past the end are no error: the message stays empty.
    EXPECT_EQ(m.LoadCsv(LANGUAGE_TYPE::EN, random), "");
    EXPECT_EQ(m.NpcPool->size(), 10u);  // 100 chosen of 100: only the 10 lines that exist
}

// Loading returns the message and also logs it behind "bot pool: ". Data lines count from 1
// without the header, so after Amy and Bo the bad line is number 3. Cy, behind it, is left out
// although that line is good.
TEST(NpcPool, ABadLineStopsThePoolThereWithFileAndLine) {
    const struct {
        // Inserted as the third data line. 5000000000 is whole but above the 32-bit maximum of
        // 2147483647, and "Kai" alone has no index field; both get the same message as text or a
        // fraction.
        std::string badLine;
        std::string message;
    } cases[] = {
        {"Kai,x", "bots.csv data line 3: \"index\" is not a whole 32-bit number"},
        {"Kai,2.5", "bots.csv data line 3: \"index\" is not a whole 32-bit number"},
        {"Kai,5000000000", "bots.csv data line 3: \"index\" is not a whole 32-bit number"},
        {"Kai", "bots.csv data line 3: \"index\" is not a whole 32-bit number"},
        {"\"\",3", "bots.csv data line 3: no \"name\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.badLine);
        testing_support::TestPlayer tp;
        NpcManager m;
        m.EnglishCsv = TextAsset("bots.csv", "name,index\nAmy,1\nBo,2\n" + c.badLine + "\nCy,4\n");
        // With the default pool size this selects all four lines, so the bad one is sure to be
        // reached.
        m.EnglishSize = 4;
        testing_support::ExpectErrors expected("bot pool: " + c.message);
        platform::RandomSource random(1);
        EXPECT_EQ(m.LoadCsv(LANGUAGE_TYPE::EN, random), c.message);
        ASSERT_TRUE(m.NpcPool);
        // The pool is set even after a failure and keeps the bots read before the bad line.
        EXPECT_EQ(*m.NpcPool, (std::vector<NpcData>{{"Amy", 1}, {"Bo", 2}}));
    }
    // a name the reader typed as a number keeps its digits
    NpcManager m;
    m.EnglishCsv = TextAsset("bots.csv", "name,index\n1984,3\n");
    m.EnglishSize = 1;
    platform::RandomSource random(1);
    EXPECT_EQ(m.LoadCsv(LANGUAGE_TYPE::EN, random), "");
    EXPECT_EQ(*m.NpcPool, (std::vector<NpcData>{{"1984", 3}}));
}

// The texts are no text at all, a header without a line end and a header with one. The sizes keep
// their defaults, so numbers are drawn, but no line answers to them.
TEST(NpcPool, AnEmptyOrMissingFileGivesAnEmptyPoolAndNoBot) {
    testing_support::TestPlayer tp;
    for (const char* text : {"", "name,index", "name,index\n"}) {
        NpcManager m;
        m.EnglishCsv = TextAsset("bots.csv", text);
        // The first request for a bot triggers the load; with nothing to pick from it returns no
        // value instead of failing.
        EXPECT_FALSE(m.GetRandomData());
        ASSERT_TRUE(m.NpcPool);  // loaded: empty, and not read again
        EXPECT_TRUE(m.NpcPool->empty());
    }
    NpcManager none;
    // The text holds five bots, but a pool size of 0 draws none of them.
    none.PoolSize = 0;
    none.EnglishCsv = TextAsset("bots.csv", NumberedBots(5));
    EXPECT_FALSE(none.GetRandomData());
}

TEST(NpcPool, ABotIsAUniformPickFromThePool) {
    NpcManager m;
    // Setting the pool by hand counts as loaded, so no CSV text is needed. Index 9 is returned
    // unchanged: the manager does not limit it to 1 to 7.
    m.NpcPool = std::vector<NpcData>{{"Amy", 1}, {"Bo", 2}, {"Cy", 9}};
    ListRandom random;
    // Positions in the pool: 0 is Amy, 2 is Cy and 1 is Bo.
    random.values = {0, 2, 1};
    EXPECT_EQ(m.GetRandomData(random), (NpcData{"Amy", 1}));
    EXPECT_EQ(m.GetRandomData(random), (NpcData{"Cy", 9}));
    EXPECT_EQ(m.GetRandomData(random)->ToString(), "Bo-->2");
    ASSERT_EQ(random.asked.size(), 3u);
    // One question per pick, with the pool size as the exclusive upper bound, is what makes the
    // pick uniform.
    for (const auto& range : random.asked) EXPECT_EQ(range, std::make_pair(0, 3));

    // the first bot loads the pool; the current Player's fixed seed fixes the picks
    auto picks = [](uint64_t seed) {
        platform::PlayerOptions o;
        o.randomSeed = seed;
        testing_support::TestPlayer tp(o);
        NpcManager bots = Manager(500, 300);
        std::vector<std::string> out;
        // The first of the fifty calls also draws the pool, so equal results need both the pool
        // draw and the picks to follow the seed.
        for (int i = 0; i < 50; ++i) out.push_back(bots.GetRandomData()->Nickname);
        EXPECT_EQ(bots.NpcPool->size(), 300u);
        return out;
    };
    EXPECT_EQ(picks(9), picks(9));
    EXPECT_NE(picks(9), picks(10));
}

TEST(NpcPool, LineNumbersAreDistinctAndSortedEvenFromAStuckSource) {
    // Drawing again after a duplicate would never end on such a source. The method must still
    // return distinct numbers, here 0 to 4.
    platform::ScriptedRandom stuck;  // exhausted at once: every draw gives 0
    EXPECT_EQ(NpcManager::DrawLineNumbers(5, 100, stuck), (std::vector<int>{0, 1, 2, 3, 4}));
    platform::RandomSource random(4);
    const std::vector<int> all = NpcManager::DrawLineNumbers(50, 50, random);
    ASSERT_EQ(all.size(), 50u);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(all[i], i);
    // An empty range or a negative count gives no numbers, and a count above the range is cut down
    // to it: 20 of 10 gives 10.
    EXPECT_TRUE(NpcManager::DrawLineNumbers(5, 0, random).empty());
    EXPECT_TRUE(NpcManager::DrawLineNumbers(-1, 10, random).empty());
    EXPECT_EQ(NpcManager::DrawLineNumbers(20, 10, random).size(), 10u);
}

TEST(NpcPool, TheShellHoldsTheCatalogueAndThePoolFromTheAssets) {
    testing_support::App app;
    ASSERT_TRUE(app.shell->DefaultGameTables);
    ASSERT_TRUE(app.shell->NpcManager);
    DefaultGameTables& tables = *app.shell->DefaultGameTables;
    EXPECT_EQ(tables.OneOnOneTableCsv.name, DefaultGameTables::kOneOnOneFile);
    EXPECT_TRUE(tables.LoadCsv().problems.empty());
    EXPECT_EQ(tables.OneOnOneTables.size(), 10u);
    EXPECT_EQ(tables.MultiplayerTables.size(), 10u);
    EXPECT_EQ(tables.SideBetTables.size(), 6u);
    EXPECT_EQ(tables.RoundsTables.size(), 7u);

    NpcManager& bots = *app.shell->NpcManager;
    // Starting the app leaves the pool unset; the first GetRandomData below loads it.
    EXPECT_FALSE(bots.NpcPool);
    std::optional<NpcData> bot = bots.GetRandomData();
    ASSERT_TRUE(bot);
    EXPECT_FALSE(bot->Nickname.empty());
    EXPECT_EQ(bots.NpcPool->size(), 300u);
}

// Uses CSVReader as the reference: whatever rows it returns for a text, the pool must hold the
// same names and indexes in the same order.
TEST(NpcPool, ThePoolReadsItsLinesAsTheCsvReaderDoes) {
    // These mix \r\n, \n\r and lone \r line ends, blank lines, a comma inside quotes, a header
    // with "name" twice, swapped columns, surplus fields and quotes in unusual places.
    const char* texts[] = {
        "name,index\r\nAmy,3\r\n\r\n,5\r\n\"Lee, Jr.\",12\n\rBo,4\rCy,5",
        "name,index,name\nA,1,B\nC,2\n",
        "index,name\n3,Amy\n4,Bo,extra\n",
        "name,index\n,\"Dan\",7\n,Dan\",7\nC:\\x,3\n\"\"\"Q\"\"\",2\n",
        "name,index\n\n\n\nEve,6",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        std::vector<NpcData> expected;
        // Both values are dereferenced unchecked, so a text added above needs a name and an index
        // in each row that the reader returns.
        for (const auto& row : CSVReader::ReadText(text))
            expected.emplace_back(*row.GetString("name"), static_cast<int32_t>(*row.GetInt64("index")));
        NpcManager m;
        m.EnglishCsv = TextAsset("bots.csv", text);
        // A range of 10 is more than the rows of any text above, so nothing is missing from the
        // pool by chance.
        m.EnglishSize = 10;
        m.PoolSize = 10;
        platform::RandomSource random(2);
        EXPECT_EQ(m.LoadCsv(LANGUAGE_TYPE::EN, random), "");
        EXPECT_EQ(*m.NpcPool, expected);
        // Two empty lists would compare equal and hide a text that neither side could read.
        EXPECT_FALSE(expected.empty());
    }
}
