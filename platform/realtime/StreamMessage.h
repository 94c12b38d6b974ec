#pragma once
// What the service queues for a client: one entry per callback, in the order the service decided
// them, and the requests a client sends. Internal to the service and its client; both cross the
// transport in the binary codec (Encode/Decode below).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/BinaryCodec.h"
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
    Refused,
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
    uint32_t Session = 0;     // the connection it belongs to (not in the bytes: the transport's)
    bool RoomScoped = false;  // dropped when the client leaves its room (the service's, not in the bytes)
    int32_t Sender = 0;       // actor that caused it (0: the service)
    int32_t Actor = 0;        // player it is about
    bool Inactive = false;    // PlayerActivity
    uint8_t Code = 0;         // Event
    Value Payload;            // Event
    Table Changes;            // RoomProperties, PlayerProperties
    std::shared_ptr<const MemberData> Member;            // PlayerEntered
    std::shared_ptr<const RoomSnapshot> Snapshot;        // JoinedRoom
    std::shared_ptr<const std::vector<RoomInfo>> Rooms;  // RoomList
    JoinError Error = JoinError::GameDoesNotExist;       // JoinFailed
    DisconnectCause Cause = DisconnectCause::None;       // Disconnected
    std::string UserId;                                  // ConnectedToMaster: the verified id
    RequestError Refusal = RequestError::Malformed;      // Refused
    // Event, when encoding: the payload's bytes as they came from the sender (already checked).
    std::string_view PayloadBytes;
};

// One message as bytes; none when a value in it is nested too deep to write.
std::optional<std::string> EncodeMessage(const Message& m);
// Fills m (a fresh message); false when the bytes are malformed.
bool DecodeMessage(std::string_view bytes, Message& m);

// Requests, client to service: the op byte, then its fields.
enum class Op : uint8_t {
    Connect = 1,  // session (varint), version, nickname, token
    Disconnect,
    JoinLobby,
    LeaveLobby,
    Join,                 // mode byte, room name, room options, player properties
    LeaveRoom,            // becomeInactive byte
    SetRoomProperties,    // changes
    SetPlayerProperties,  // changes
    RaiseEvent,           // code byte, payload value
    SetMasterClient,      // actor (varint)
};
enum class JoinMode : uint8_t { Join, Create, JoinOrCreate, Rejoin };

void WriteRoomOptions(BinaryWriter& w, const RoomOptions& o, bool& ok);
bool ReadRoomOptions(BinaryReader& r, RoomOptions& o);

}  // namespace platform::realtime::detail
