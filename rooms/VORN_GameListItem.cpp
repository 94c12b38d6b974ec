/*
 * Turns the picked game kind into single-line JSON, storing its enum number.
 */
#include "rooms/VORN_GameListItem.h"

#include <nlohmann/json.hpp>

std::string VORN_GameListItem::ToString() const {
    nlohmann::ordered_json j;
    j["LobbyType"] = static_cast<int32_t>(LobbyType);
    return j.dump();
}
