#pragma once
// Why the client is leaving its table room: back to the lobby, or on to another room of the same
// table. NONE is a fresh connection.

#include <cstdint>

enum class LEAVE_ROOM_MODE : int32_t {
    NONE = 0,
    RETURN_TO_LOBBY = 1,
    SWITCH_ROOM = 2,
};
