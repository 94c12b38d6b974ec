#pragma once
// One player of a room as a client sees it. The client keeps one object per actor for as long as
// the actor is in the room and updates it in place, so a kept pointer follows later changes.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/core/Value.h"

namespace platform::realtime {

class Client;

class RoomMember {
public:
    RoomMember(int32_t actorNumber, std::string nickName, std::string userId, Table properties,
               bool isInactive, bool isLocal);

    int32_t ActorNumber() const { return m_actorNumber; }
    const std::string& NickName() const { return m_nickName; }
    const std::string& UserId() const { return m_userId; }
    const Table& CustomProperties() const { return m_properties; }
    // The connection dropped and the player may still rejoin within the room's time-to-live.
    bool IsInactive() const { return m_isInactive; }
    // This client's own player.
    bool IsLocal() const { return m_isLocal; }
    // Left the room (the object is kept alive only by those who hold it).
    bool HasLeft() const { return m_hasLeft; }

private:
    friend class Client;
    int32_t m_actorNumber;
    std::string m_nickName;
    std::string m_userId;
    Table m_properties;
    bool m_isInactive;
    bool m_isLocal;
    bool m_hasLeft = false;
};

using MemberPtr = std::shared_ptr<const RoomMember>;

}  // namespace platform::realtime
