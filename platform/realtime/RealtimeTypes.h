#pragma once
// Plain values of the realtime room service: room options, lobby entries, error codes and causes.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Value.h"

namespace platform::realtime {

// Player time-to-live that keeps an inactive player in the room for as long as the room exists.
inline constexpr int32_t kTtlForever = INT32_MAX;

struct RoomOptions {
    int32_t MaxPlayers = 0;  // 0: no limit
    bool IsOpen = true;      // a closed room refuses new players
    bool IsVisible = true;   // an invisible room is never listed in the lobby
    Table CustomProperties;
    std::vector<std::string> LobbyProperties;  // keys of CustomProperties shown in the lobby list
    // How long a player whose connection dropped stays in the room, inactive, able to rejoin.
    // 0 (and any negative value, the service's default): removed at once; kTtlForever: until the
    // room closes.
    int32_t PlayerTtlMs = 0;
    // How long a room without any player (active or inactive) is kept before it closes.
    int32_t EmptyRoomTtlMs = 0;
};

// One entry of the lobby's room list. RemovedFromList marks a room that left the list (closed,
// full, no longer open or visible); its other fields are then only its name.
struct RoomInfo {
    std::string Name;
    int32_t PlayerCount = 0;  // active and inactive players
    int32_t MaxPlayers = 0;
    bool IsOpen = true;
    bool IsVisible = true;
    bool RemovedFromList = false;
    Table CustomProperties;  // the lobby-visible subset
};

enum class JoinError : int16_t {
    GameFull = 1,           // the room holds its maximum of players
    GameClosed = 2,         // the room is not open
    GameDoesNotExist = 3,   // join of an unknown room
    GameAlreadyExists = 4,  // create of a name in use
    UserAlreadyInRoom = 5,  // the user id is active in the room on another connection
    CannotRejoin = 6,       // rejoin without an inactive player of this user in the room
    InvalidRoomName = 7,    // empty name
};
const char* JoinErrorText(JoinError e);

enum class DisconnectCause {
    None,
    ClientDisconnect,       // Disconnect() was called
    ConnectionLost,         // the service lost the connection
    InvalidAuthentication,  // the sign-in token was refused
};
const char* DisconnectCauseName(DisconnectCause c);

// Why the service refused a request (it reached nobody).
enum class RequestError : int16_t {
    MessageTooLarge = 1,  // over the service's message size
    RateLimited = 2,      // over the service's messages per second
    QueueFull = 3,        // a receiver's stream holds the most it may; retry after it dispatched
    Malformed = 4,        // the request's bytes did not decode
};
const char* RequestErrorText(RequestError e);

enum class ClientState {
    Disconnected,
    Connecting,         // Connect() sent, waiting for the connected-to-master callback
    ConnectedToMaster,  // connected, not in a room (maybe in the lobby)
    Joining,            // a join request is on its way
    Joined,             // in a room
};

// Applies a property change set: a null value removes its key, any other value replaces it.
void ApplyPropertyChanges(Table& target, const Table& changes);
// Records who wrote each key of a change set (an int32 actor number per key; a removed key loses its
// writer), so a reader can check the writer of a value it did not see being set.
void RecordPropertyWriters(Table& writers, const Table& changes, int32_t actor);

}  // namespace platform::realtime
