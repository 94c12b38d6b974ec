/*
 * Builds a room member from values moved into it; m_hasLeft is no parameter, so a new member
 * starts as present in the room.
 */
#include "platform/realtime/RoomMember.h"

namespace platform::realtime {

RoomMember::RoomMember(int32_t actorNumber, std::string nickName, std::string userId, Table properties,
                       bool isInactive, bool isLocal)
    : m_actorNumber(actorNumber),
      m_nickName(std::move(nickName)),
      m_userId(std::move(userId)),
      m_properties(std::move(properties)),
      m_isInactive(isInactive),
      m_isLocal(isLocal) {}

}  // namespace platform::realtime
