/*
 * Makes a player for each test and more on request, noting every folder so that TearDown can
 * delete them all.
 */
#pragma once
// Players on temporary folders for the localization tests; Use() makes one current.

#include <filesystem>
#include <memory>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "platform/runtime/Player.h"
#include "platform/runtime/SystemInfo.h"

class PlayerFixture : public ::testing::Test {
protected:
    void SetUp() override { m_player = MakePlayer(); }
    void TearDown() override {
        // The scope refers to a player, so it goes first; the folders go last, when m_player no
        // longer uses them.
        m_scope.reset();
        m_player.reset();
        for (const std::filesystem::path& root : m_roots) {
            // With an error code, a failed removal does not throw out of TearDown.
            std::error_code ec;
            std::filesystem::remove_all(root, ec);
        }
    }

    std::unique_ptr<platform::Player> MakePlayer(const char* locale = nullptr) {
        std::random_device rd;
        platform::PlayerOptions options;
        options.root = std::filesystem::temp_directory_path() /
                       ("vorn_l10n_" + std::to_string(rd()) + std::to_string(rd()));
        options.randomSeed = 1;
        // Noted before the player is built, so the folder is removed even if construction throws.
        m_roots.push_back(options.root);
        auto player = std::make_unique<platform::Player>(options);
        if (locale) player->System().SetLocale(locale);
        return player;
    }
    void Use(platform::Player& player) {
        // Ends the old scope first; plain assignment would end it after the new one had begun.
        m_scope.reset();
        m_scope = std::make_unique<platform::PlayerScope>(player);
    }

    std::unique_ptr<platform::Player> m_player;
    std::unique_ptr<platform::PlayerScope> m_scope;
    std::vector<std::filesystem::path> m_roots;
};
