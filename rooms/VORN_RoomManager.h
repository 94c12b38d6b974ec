#pragma once
// The keys of a table room's custom properties and the operations that write and read the ones
// matchmaking uses. A room is created with the five creation properties (game code, language, table
// kind, room-type name, speed); the master client keeps the seated count "gc" current, and a rounds
// table closes the room to newcomers with "dj" while its game runs. The lobby's room list carries
// LOBBY_PROPERTIES.
//
// Everything read from a listed room comes from a peer: each value is read by its exact type, and a
// count is range-checked before it is compared or used. Main thread.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Value.h"

namespace platform::realtime {
struct RoomInfo;
}  // namespace platform::realtime
class GameTableConfig;

class VORN_RoomManager {
public:
    VORN_RoomManager() = delete;

    static constexpr const char* ROOM_GAME_CODE = "g";
    static constexpr const char* ROOM_LANG = "l";
    static constexpr const char* ROOM_GAME_TYPE = "t";
    static constexpr const char* ROOM_TYPE_NAME = "n";
    static constexpr const char* ROOM_GAME_SPEED = "s";
    static constexpr const char* GAME_PLAYER_COUNT = "gc";
    static constexpr const char* DISABLE_JOIN = "dj";

    static constexpr const char* PUN_GAME_PLAYERS = "p";
    static constexpr const char* PUN_ROOM_PLAYERS = "rp";
    static constexpr const char* PUN_SIDEBET_PLAYERS = "sbp";
    static constexpr const char* PUN_MATCH_PLAYERS = "mp";
    static constexpr const char* PUN_TARGET_PLAYER = "targetp_";

    static constexpr const char* SPEED_FAST = "f";
    static constexpr const char* SPEED_SLOW = "s";

    // The most seated players a room can report; a larger "gc" counts as this many (the room is
    // full for every table), a negative one as 0.
    static constexpr int32_t kMaxGamePlayerCount = 64;

    // The properties the lobby's room list carries, in this order.
    static inline const std::vector<std::string> LOBBY_PROPERTIES{
        ROOM_GAME_CODE,  ROOM_LANG,         ROOM_GAME_TYPE, ROOM_TYPE_NAME,
        ROOM_GAME_SPEED, GAME_PLAYER_COUNT, DISABLE_JOIN};

    // "g", "l", "t", "n", "s" for the table: the current game kind's code, the system language's
    // code, the table kind, its room-type name and its speed.
    static platform::Table GetRoomProperties(const GameTableConfig& gameTable);
    static std::vector<std::string> GetRoomPropertiesForLobby();

    // "gc" of a listed room: 0 when missing or not an int, clamped to 0..kMaxGamePlayerCount.
    static int32_t GetRoomGamePlayerCount(const platform::realtime::RoomInfo& room);
    // "gc" of the current room as GetRoomGamePlayerCount reads it (0 outside a room).
    static int32_t GetCurrentRoomGamePlayerCount();
    // Writes "gc" on the current room when it differs from the room's value (0 when absent).
    static void SetRoomGamePlayerCount(int32_t count);
    // "dj" of a listed room: false when missing or not a bool.
    static bool IsRoomDisableJoin(const platform::realtime::RoomInfo& room);
    // Writes "dj" on the current room when there is one.
    static void SetRoomDisableJoin(bool isDisabled);
};
