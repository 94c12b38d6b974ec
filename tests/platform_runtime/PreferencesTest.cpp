/*
 * Checks a typed key-value store that holds changes in memory and writes them to a JSON file only
 * on a save. Each test works in its own TempFolder, and where the file matters it builds a second
 * Preferences on the same path, since that one knows only what reached the disk. The load tests
 * write the file by hand and tell broken JSON, which loses the whole store, from a bad entry,
 * which loses just itself.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "platform/runtime/AtomicFile.h"
#include "platform/runtime/Preferences.h"
#include "tests/support/TempFolder.h"

using platform::Preferences;
using testing_support::TempFolder;

namespace {

std::string ReadText(const std::filesystem::path& p) {
    return platform::ReadWholeFile(p).value_or("");
}

// The stream is a temporary, so it is flushed and closed at the end of the statement and the text
// is on disk before the next call.
void WriteText(const std::filesystem::path& p, const std::string& text) {
    std::ofstream(p) << text;
}

}  // namespace

TEST(Preferences, ValuesKeepTheirTypeAcrossARestart) {
    TempFolder dir;
    auto file = dir / "prefs.json";
    {
        Preferences prefs(file);
        prefs.SetInt("i", -7);
        // Entries carry a type tag in the file, as in {"a":{"int":1}} further down, so 2.0 stays a
        // float even where its digits could pass for an integer.
        prefs.SetFloat("whole", 2.0f);
        prefs.SetFloat("frac", 0.1f);
        prefs.SetString("s", "héllo \"x\"");
        prefs.SetString("empty", "");
        ASSERT_TRUE(prefs.Save());
    }
    Preferences again(file);
    EXPECT_FALSE(again.LoadFailed());
    EXPECT_EQ(again.GetInt("i"), -7);
    EXPECT_EQ(again.GetFloat("whole"), 2.0f);
    EXPECT_EQ(again.GetInt("whole", 99), 99);  // a whole float does not come back as an int
    // Compared without a tolerance: the text in the file must carry enough digits to give back the
    // very same float.
    EXPECT_EQ(again.GetFloat("frac"), 0.1f);
    EXPECT_EQ(again.GetString("s"), "héllo \"x\"");
    EXPECT_TRUE(again.HasKey("empty"));
    EXPECT_EQ(again.GetString("empty", "d"), "");
    EXPECT_EQ(again.Size(), 5u);
}

TEST(Preferences, AReadOfAnotherTypeGivesTheDefault) {
    TempFolder dir;
    Preferences prefs(dir / "p.json");
    prefs.SetInt("int", 3);
    prefs.SetFloat("float", 1.5f);
    prefs.SetString("text", "7");
    struct Case {
        const char* key;
        int32_t asInt;
        float asFloat;
        std::string asString;
    };
    const Case cases[] = {
        {"int", 3, -1.0f, "def"},
        {"float", -1, 1.5f, "def"},
        {"text", -1, -1.0f, "7"},
        {"missing", -1, -1.0f, "def"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(prefs.GetInt(c.key, -1), c.asInt);
        EXPECT_EQ(prefs.GetFloat(c.key, -1.0f), c.asFloat);
        EXPECT_EQ(prefs.GetString(c.key, "def"), c.asString);
    }
    // Setting another type replaces the value and its type.
    prefs.SetString("int", "now text");
    EXPECT_EQ(prefs.GetInt("int", -1), -1);
    EXPECT_EQ(prefs.GetString("int"), "now text");
}

TEST(Preferences, ChangesAreWrittenOnlyWhenDirty) {
    TempFolder dir;
    auto file = dir / "p.json";
    Preferences prefs(file);
    EXPECT_FALSE(prefs.IsDirty());
    EXPECT_TRUE(prefs.SaveIfDirty());
    EXPECT_FALSE(std::filesystem::exists(file));  // nothing to write yet

    prefs.SetInt("a", 1);
    prefs.SetInt("a", 2);
    prefs.SetString("b", "x");
    EXPECT_TRUE(prefs.IsDirty());
    EXPECT_FALSE(std::filesystem::exists(file));  // setters do not write
    EXPECT_TRUE(prefs.SaveIfDirty());
    EXPECT_FALSE(prefs.IsDirty());
    EXPECT_EQ(Preferences(file).GetInt("a"), 2);

    // An unchanged store does not touch the file.
    WriteText(file, "sentinel");
    EXPECT_TRUE(prefs.SaveIfDirty());
    EXPECT_EQ(ReadText(file), "sentinel");

    prefs.DeleteKey("missing");
    EXPECT_FALSE(prefs.IsDirty());
    prefs.DeleteKey("a");
    EXPECT_TRUE(prefs.IsDirty());
    // The save writes the store's whole memory, not a change on top of the file: the sentinel text
    // is replaced, and b is there again although only a was touched.
    ASSERT_TRUE(prefs.SaveIfDirty());
    Preferences reloaded(file);
    EXPECT_FALSE(reloaded.HasKey("a"));
    EXPECT_TRUE(reloaded.HasKey("b"));

    prefs.DeleteAll();
    ASSERT_TRUE(prefs.SaveIfDirty());
    EXPECT_EQ(Preferences(file).Size(), 0u);
}

TEST(Preferences, AFailedSaveStaysDirtyAndRetries) {
    TempFolder dir;
    // The store's folder cannot be made while a plain file stands in its place.
    WriteText(dir / "blocked", "");
    Preferences prefs(dir / "blocked" / "p.json");
    prefs.SetInt("a", 1);
    EXPECT_FALSE(prefs.SaveIfDirty());
    EXPECT_TRUE(prefs.IsDirty());
    EXPECT_FALSE(prefs.LastSaveError().empty());

    // Once the plain file is gone the save can make the folder itself. The value stayed in memory,
    // so no setter has to be called again.
    std::filesystem::remove(dir / "blocked");
    EXPECT_TRUE(prefs.SaveIfDirty());
    EXPECT_FALSE(prefs.IsDirty());
    EXPECT_EQ(Preferences(dir / "blocked" / "p.json").GetInt("a"), 1);
}

TEST(Preferences, ACorruptFileLoadsEmptyAndIsKeptUntilTheNextSave) {
    TempFolder dir;
    auto file = dir / "p.json";
    WriteText(file, R"({"version":1,"values":{"a":{"int":1},"b":)");  // cut off mid-write
    Preferences prefs(file);
    EXPECT_TRUE(prefs.LoadFailed());
    // Entry a was complete before the cut, yet it is not kept: text that does not parse as a whole
    // gives an empty store.
    EXPECT_EQ(prefs.Size(), 0u);
    EXPECT_EQ(ReadText(file).substr(0, 11), R"({"version":)");
    prefs.SetInt("c", 3);
    ASSERT_TRUE(prefs.Save());
    Preferences again(file);
    EXPECT_FALSE(again.LoadFailed());
    EXPECT_EQ(again.GetInt("c"), 3);
}

TEST(Preferences, MalformedEntriesAreDroppedOneByOne) {
    TempFolder dir;
    auto file = dir / "p.json";
    // Dropped are big (4294967296 is 2^32, past the int32 range), wrongTag (unknown tag),
    // floatAsText (a string under float), two (two tags at once) and flat (no tag object). That
    // leaves ok, f and s, hence a size of 3.
    WriteText(file, R"({"version":1,"values":{
        "ok":{"int":4}, "big":{"int":4294967296}, "wrongTag":{"bool":true},
        "floatAsText":{"float":"1.5"}, "two":{"int":1,"string":"x"}, "flat":5,
        "f":{"float":1.25}, "s":{"string":"t"}}})");
    Preferences prefs(file);
    EXPECT_FALSE(prefs.LoadFailed());
    EXPECT_EQ(prefs.Size(), 3u);
    EXPECT_EQ(prefs.GetInt("ok"), 4);
    EXPECT_EQ(prefs.GetFloat("f"), 1.25f);
    EXPECT_EQ(prefs.GetString("s"), "t");
    EXPECT_FALSE(prefs.HasKey("big"));
}

TEST(Preferences, SavingLeavesNoTemporaryFiles) {
    TempFolder dir;
    Preferences prefs(dir / "p.json");
    for (int i = 0; i < 3; ++i) {
        prefs.SetInt("n", i);
        ASSERT_TRUE(prefs.Save());
    }
    int files = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.Path())) {
        ++files;
        EXPECT_EQ(e.path().filename(), "p.json");
    }
    // The loop above would pass on an empty folder too, so the count is needed.
    EXPECT_EQ(files, 1);
}
