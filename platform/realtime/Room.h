#pragma once
// A client's copy of the room it is in: name, options, custom properties, players and master
// client. It changes only at the client's dispatch step (and at once for this client's own
// property sets), in the order of the room's stream.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Value.h"
#include "platform/realtime/RealtimeTypes.h"
#include "platform/realtime/RoomMember.h"

namespace platform::realtime {

class Client;

class Room {
public:
    Room(std::string name, RoomOptions options);

    const std::string& Name() const { return m_name; }
    int32_t MaxPlayers() const { return m_options.MaxPlayers; }
    bool IsOpen() const { return m_options.IsOpen; }
    bool IsVisible() const { return m_options.IsVisible; }
    int32_t PlayerTtlMs() const { return m_options.PlayerTtlMs; }
    int32_t EmptyRoomTtlMs() const { return m_options.EmptyRoomTtlMs; }
    const std::vector<std::string>& LobbyProperties() const { return m_options.LobbyProperties; }
    const Table& CustomProperties() const { return m_properties; }
    // The actor number of the client that last wrote this custom property (the creator for the
    // properties a room was created with); 0 when the key is not set.
    int32_t PropertyWriter(const Key& key) const;

    // Players in the room, active and inactive.
    int32_t PlayerCount() const { return static_cast<int32_t>(m_members.size()); }
    int32_t ActivePlayerCount() const;
    // Sorted by actor number.
    std::vector<MemberPtr> Members() const;
    // Every player but the one with this actor number, sorted by actor number.
    std::vector<MemberPtr> Others(int32_t actorNumber) const;
    // nullptr when no such player is in the room.
    MemberPtr GetMember(int32_t actorNumber) const;
    // 0 when the room has no active player to be master.
    int32_t MasterClientId() const { return m_masterClientId; }
    MemberPtr MasterClient() const { return GetMember(m_masterClientId); }

private:
    friend class Client;
    std::shared_ptr<RoomMember> FindMutable(int32_t actorNumber) const;

    std::string m_name;
    RoomOptions m_options;  // its CustomProperties are not kept up to date; m_properties is
    Table m_properties;
    Table m_writers;  // key -> int32 actor number
    std::map<int32_t, std::shared_ptr<RoomMember>> m_members;
    int32_t m_masterClientId = 0;
};

}  // namespace platform::realtime
