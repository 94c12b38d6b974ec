/*
 * Checks how VORN_FileHelper turns preference-style XML, from a path or from text, into a string
 * dictionary. A name attribute sets a pending key, and the text found by the next end tag becomes
 * its value. Malformed input, a missing file and documents that rely on a DTD raise
 * std::runtime_error instead of giving a partial result.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>

#include "foundation/core/VORN_FileHelper.h"
#include "tests/support/TestPlayer.h"

using Dict = std::map<std::string, std::string>;

TEST(FileHelper, ReadsSharedPreferencesStrings) {
    testing_support::TempFolder dir;
    auto path = dir.Path() / "prefs.xml";
    {
        // The inner scope closes the stream, so the text is flushed to disk before the helper
        // opens the file.
        std::ofstream f(path);
        f << "<?xml version='1.0' encoding='utf-8' standalone='yes' ?>\n<map>\n"
             "    <string name=\"UserId\">first</string>\n"
             "    <int name=\"count\" value=\"3\" />\n"
             "    <boolean name=\"flag\" value=\"true\" />\n"
             "    <string name=\"Nick\">A &amp; B &#x53F0;</string>\n"
             "    <string name=\"UserId\">last</string>\n"
             "</map>\n";
    }
    Dict d = VORN_FileHelper::LoadXmlAsDictionary(path.string());
    // The int and boolean entries leave nothing behind. UserId occurs twice and the later value
    // wins; the named entity and the character reference both arrive decoded.
    EXPECT_EQ(d, (Dict{{"UserId", "last"}, {"Nick", "A & B 台"}}));
    EXPECT_THROW(VORN_FileHelper::LoadXmlAsDictionary((dir.Path() / "none.xml").string()),
                 std::runtime_error);
}

TEST(FileHelper, PendingKeysFollowTheTagOrder) {
    // an empty element leaves its key pending until the next end tag
    EXPECT_EQ(VORN_FileHelper::ParseXmlAsDictionary("<map><string name=\"a\"/><x>v</x></map>"),
              (Dict{{"a", "v"}}));
    // Unlike the self-closing form above, this element has an end tag, so its key is stored at
    // once with empty text.
    EXPECT_EQ(VORN_FileHelper::ParseXmlAsDictionary("<map><string name=\"e\"></string></map>"),
              (Dict{{"e", ""}}));
    EXPECT_EQ(VORN_FileHelper::ParseXmlAsDictionary("<map><string>nameless</string></map>"), Dict{});
    // CDATA counts as plain text, so the angle brackets inside it are kept and start no element.
    EXPECT_EQ(
        VORN_FileHelper::ParseXmlAsDictionary("<map><string name=\"k\"><![CDATA[<raw>]]></string></map>"),
        (Dict{{"k", "<raw>"}}));
}

TEST(FileHelper, EntitiesOfADtdAreNeverExpanded) {
    const char* withEntity =
        "<?xml version=\"1.0\"?><!DOCTYPE map [<!ENTITY id \"injected\">]>"
        "<map><string name=\"UserId\">&id;</string></map>";
    EXPECT_THROW(VORN_FileHelper::ParseXmlAsDictionary(withEntity), std::runtime_error);
    // Each level multiplies: b is 80 characters, c is 640, and the three uses of c would give
    // 1,920. More levels would grow without bound, so the document is refused rather than
    // expanded.
    const char* laughs =
        "<?xml version=\"1.0\"?><!DOCTYPE m [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b "
        "\"&a;&a;&a;&a;&a;&a;&a;&a;\">"
        "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;\">]><m><string name=\"x\">&c;&c;&c;</string></m>";
    EXPECT_THROW(VORN_FileHelper::ParseXmlAsDictionary(laughs), std::runtime_error);
    // No entity is used here; naming an outside DTD is enough for the document to be refused.
    const char* external =
        "<?xml version=\"1.0\"?><!DOCTYPE m SYSTEM \"file:///etc/passwd\"><m><string "
        "name=\"x\">y</string></m>";
    EXPECT_THROW(VORN_FileHelper::ParseXmlAsDictionary(external), std::runtime_error);
    // an entity never declared is not expanded either
    EXPECT_THROW(VORN_FileHelper::ParseXmlAsDictionary("<m><string name=\"x\">&id;</string></m>"),
                 std::runtime_error);
}

TEST(FileHelper, MalformedXmlFails) {
    EXPECT_THROW(VORN_FileHelper::ParseXmlAsDictionary("<map><string name=\"a\">x</map>"),
                 std::runtime_error);
    // Empty text has no root element, so it is an error and not an empty dictionary.
    EXPECT_THROW(VORN_FileHelper::ParseXmlAsDictionary(""), std::runtime_error);
}
