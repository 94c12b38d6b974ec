/*
 * Reads the game-kind asset into GameletList and answers lookups by kind. The path-only LoadFile
 * does the parsing and collects problems as text instead of throwing on malformed JSON; the
 * overload with a Player calls it and logs what it collected. A bad entry costs only itself, while
 * an unreadable file or a wrong outer shape ends the load with an empty list.
 */
#include "foundation/shell/GameletManager.h"

#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/runtime/Player.h"

// The pointer leads into GameletList, so it must not be kept across a LoadFile, which clears and
// refills the list.
const GameletData* GameletManager::FindGameletData(::GameletType type) const {
    for (const auto& d : GameletList)
        if (d.GameletType == type) return &d;
    return nullptr;
}

bool GameletManager::IsValidGameCode(const std::string& code) {
    if (code.empty() || code.size() > 16) return false;
    for (char c : code) {
        // Explicit ranges keep the test independent of the locale. They also exclude the
        // underscore, which the lobby puts between code and room name.
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        if (!ok) return false;
    }
    return true;
}

std::filesystem::path GameletManager::DefaultFile(const platform::Player& player) {
    return player.AssetsFolder() / "config" / "gamelets.json";
}

GameletManager::LoadResult GameletManager::LoadFile(const std::filesystem::path& file) {
    LoadResult result;
    // Both are reset before the file is opened, so no early return can leave values of an earlier
    // load.
    GameletList.clear();
    DefaultGameLobbyType = ::GameletType::NONE;

    std::ifstream in(file);
    if (!in) {
        result.problems.push_back(file.string() + ": cannot be read");
        return result;
    }
    // The last argument turns off parse exceptions; broken JSON comes back as a discarded value.
    // In the test below, contains must come before the index, since indexing a const object by a
    // missing key is undefined.
    const nlohmann::json doc = nlohmann::json::parse(in, nullptr, false);
    if (doc.is_discarded() || !doc.is_object() || !doc.contains("gamelets") || !doc["gamelets"].is_array()) {
        result.problems.push_back(file.string() + ": not an object with a \"gamelets\" list");
        return result;
    }
    const std::string name = file.filename().string();

    // A missing default is no problem and leaves NONE, and the name "NONE" is accepted too. A
    // wrong value is reported, but the entries are still read.
    if (doc.contains("defaultLobby")) {
        const auto& d = doc["defaultLobby"];
        const auto type = d.is_string() ? GameletTypeFromName(d.get<std::string>()) : std::nullopt;
        if (type)
            DefaultGameLobbyType = *type;
        else
            result.problems.push_back(name + ": \"defaultLobby\" is not a game kind");
    }

    const auto& list = doc["gamelets"];
    for (size_t i = 0; i < list.size(); ++i) {
        const auto& e = list[i];
        const std::string where = name + " gamelet " + std::to_string(i);
        if (!e.is_object()) {
            result.problems.push_back(where + ": not an object");
            continue;
        }
        const auto text = [&e](const char* key) -> const nlohmann::json* {
            auto it = e.find(key);
            return it != e.end() && it->is_string() ? &*it : nullptr;
        };
        // Writes to out only on success and converts nothing, so 1 or "true" does not count as a
        // boolean.
        const auto flag = [&e](const char* key, bool& out) {
            auto it = e.find(key);
            if (it == e.end() || !it->is_boolean()) return false;
            out = it->get<bool>();
            return true;
        };
        GameletData data;
        const nlohmann::json* type = text("type");
        const auto kind = type ? GameletTypeFromName(type->get<std::string>()) : std::nullopt;
        if (!kind || *kind == ::GameletType::NONE) {
            result.problems.push_back(where + ": \"type\" is not a game kind");
            continue;
        }
        data.GameletType = *kind;
        const nlohmann::json* code = text("code");
        if (!code || !IsValidGameCode(code->get<std::string>())) {
            result.problems.push_back(where + ": \"code\" must be 1 to 16 letters and digits");
            continue;
        }
        data.GameCode = code->get<std::string>();
        if (!flag("sideBet", data.HasSideBetTable) || !flag("rounds", data.HasRoundsTable)) {
            result.problems.push_back(where + ": \"sideBet\" and \"rounds\" must be booleans");
            continue;
        }
        // The duplicate test comes last and sees accepted entries only. A BJ21 entry dropped for
        // its code does not block a later valid BJ21, while of two valid ones the first wins.
        if (FindGameletData(data.GameletType)) {
            result.problems.push_back(where + ": " + GameletTypeName(data.GameletType) + " is listed twice");
            continue;
        }
        GameletList.push_back(std::move(data));
        ++result.loaded;
    }
    return result;
}

GameletManager::LoadResult GameletManager::LoadFile(platform::Player& player,
                                                    const std::filesystem::path& file) {
    LoadResult result = LoadFile(file);
    for (const auto& p : result.problems) player.LogError("game kinds: " + p);
    return result;
}
