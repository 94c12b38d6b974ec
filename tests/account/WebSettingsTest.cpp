// The web-service settings of the settings file.

#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>
#include <string>

#include "account/VORN_WebConnection.h"
#include "tests/support/TempFolder.h"

namespace {

// Load without an argument reads the default settings. The game code doubles as a file name stem,
// so changing it needs a matching .txt file under gameconfigs.
TEST(WebSettings, TheSourceTreeFileNamesTheServiceAndAGameWithAConfiguration) {
    const VORN_WebSettings s = VORN_WebSettings::Load();
    EXPECT_TRUE(s.baseAddress.starts_with("https://"));
    EXPECT_TRUE(s.baseAddress.ends_with("/"));
    EXPECT_GT(s.timeoutSeconds, 0);
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(VORN_SOURCE_DIR) / "assets/config/gameconfigs" /
                                        (s.gameCode + ".txt")));
}

TEST(WebSettings, MissingMembersKeepTheDefaultsAndMalformedOnesAreRefused) {
    testing_support::TempFolder dir;
    const auto file = dir / "services.json";
    // The temporary stream truncates services.json and is destroyed at the semicolon, so the text
    // is flushed and closed before Load reads it. A named stream still open at that point could
    // leave Load an incomplete file.
    auto load = [&](const std::string& text) {
        std::ofstream(file) << text;
        return VORN_WebSettings::Load(file);
    };
    const VORN_WebSettings defaults;
    EXPECT_EQ(load(R"({"cloud": {}})").baseAddress, defaults.baseAddress);
    const VORN_WebSettings s = load(
        R"({"web": {"base_address": "http://127.0.0.1:8080/api/", "game_code": "g-1", "timeout_seconds": 3}})");
    EXPECT_EQ(s.baseAddress, "http://127.0.0.1:8080/api/");
    EXPECT_EQ(s.gameCode, "g-1");
    EXPECT_EQ(s.timeoutSeconds, 3);
    // Each text breaks a single rule: a wrong JSON type, an address with no closing slash or a
    // scheme other than http and https, a game code that is empty or holds path characters, a
    // timeout of zero.
    for (const char* bad : {
             R"([1])",
             R"({"web": 1})",
             R"({"web": {"base_address": "https://host"}})",
             R"({"web": {"base_address": "ftp://host/"}})",
             R"({"web": {"base_address": 5}})",
             R"({"web": {"game_code": "../x"}})",
             R"({"web": {"game_code": ""}})",
             R"({"web": {"timeout_seconds": 0}})",
             R"({"web": {"timeout_seconds": "15"}})",
         })
        EXPECT_THROW(load(bad), std::runtime_error) << bad;
    // A missing file throws, whereas a missing member falls back to its default.
    EXPECT_THROW(VORN_WebSettings::Load(dir / "missing.json"), std::runtime_error);
}

}  // namespace
