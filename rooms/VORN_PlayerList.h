#pragma once
// An ordered list of table player records (seated occupants, room occupants, side-bet seat holders
// or rounds contestants) with seat and lookup queries. Records are shared: the same record may sit
// in two lists. Insertion order is kept; a seat is found by search.

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Value.h"
#include "platform/realtime/RoomMember.h"
#include "rooms/VORN_Player.h"

class GameServerBase;

class VORN_PlayerList : public std::vector<std::shared_ptr<VORN_Player>> {
public:
    using PlayerPtr = std::shared_ptr<VORN_Player>;

    bool IsSeatAvailable(int32_t seatNo, int32_t seatCount) const;
    PlayerPtr FindBySeatNo(int32_t seatNo) const;
    // A free seat in 1..seatCount drawn uniformly; 0 when none is free.
    int32_t GetRandomAvailSeatNo(int32_t seatCount) const;
    PlayerPtr FindById(const std::optional<std::string>& id) const;
    PlayerPtr FindByPunPlayer(const platform::realtime::MemberPtr& member) const;
    PlayerPtr FindLocal() const;
    int32_t NotLeavingCount() const;
    int32_t PlayingCount() const;
    bool Contains(const PlayerPtr& player) const;
    // The member of the current room whose verified user id is playerId.
    static platform::realtime::MemberPtr FindPunPlayer(const std::string& playerId);

    PlayerPtr Add(GameServerBase* gameServer, const platform::realtime::MemberPtr& member,
                  const std::string& punPropKey);
    void Remove(const platform::realtime::MemberPtr& member);
    // Reads every element of the room property punPropKey whose "d" is the record's id into it.
    static void CopyRoomRecord(GameServerBase* gameServer, const PlayerPtr& player,
                               const std::string& punPropKey);
    static void CopyRoomRecord(GameServerBase* gameServer, const PlayerPtr& player,
                               const platform::Table& roomProperties, const std::string& punPropKey);

    // An array of player records in list order; none on failure.
    std::optional<platform::Value> Serialize(GameServerBase* gameServer) const;
    // Rebuilds the list from an array of player records (the room's members looked up by id); an
    // empty or missing array leaves the list unchanged. Elements that do not read are left out.
    void Deserialize(const platform::Value& syncPlayers, GameServerBase* gameServer);
};
