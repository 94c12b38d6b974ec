/*
 * Checks how comma-separated text becomes rows of typed values. ReadText takes the first line as
 * the column names and makes a row of each later line that it doesn't skip; a row is then asked
 * for values by name or walked through Entries in column order. SplitCells and CellValue, which
 * find and type the cells, are also tested alone. Read does the same for a file below an assets
 * root. That root is shared state, set by SetAssetsRoot or taken from the current Player, so a
 * test that sets it has to put it back.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>

#include "foundation/core/CSVReader.h"
#include "tests/support/TestPlayer.h"

using platform::Table;
using platform::Value;
using platform::ValueType;

TEST(CSVReader, QuotedCommaAndIntegerIndices) {
    auto rows = CSVReader::ReadText("name,index\nAmy,3\n\"Lee, Jr.\",12");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(*rows[0].GetString("name"), "Amy");
    EXPECT_EQ(rows[0].GetInt64("index"), 3);
    EXPECT_EQ(*rows[1].GetString("name"), "Lee, Jr.");
    EXPECT_EQ(rows[1].GetInt64("index"), 12);
}

TEST(CSVReader, CellTyping) {
    struct Case {
        const char* cell;
        Value value;
    };
    // Outer quotes come off, and a comma among the digits is tolerated: a quoted 1,234 gives the
    // float 1234, not an integer. A backslash is dropped, while a doubled quote in the middle of
    // text stays. 99999999999999999999 is beyond int64 and falls back to a float, and text that is
    // only partly a number, such as 1e, stays text.
    const Case cases[] = {
        {"2.5", Value(2.5f)},
        {"2", Value(int64_t{2})},
        {"2.0", Value(2.0f)},
        {"007", Value(int64_t{7})},
        {"1e3", Value(1000.0f)},
        {"", Value("")},
        {" 5", Value(int64_t{5})},
        {"-3", Value(int64_t{-3})},
        {" text", Value(" text")},
        {"\"1,234\"", Value(1234.0f)},
        {"C:\\x", Value("C:x")},
        {"\"\"quoted\"\"", Value("quoted")},
        {"a\"\"b", Value("a\"\"b")},
        {"9223372036854775807", Value(INT64_MAX)},
        {"99999999999999999999", Value(1e20f)},
        {"NaN", Value("NaN")},
        {"1e", Value("1e")},
    };
    for (const auto& c : cases) EXPECT_EQ(CSVReader::CellValue(c.cell), c.value) << c.cell;
    // a payout written 2 reads as an integer and 2.0 as a float
    auto rows = CSVReader::ReadText("key,pay\nA,2\nB,2.0\r\n");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].Get("pay").Type(), ValueType::Int64);
    // A typed getter does not convert: the integer 2 gives no float, so a column read as floats
    // needs 2.0 in the file.
    EXPECT_FALSE(rows[0].GetFloat32("pay"));
    EXPECT_EQ(rows[1].GetFloat32("pay"), 2.0f);
}

TEST(CSVReader, SkippedLinesAndRaggedRows) {
    // The line ,5 is skipped because its first cell is empty, and so is the blank line. Both \r
    // and \n end a line, which leaves four rows: 1,2,3,4 then x then y,z then the one starting
    // with a quoted empty cell.
    auto rows = CSVReader::ReadText("a,b,c\r\n,5\r\n\r\n1,2,3,4\n\rx\ry,z\n\"\",q");
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].Size(), 3u);  // the extra cell is dropped
    EXPECT_EQ(rows[0].GetInt64("c"), 3);
    EXPECT_EQ(rows[1].Size(), 1u);  // a short line fills only its first columns
    EXPECT_EQ(*rows[1].GetString("a"), "x");
    EXPECT_FALSE(rows[1].Has("b"));
    EXPECT_EQ(*rows[2].GetString("b"), "z");
    EXPECT_EQ(*rows[3].GetString("a"), "");  // a quoted empty first cell is not an empty cell
}

TEST(CSVReader, HeaderNamesAsTheyStand) {
    auto rows = CSVReader::ReadText("\"id\", name,id\n1,Amy,2");
    ASSERT_EQ(rows.size(), 1u);
    // Quotes and spaces belong to a header name, so "id" with its quotes and plain id are two
    // columns.
    EXPECT_EQ(rows[0].GetInt64("\"id\""), 1);
    EXPECT_EQ(*rows[0].GetString(" name"), "Amy");
    EXPECT_EQ(rows[0].GetInt64("id"), 2);
    auto dup = CSVReader::ReadText("k,k\n1,2");
    ASSERT_EQ(dup.size(), 1u);
    EXPECT_EQ(dup[0].Size(), 1u);
    EXPECT_EQ(dup[0].GetInt64("k"), 2);  // the later column wins
}

TEST(CSVReader, WideRowsKeepColumnOrder) {
    std::string header, line;
    for (int i = 0; i < 2000; ++i) {
        header += (i ? "," : "") + ("c" + std::to_string(i));
        line += (i ? "," : "") + std::to_string(i);
    }
    header += ",c5";  // a repeated column: its value goes to the first place
    line += ",x";
    auto rows = CSVReader::ReadText(header + "\n" + line);
    ASSERT_EQ(rows.size(), 1u);
    ASSERT_EQ(rows[0].Size(), 2000u);
    for (int i : {0, 1, 999, 1999}) {
        EXPECT_EQ(rows[0].Entries()[static_cast<size_t>(i)].key, platform::Key("c" + std::to_string(i)));
        EXPECT_EQ(rows[0].GetInt64("c" + std::to_string(i)), i);
    }
    // The 2001 cells give 2000 entries: x replaces the 5 read earlier, and c5 stays at position 5.
    EXPECT_EQ(*rows[0].GetString("c5"), "x");
    EXPECT_EQ(rows[0].Entries()[5].key, platform::Key("c5"));
}

TEST(CSVReader, NoRowsWithoutABodyLine) {
    EXPECT_TRUE(CSVReader::ReadText("").empty());
    EXPECT_TRUE(CSVReader::ReadText("name,index").empty());
    EXPECT_TRUE(CSVReader::ReadText("name,index\n").empty());
}

TEST(CSVReader, QuotesDecideTheCommas) {
    // A comma splits when an even number of quotes follows it on its line, as the pattern SPLIT_RE says.
    struct Case {
        const char* line;
        std::vector<std::string_view> cells;
    };
    // In a,"b,c the first comma has one quote after it and stays in the cell, while the second has
    // none and splits. The cells keep their quotes at this stage.
    const Case cases[] = {
        {"a,\"b,c\",d", {"a", "\"b,c\"", "d"}},
        {"\"x\"\"y,z\",1", {"\"x\"\"y,z\"", "1"}},
        {"a\",b,c", {"a\"", "b", "c"}},
        {"a,\"b,c", {"a,\"b", "c"}},
        {"\"\"\",\",\"", {"\"\"\"", "\",\""}},
        {"a,b\"\"c,d\"", {"a,b\"\"c,d\""}},
        {"", {""}},
        {",", {"", ""}},
    };
    for (const auto& c : cases) EXPECT_EQ(CSVReader::SplitCells(c.line), c.cells) << c.line;
}

TEST(CSVReader, ReadsTextAssetsUnderARoot) {
    testing_support::TempFolder root;
    {
        std::ofstream f(root.Path() / "payout.csv", std::ios::binary);
        f << "\xEF\xBB\xBFkey,pay\nNIUNIU,3.0\n";
    }
    auto rows = CSVReader::Read("payout", root.Path());
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(*rows[0].GetString("key"), "NIUNIU");  // the byte-order mark is not part of the name
    EXPECT_EQ(rows[0].GetFloat32("pay"), 3.0f);
    EXPECT_THROW(CSVReader::Read("missing", root.Path()), std::runtime_error);
    EXPECT_THROW(CSVReader::Read("../payout", root.Path()), std::runtime_error);
    EXPECT_THROW(CSVReader::Read("/etc/passwd", root.Path()), std::runtime_error);
    EXPECT_THROW(CSVReader::Read("", root.Path()), std::runtime_error);

    CSVReader::SetAssetsRoot(root.Path());
    EXPECT_EQ(CSVReader::Read("payout.csv").size(), 1u);
    // An empty path brings back the default root; without this, later one-argument reads would
    // still look in this test's folder.
    CSVReader::SetAssetsRoot({});
    EXPECT_EQ(CSVReader::AssetsRoot(), std::filesystem::path(VORN_SOURCE_DIR) / "assets");
}

TEST(CSVReader, BuiltInAssetsAreThoseOfTheCurrentPlayer) {
    testing_support::TempFolder assets;
    {
        std::ofstream f(assets.Path() / "bots.csv", std::ios::binary);
        f << "name,chips\nAmy,500\n";
    }
    platform::PlayerOptions o;
    o.assets = assets.Path();
    testing_support::TestPlayer tp(o);
    EXPECT_EQ(CSVReader::AssetsRoot(), assets.Path());
    auto rows = CSVReader::Read("bots");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].GetInt64("chips"), 500);
}
