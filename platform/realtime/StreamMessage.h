#pragma once
// What the service queues for a client: one entry per callback, in the order the service decided
// them. Internal to the service and its client.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Value.h"
#include "platform/realtime/RealtimeTypes.h"

namespace platform::realtime::detail {

enum class MessageKind {
    ConnectedToMaster,
    Disconnected,
    JoinedLobby,
    LeftLobby,
    RoomList,
    JoinedRoom,
    JoinFailed,
    LeftRoom,
    PlayerEntered,
    PlayerLeft,
    PlayerActivity,
    MasterSwitched,
    RoomProperties,
    PlayerProperties,
    Event,
};

struct MemberData {
    int32_t Actor = 0;
    std::string NickName;
    std::string UserId;
    Table Properties;
    bool Inactive = false;
};

struct RoomSnapshot {
    std::string Name;
    RoomOptions Options;  // CustomProperties empty; see Properties
    Table Properties;
    Table PropertyWriters;            // key -> actor number that last wrote it
    std::vector<MemberData> Members;  // sorted by actor
    int32_t MasterActor = 0;
    int32_t LocalActor = 0;
};

struct Message {
    MessageKind Kind = MessageKind::ConnectedToMaster;
    uint64_t Seq = 0;
    uint32_t Session = 0;  // the connection it belongs to
    int64_t DeliverAt = 0;
    bool RoomScoped = false;                             // dropped when the client leaves its room
    int32_t Sender = 0;                                  // actor that caused it (0: the service)
    int32_t Actor = 0;                                   // player it is about
    bool Inactive = false;                               // PlayerActivity
    uint8_t Code = 0;                                    // Event
    std::shared_ptr<const Value> Payload;                // Event
    std::shared_ptr<const Table> Changes;                // RoomProperties, PlayerProperties
    std::shared_ptr<const MemberData> Member;            // PlayerEntered
    std::shared_ptr<const RoomSnapshot> Snapshot;        // JoinedRoom
    std::shared_ptr<const std::vector<RoomInfo>> Rooms;  // RoomList
    JoinError Error = JoinError::GameDoesNotExist;       // JoinFailed
    DisconnectCause Cause = DisconnectCause::None;       // Disconnected
};

}  // namespace platform::realtime::detail
