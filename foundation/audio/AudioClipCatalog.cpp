/*
 * Reads a JSON clip list and registers its entries with a Player's audio system. An unreadable
 * file or a wrong outer shape ends the call with one problem and nothing registered, while a bad
 * entry is reported and skipped so the others still register. The caller gets the count and the
 * problem lines together.
 */
#include "foundation/audio/AudioClipCatalog.h"

#include <cmath>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>

#include "platform/runtime/Audio.h"
#include "platform/runtime/Player.h"

std::filesystem::path AudioClipCatalog::DefaultFile(const platform::Player& player) {
    return player.AssetsFolder() / "audio" / "clips.json";
}

AudioClipCatalog::Result AudioClipCatalog::Register(platform::Player& player,
                                                    const std::filesystem::path& file) {
    Result result;
    // Logs first, because the text is then moved into the result.
    auto problem = [&](std::string text) {
        player.LogError("audio clips: " + text);
        result.problems.push_back(std::move(text));
    };
    std::ifstream in(file);
    if (!in) {
        problem(file.string() + ": cannot be read");
        return result;
    }
    // With exceptions turned off, a syntax error yields a discarded value, which the next check
    // reports as a problem.
    nlohmann::json doc = nlohmann::json::parse(in, nullptr, false);
    if (doc.is_discarded() || !doc.is_object() || !doc.contains("clips") || !doc["clips"].is_array()) {
        problem(file.string() + ": not an object with a \"clips\" list");
        return result;
    }
    const auto& clips = doc["clips"];
    for (size_t i = 0; i < clips.size(); ++i) {
        const auto& c = clips[i];
        const std::string where = file.filename().string() + " clip " + std::to_string(i);
        // These type checks must come before the get calls below, which throw on a value of the
        // wrong type.
        if (!c.is_object() || !c.contains("name") || !c["name"].is_string() || !c.contains("length") ||
            !c["length"].is_number()) {
            problem(where + ": needs a text \"name\" and a number \"length\"");
            continue;
        }
        const std::string name = c["name"].get<std::string>();
        const double length = c["length"].get<double>();
        // A length past the float range would not convert to a clip length.
        if (name.empty() || !std::isfinite(length) || length < 0 ||
            length > std::numeric_limits<float>::max()) {
            problem(where + ": empty name or bad length");
            continue;
        }
        player.Audio().RegisterClip(name, static_cast<float>(length));
        ++result.registered;
    }
    return result;
}
