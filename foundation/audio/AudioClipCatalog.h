#pragma once
// The app's sound clips as data: assets/audio/clips.json names every clip with its length in
// seconds, and Register puts them into a Player's audio system, where the sound players find them
// by name (the effects by their field names, the music as "BGM/<name>").
//
//     { "clips": [ { "name": "Click", "length": 0.12 }, ... ] }

#include <filesystem>
#include <string>
#include <vector>

namespace platform {
class Player;
}

class AudioClipCatalog {
public:
    AudioClipCatalog() = delete;

    struct Result {
        int registered = 0;
        // One line per entry or file that could not be read (an entry is skipped whole).
        std::vector<std::string> problems;
    };

    // audio/clips.json in the Player's assets folder.
    static std::filesystem::path DefaultFile(const platform::Player& player);
    // Registers every well-formed entry (a non-empty text name, a length of 0 or more); problems
    // also go to the Player's log as errors.
    static Result Register(platform::Player& player, const std::filesystem::path& file);
    static Result Register(platform::Player& player) { return Register(player, DefaultFile(player)); }
};
