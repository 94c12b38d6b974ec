/*
 * Checks that one user's files stay in that user's own folder under the player's data folder and
 * come back as they were written. The fixture looks at the disk directly, so what the file object
 * writes is compared with the bytes and paths found there, not with its own reads alone. The later
 * tests take a snapshot of the file tree, try keys and names that point elsewhere, and require the
 * tree to be unchanged.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "account/VORN_UserFile.h"
#include "tests/support/StrictMode.h"
#include "tests/support/TestPlayer.h"

namespace {

namespace fs = std::filesystem;

class UserFileTest : public ::testing::Test {
protected:
    fs::path Folder(const std::string& key) { return m_tp->DataFolder() / "user" / key; }
    // Opens in binary so that line ends are compared byte for byte. A missing file reads as an
    // empty text, the same as an empty file, so a test that cares about the difference must ask
    // fs::exists.
    static std::string Read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Every file under the Player's root.
    std::set<fs::path> Files() {
        std::set<fs::path> out;
        for (const auto& e : fs::recursive_directory_iterator(m_tp.Root()))
            if (e.is_regular_file()) out.insert(e.path());
        return out;
    }

    testing_support::TestPlayer m_tp;
};

TEST_F(UserFileTest, MissionAndSettingsFilesLiveInTheFolderOfTheirKey) {
    VORN_UserFile member("20240305100000123456");
    EXPECT_EQ(member.ReadMissionFile(), std::nullopt);
    member.WriteMissionFile(R"({"m1":2})");
    EXPECT_EQ(Read(Folder("20240305100000123456") / "mission.json"), R"({"m1":2})");
    EXPECT_EQ(member.ReadMissionFile(), R"({"m1":2})");

    VORN_UserFile user("u1");
    EXPECT_EQ(user.ReadConfigFile(), std::nullopt);
    // An empty file is not a missing one: after this write the read gives an empty text, where the
    // line above gave nullopt.
    user.WriteConfigFile("");
    EXPECT_EQ(user.ReadConfigFile(), "");
    user.WriteConfigFile(R"({"m":true})");
    EXPECT_EQ(Read(Folder("u1") / "config.json"), R"({"m":true})");
    EXPECT_FALSE(fs::exists(Folder("u1") / "mission.json"));
}

TEST_F(UserFileTest, AppendGameLogEndsEveryLineOnce) {
    VORN_UserFile member("m1");
    EXPECT_TRUE(member.AppendGameLog("gp.txt", "a,1"));
    EXPECT_TRUE(member.AppendGameLog("gp.txt", "b,2\n"));
    EXPECT_EQ(Read(Folder("m1") / "gp.txt"), "a,1\nb,2\n");
    EXPECT_TRUE(member.AppendGameLog("gp.txt", "c", "old"));
    EXPECT_EQ(Read(Folder("m1") / "old" / "gp.txt"), "c\n");
}

TEST_F(UserFileTest, WriteFileLinesNeedsTheFolder) {
    VORN_UserFile member("m1");
    // Unlike WriteMissionFile below, this call does not create the user's folder; it returns false
    // and leaves the disk as it was.
    EXPECT_FALSE(member.WriteFileLines("gp.txt", {"a"}));
    EXPECT_FALSE(fs::exists(Folder("m1")));

    member.WriteMissionFile("{}");
    EXPECT_TRUE(member.WriteFileLines("gp.txt", {"a", "", "b"}));
    EXPECT_EQ(Read(Folder("m1") / "gp.txt"), "a\n\nb\n");
    EXPECT_EQ(member.ReadFileLines("gp.txt"), (std::vector<std::string>{"a", "", "b"}));

    // CR LF is one break, a lone CR is a break too, and the last line counts without one, which
    // gives x, y and z.
    std::ofstream(Folder("m1") / "crlf.txt", std::ios::binary) << "x\r\ny\rz";
    EXPECT_EQ(member.ReadFileLines("crlf.txt"), (std::vector<std::string>{"x", "y", "z"}));
    EXPECT_EQ(member.ReadFileLines("none.txt"), std::nullopt);
}

// A key, sub-folder or file name that could leave the user's folder reaches no path at all.
struct UnsafeCase {
    std::string key;
    std::string file;
    std::string sub;
};

class UnsafeUserFileTest : public UserFileTest, public ::testing::WithParamInterface<UnsafeCase> {};

TEST_P(UnsafeUserFileTest, WritesNothingAndReadsNothing) {
    const UnsafeCase& c = GetParam();
    testing_support::ExpectErrors refused("not a safe");  // refusals reach the failure hook
    // The folders must exist: WriteFileLines also returns false for a missing folder, so a refusal
    // would prove nothing without them. With them, m1/../.. really leads from user/m1 back to the
    // data folder.
    fs::create_directories(m_tp->DataFolder() / "user" / "m1");
    std::ofstream(m_tp->DataFolder() / "secret.json") << "{}";
    std::ofstream(m_tp->DataFolder() / "user" / "m1" / "mission.json") << "{}";
    const auto before = Files();

    VORN_UserFile file(c.key);
    file.WriteMissionFile("x");
    file.WriteConfigFile("x");
    EXPECT_FALSE(file.WriteFileLines(c.file, {"x"}));
    EXPECT_FALSE(file.AppendGameLog(c.file, "x", c.sub));
    EXPECT_EQ(Files(), before);
    // The snapshot holds paths only, so an overwritten file would pass it; the content is compared
    // here.
    EXPECT_EQ(Read(m_tp->DataFolder() / "secret.json"), "{}");
    EXPECT_EQ(file.ReadMissionFile(), std::nullopt);
    EXPECT_EQ(file.ReadFileLines(c.file), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(
    Ids, UnsafeUserFileTest,
    ::testing::Values(UnsafeCase{"..", "../secret.json", ""}, UnsafeCase{"../..", "gp.txt", ""},
                      UnsafeCase{"m1/../..", "gp.txt", ""}, UnsafeCase{"", "gp.txt", ""},
                      UnsafeCase{".", "gp.txt", ""}, UnsafeCase{"m1/x", "gp.txt", ""},
                      UnsafeCase{"/tmp", "gp.txt", ""}, UnsafeCase{std::string(129, 'm'), "gp.txt", ""},
                      UnsafeCase{"m\n1", "gp.txt", ""}, UnsafeCase{"..\\..", "gp.txt", ""}));

// A safe key does not make a bad file name or sub-folder safe.
TEST_F(UserFileTest, UnsafeFileNamesAndSubFoldersAreRefused) {
    testing_support::ExpectErrors refused("not a safe");  // refusals reach the failure hook
    // The key is good and its folder is there, so each false below comes from the name or the
    // sub-folder.
    fs::create_directories(Folder("m1"));
    const auto before = Files();
    VORN_UserFile member("m1");
    for (const std::string name : {"../gp.txt", "..", ".", "", "a/gp.txt", "/etc/gp.txt"}) {
        EXPECT_FALSE(member.WriteFileLines(name, {"x"})) << name;
        EXPECT_FALSE(member.AppendGameLog(name, "x")) << name;
    }
    for (const std::string sub : {"..", "../..", "a/b", "."})
        EXPECT_FALSE(member.AppendGameLog("gp.txt", "x", sub));
    EXPECT_EQ(Files(), before);
}

}  // namespace
