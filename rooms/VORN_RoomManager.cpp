/*
 * Builds the property table a new room starts with, and later reads or writes the seated count and
 * the join flag. Reads of a listed room use the RoomInfo passed in. Operations on the current room
 * ask VORN_RealtimeConnection for the client each time, and return 0 or do nothing when there is
 * no client or room. Each write sends a table with just the one changed key.
 */
#include "rooms/VORN_RoomManager.h"

#include <algorithm>
#include <optional>

#include "foundation/core/GameUtils.h"
#include "foundation/shell/GameManager.h"
#include "platform/realtime/Client.h"
#include "platform/realtime/RealtimeTypes.h"
#include "rooms/GameTableConfig.h"
#include "rooms/VORN_RealtimeConnection.h"

namespace {

// Shared by the listed-room and current-room reads so that both keep the same bounds: 70 comes
// back as 64 and -3 as 0.
int32_t ReadPlayerCount(const platform::Table& properties) {
    const platform::Value* v = properties.Find(VORN_RoomManager::GAME_PLAYER_COUNT);
    const std::optional<int32_t> count = v ? v->AsInt32() : std::nullopt;
    if (!count) return 0;
    return std::clamp(*count, 0, VORN_RoomManager::kMaxGamePlayerCount);
}

}  // namespace

platform::Table VORN_RoomManager::GetRoomProperties(const GameTableConfig& gameTable) {
    platform::Table t;
    const GameManager* shell = GameManager::Instance();
    // Without a shell the key is still set, with an empty code, so the table has the same five
    // keys either way.
    t.Set(ROOM_GAME_CODE, shell ? shell->CurrentGameCode() : std::string());
    t.Set(ROOM_LANG, GameUtils::GetSystemLanguageCode());
    t.Set(ROOM_GAME_TYPE, static_cast<int32_t>(gameTable.TableType));
    t.Set(ROOM_TYPE_NAME, gameTable.RoomTypeName());
    t.Set(ROOM_GAME_SPEED, std::string(gameTable.IsFastSpeed ? SPEED_FAST : SPEED_SLOW));
    return t;
}

std::vector<std::string> VORN_RoomManager::GetRoomPropertiesForLobby() {
    return LOBBY_PROPERTIES;
}

int32_t VORN_RoomManager::GetRoomGamePlayerCount(const platform::realtime::RoomInfo& room) {
    return ReadPlayerCount(room.CustomProperties);
}

int32_t VORN_RoomManager::GetCurrentRoomGamePlayerCount() {
    platform::realtime::Client* client = VORN_RealtimeConnection::CurrentClient();
    auto room = client ? client->CurrentRoom() : nullptr;
    return room ? ReadPlayerCount(room->CustomProperties()) : 0;
}

void VORN_RoomManager::SetRoomGamePlayerCount(int32_t count) {
    platform::realtime::Client* client = VORN_RealtimeConnection::CurrentClient();
    auto room = client ? client->CurrentRoom() : nullptr;
    if (!room) return;
    const platform::Value* v = room->CustomProperties().Find(GAME_PLAYER_COUNT);
    // Compares with the raw value, not the clamped one: with 70 stored, a call with 64 still
    // writes, although GetCurrentRoomGamePlayerCount already returns 64.
    const std::optional<int32_t> now = v ? v->AsInt32() : std::nullopt;
    if (now.value_or(0) == count) return;
    platform::Table changes;
    changes.Set(GAME_PLAYER_COUNT, count);
    client->SetRoomProperties(changes);
}

bool VORN_RoomManager::IsRoomDisableJoin(const platform::realtime::RoomInfo& room) {
    const platform::Value* v = room.CustomProperties.Find(DISABLE_JOIN);
    return v && v->AsBool().value_or(false);
}

void VORN_RoomManager::SetRoomDisableJoin(bool isDisabled) {
    platform::realtime::Client* client = VORN_RealtimeConnection::CurrentClient();
    if (!client || !client->CurrentRoom()) return;
    platform::Table changes;
    changes.Set(DISABLE_JOIN, isDisabled);
    client->SetRoomProperties(changes);
}
