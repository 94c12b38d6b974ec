/*
 * Gives lookups over a client's copy of a room; lists come out in actor order because the members
 * sit in a map keyed by actor number.
 */
#include "platform/realtime/Room.h"

namespace platform::realtime {

Room::Room(std::string name, RoomOptions options) : m_name(std::move(name)), m_options(std::move(options)) {
    // m_properties is the live table and starts empty here, so whoever builds the room has to fill
    // it separately.
    m_options.CustomProperties.Clear();
}

int32_t Room::ActivePlayerCount() const {
    int32_t n = 0;
    for (const auto& [actor, m] : m_members)
        if (!m->IsInactive()) ++n;
    return n;
}

std::vector<MemberPtr> Room::Members() const {
    std::vector<MemberPtr> out;
    out.reserve(m_members.size());
    for (const auto& [actor, m] : m_members) out.push_back(m);
    return out;
}

std::vector<MemberPtr> Room::Others(int32_t actorNumber) const {
    std::vector<MemberPtr> out;
    for (const auto& [actor, m] : m_members)
        if (actor != actorNumber) out.push_back(m);
    return out;
}

MemberPtr Room::GetMember(int32_t actorNumber) const {
    return FindMutable(actorNumber);
}

std::shared_ptr<RoomMember> Room::FindMutable(int32_t actorNumber) const {
    auto it = m_members.find(actorNumber);
    return it == m_members.end() ? nullptr : it->second;
}

int32_t Room::PropertyWriter(const Key& key) const {
    // The service numbers actors from 1, so 0 cannot be mistaken for a writer.
    return m_writers.GetInt32(key).value_or(0);
}

}  // namespace platform::realtime
