#pragma once
// The game-kind asset: one GameletData per game kind, and the kind the shell starts in. It is data,
// kept in config/gamelets.json of the assets folder and read when the scene is built:
//
//     { "defaultLobby": "NIU_NIU",
//       "gamelets": [ { "type": "NIU_NIU", "code": "NN", "sideBet": true, "rounds": true }, ... ] }
//
// Every value is read by its exact type. An entry that is not an object, names no kind (or NONE),
// has a game code that is empty or not made of letters and digits, lacks a flag or has one that is
// not a boolean, or repeats a kind already listed, is dropped whole; the others are kept in file order.

#include <filesystem>
#include <string>
#include <vector>

#include "foundation/shell/GameletData.h"
#include "foundation/shell/GameletType.h"

namespace platform {
class Player;
}

class GameletManager {
public:
    std::vector<GameletData> GameletList;
    // The kind shown after start-up and after each sign-in; NONE means NIU_NIU.
    ::GameletType DefaultGameLobbyType = ::GameletType::NONE;

    GameletManager() = default;
    ~GameletManager() { GameletList.clear(); }

    // The first record of that kind, or null.
    const GameletData* FindGameletData(::GameletType type) const;

    struct LoadResult {
        int loaded = 0;
        // One line per entry or file that could not be read.
        std::vector<std::string> problems;
    };
    // Replaces the list and the default kind by the file's (an unreadable file leaves both empty).
    LoadResult LoadFile(const std::filesystem::path& file);
    // The same, with each problem also written to the Player's log as an error.
    LoadResult LoadFile(platform::Player& player, const std::filesystem::path& file);

    // config/gamelets.json in the Player's assets folder.
    static std::filesystem::path DefaultFile(const platform::Player& player);
    // A safe game code: 1 to 16 ASCII letters and digits (it becomes part of room names).
    static bool IsValidGameCode(const std::string& code);
};
