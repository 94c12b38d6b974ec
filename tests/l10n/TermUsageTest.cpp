// Terms that code names by text (rather than through a ScriptLocalization getter, which the
// compiler checks) must exist in every language: a term used in code but missing from a table
// would show its key on screen. Scans the app's sources for such uses.

#include <filesystem>
#include <fstream>
#include <map>
// g++ 12 reports a false -Wmaybe-uninitialized inside <regex> under the sanitizers.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <regex>
#pragma GCC diagnostic pop
#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "foundation/core/ScriptLocalization.h"
#include "platform/l10n/Localization.h"
#include "tests/support/TestPlayer.h"

namespace {

const char* const kLanguages[] = {"en", "zh-TW", "zh-CN"};
const char* const kSourceFolders[] = {"cards", "foundation", "account", "rooms", "engine",
                                      "games", "lobby",      "slotkit", "scene", "app"};

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Term keys named in code: calls of a lookup with a literal key, and the literals of tables of
// term keys (arrays named kTerms).
std::set<std::string> TermsNamedInCode(std::set<std::string>* files) {
    static const std::regex call(
        R"re((?:CardsHost::Term|ScriptLocalization::Get|GetTranslation)\("([^"]+)"\))re");
    static const std::regex table(R"re(kTerms\[\]\s*=\s*\{([^}]*)\})re");
    static const std::regex literal(R"re("([^"]+)")re");
    std::set<std::string> terms;
    const std::filesystem::path root(VORN_SOURCE_DIR);
    for (const char* folder : kSourceFolders) {
        if (!std::filesystem::exists(root / folder)) continue;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root / folder)) {
            const auto ext = entry.path().extension();
            if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
            if (entry.path().filename() == "ScriptLocalization.cpp") continue;  // the getters themselves
            const std::string text = ReadFile(entry.path());
            const size_t before = terms.size();
            for (std::sregex_iterator it(text.begin(), text.end(), call), end; it != end; ++it)
                terms.insert((*it)[1]);
            for (std::sregex_iterator it(text.begin(), text.end(), table), end; it != end; ++it) {
                const std::string body = (*it)[1];
                for (std::sregex_iterator l(body.begin(), body.end(), literal); l != end; ++l)
                    terms.insert((*l)[1]);
            }
            if (terms.size() != before && files)
                files->insert(entry.path().lexically_relative(root).string());
        }
    }
    return terms;
}

// A Player on a temporary folder, current for the test.
class TermUsageTest : public ::testing::Test {
protected:
    testing_support::TestPlayer m_player;
};

}  // namespace

TEST_F(TermUsageTest, EveryTermNamedInCodeExistsInEveryLanguage) {
    std::set<std::string> files;
    const std::set<std::string> terms = TermsNamedInCode(&files);
    // The card engine names its pattern and result terms by text; if the scan finds none, it is blind.
    ASSERT_FALSE(terms.empty());
    ASSERT_TRUE(terms.count("CARD_PATTERN_ROYAL_FLUSH")) << "the scan no longer sees the engine's term table";
    // Code names a term by its key or by its getter's name (older call sites used getter names).
    std::map<std::string, std::string> keyOfProperty;
    for (const ScriptLocalization::Term& t : ScriptLocalization::AllTerms())
        keyOfProperty[t.property] = t.key;
    const platform::Localization& package = ScriptLocalization::Package();
    for (const std::string& name : terms) {
        const auto property = keyOfProperty.find(name);
        const std::string key = property != keyOfProperty.end() ? property->second : name;
        for (const char* language : kLanguages)
            EXPECT_TRUE(package.FindTranslation(key, language))
                << "term \"" << name << "\" missing in " << language;
    }
}
