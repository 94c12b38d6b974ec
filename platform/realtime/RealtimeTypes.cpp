/*
 * Turns error and cause codes into fixed English text, and applies property change sets to tables.
 * The two table functions walk a change set with the same null rule, so a table of values and its
 * table of writers keep the same keys as long as both get the same changes.
 */
#include "platform/realtime/RealtimeTypes.h"

namespace platform::realtime {

const char* JoinErrorText(JoinError e) {
    switch (e) {
        case JoinError::GameFull:
            return "Game full";
        case JoinError::GameClosed:
            return "Game closed";
        case JoinError::GameDoesNotExist:
            return "Game does not exist";
        case JoinError::GameAlreadyExists:
            return "Game already exists";
        case JoinError::UserAlreadyInRoom:
            return "User already in the room";
        case JoinError::CannotRejoin:
            return "No inactive player of this user in the room";
        case JoinError::InvalidRoomName:
            return "Invalid room name";
    }
    // Reached by a number outside the enum, for example one cast from received data.
    return "Join failed";
}

const char* DisconnectCauseName(DisconnectCause c) {
    switch (c) {
        case DisconnectCause::None:
            return "None";
        case DisconnectCause::ClientDisconnect:
            return "ClientDisconnect";
        case DisconnectCause::ConnectionLost:
            return "ConnectionLost";
        case DisconnectCause::InvalidAuthentication:
            return "InvalidAuthentication";
    }
    return "?";
}

const char* RequestErrorText(RequestError e) {
    switch (e) {
        case RequestError::MessageTooLarge:
            return "Message too large";
        case RequestError::RateLimited:
            return "Too many messages per second";
        case RequestError::QueueFull:
            return "A receiver's queue is full";
        case RequestError::Malformed:
            return "Malformed request";
    }
    return "Request refused";
}

void ApplyPropertyChanges(Table& target, const Table& changes) {
    for (const auto& e : changes) {
        // A null is a deletion and is not stored: {a: 1} changed by {a: null, b: 2} ends as {b:
        // 2}.
        if (e.value.IsNull())
            target.Remove(e.key);
        else
            target.Set(e.key, e.value);
    }
}

void RecordPropertyWriters(Table& writers, const Table& changes, int32_t actor) {
    for (const auto& e : changes) {
        // If actor 3 sends that same change, the writers end as {b: 3}.
        if (e.value.IsNull())
            writers.Remove(e.key);
        else
            writers.Set(e.key, actor);
    }
}

}  // namespace platform::realtime
