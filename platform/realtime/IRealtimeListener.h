#pragma once
// Callbacks of a realtime client. Every callback runs inside the client's Dispatch(), on the thread
// that calls it (the Player's main thread), never inside the operation that caused it. A listener
// overrides only what it needs. When a listener leaves the room (or disconnects) inside a callback
// about the room, the listeners after it are not told of it: nothing of a left room is delivered.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Value.h"
#include "platform/realtime/RealtimeTypes.h"
#include "platform/realtime/RoomMember.h"

namespace platform::realtime {

class IRealtimeListener {
public:
    virtual ~IRealtimeListener() = default;

    // Connected and ready for lobby and room operations; again after every room was left.
    virtual void OnConnectedToMaster() {}
    virtual void OnDisconnected(DisconnectCause /*cause*/) {}

    virtual void OnJoinedLobby() {}
    virtual void OnLeftLobby() {}
    // The first update after joining the lobby is the full list; later ones carry the rooms that
    // changed, a room that left the list with RemovedFromList set.
    virtual void OnRoomListUpdate(const std::vector<RoomInfo>& /*rooms*/) {}

    // The client's Room (Client::CurrentRoom) is in place when this runs.
    virtual void OnJoinedRoom() {}
    virtual void OnJoinRoomFailed(JoinError /*code*/, const std::string& /*message*/) {}
    // The room is gone from the client when this runs.
    virtual void OnLeftRoom() {}

    // A new actor joined the room.
    virtual void OnPlayerEnteredRoom(const MemberPtr& /*member*/) {}
    // An actor left for good (left, or stayed inactive past the time-to-live).
    virtual void OnPlayerLeftRoom(const MemberPtr& /*member*/) {}
    // An actor's connection dropped (IsInactive) or it rejoined (not IsInactive); same actor number.
    virtual void OnPlayerActivityChanged(const MemberPtr& /*member*/) {}
    virtual void OnMasterClientSwitched(const MemberPtr& /*newMaster*/) {}

    // The keys that changed, with their new values (null: removed), and who changed them.
    virtual void OnRoomPropertiesUpdate(const Table& /*changed*/, int32_t /*senderActor*/) {}
    virtual void OnPlayerPropertiesUpdate(const MemberPtr& /*target*/, const Table& /*changed*/,
                                          int32_t /*senderActor*/) {}

    // The service refused a request of this client over a limit, or as malformed; it reached nobody.
    virtual void OnRequestRefused(RequestError /*error*/, const std::string& /*message*/) {}

    // A custom event of the room; payload is a Table, a string or any other Value.
    virtual void OnEvent(uint8_t /*code*/, const Value& /*payload*/, int32_t /*senderActor*/) {}
};

}  // namespace platform::realtime
