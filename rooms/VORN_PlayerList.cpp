/*
 * Holds one roster of table players as a vector of shared records and answers searches over it by
 * seat, id, room member or local user. The searches walk from the front, pass over null entries
 * and return the first match, or null. Add ties a record to a room member and fills it from the
 * room's stored properties, while Serialize and Deserialize turn the whole list into an array of
 * records and back. The room is reached through the current realtime connection; without one, the
 * room lookups find nothing.
 */
#include "rooms/VORN_PlayerList.h"

#include <algorithm>
#include <cctype>
#include <exception>

#include "foundation/core/VORN_FormatHelper.h"
#include "platform/core/Random.h"
#include "platform/realtime/Client.h"
#include "platform/realtime/Room.h"
#include "platform/runtime/Player.h"
#include "rooms/VORN_RealtimeConnection.h"

using platform::Table;
using platform::Value;
using platform::realtime::MemberPtr;

namespace {

std::shared_ptr<const platform::realtime::Room> CurrentRoom() {
    auto* client = VORN_RealtimeConnection::CurrentClient();
    return client ? client->CurrentRoom() : nullptr;
}

// An empty string counts as blank too, since all_of is true over nothing. The unsigned char
// parameter matters: isspace is undefined for negative values, which bytes beyond ASCII can give.
bool IsBlank(const std::string& s) {
    return std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isspace(c) != 0; });
}

}  // namespace

bool VORN_PlayerList::IsSeatAvailable(int32_t seatNo, int32_t seatCount) const {
    if (seatNo <= 0 || seatNo > seatCount) return false;
    return !FindBySeatNo(seatNo);
}

VORN_PlayerList::PlayerPtr VORN_PlayerList::FindBySeatNo(int32_t seatNo) const {
    for (const auto& p : *this)
        if (p && p->SeatNo == seatNo) return p;
    return nullptr;
}

// Collects the free seats in ascending order and draws an index into them. With three seats and
// seat 2 taken the choices are 1 and 3, so index 1 gives seat 3. A failure is logged and answered
// with 0, like a full table.
int32_t VORN_PlayerList::GetRandomAvailSeatNo(int32_t seatCount) const {
    try {
        std::vector<int32_t> free;
        for (int32_t s = 1; s <= std::min(seatCount, VORN_Player::kMaxSeatNo); ++s)
            if (IsSeatAvailable(s, seatCount)) free.push_back(s);
        if (free.empty()) return 0;
        // A single free seat is returned without a draw, so the random sequence does not advance.
        if (free.size() == 1) return free[0];
        int i = platform::Player::Require().Random().Range(0, static_cast<int>(free.size()));
        if (i < 0 || static_cast<size_t>(i) >= free.size()) i = 0;
        return free[static_cast<size_t>(i)];
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "GetRandomAvailSeatNo");
        return 0;
    }
}

VORN_PlayerList::PlayerPtr VORN_PlayerList::FindById(const std::optional<std::string>& id) const {
    if (!id || IsBlank(*id)) return nullptr;
    for (const auto& p : *this)
        if (p && p->Id == *id) return p;
    return nullptr;
}

// Compares actor numbers rather than pointers, so another member object for the same actor still
// matches. Records without a member are passed over here.
VORN_PlayerList::PlayerPtr VORN_PlayerList::FindByPunPlayer(const MemberPtr& member) const {
    if (!member || member->ActorNumber() < 0) return nullptr;
    for (const auto& p : *this)
        if (p && p->PunPlayer() && p->PunPlayer()->ActorNumber() == member->ActorNumber()) return p;
    return nullptr;
}

VORN_PlayerList::PlayerPtr VORN_PlayerList::FindLocal() const {
    for (const auto& p : *this)
        if (p && p->IsLocal()) return p;
    return nullptr;
}

int32_t VORN_PlayerList::NotLeavingCount() const {
    return static_cast<int32_t>(
        std::count_if(begin(), end(), [](const PlayerPtr& p) { return p && !p->IsLeaving; }));
}

int32_t VORN_PlayerList::PlayingCount() const {
    return static_cast<int32_t>(
        std::count_if(begin(), end(), [](const PlayerPtr& p) { return p && p->IsPlaying; }));
}

// Two separate objects count as the same player when their ids match, so the test still holds
// after a list has been rebuilt with new records.
bool VORN_PlayerList::Contains(const PlayerPtr& player) const {
    if (!player) return false;
    for (const auto& p : *this)
        if (p == player || (p && p->Id == player->Id)) return true;
    return false;
}

MemberPtr VORN_PlayerList::FindPunPlayer(const std::string& playerId) {
    auto room = CurrentRoom();
    if (!room || playerId.empty()) return nullptr;
    for (const auto& m : room->Members())
        if (m && m->UserId() == playerId) return m;
    return nullptr;
}

// Adding a member twice gives back the first record instead of a second entry. The room's stored
// record is read into it in both cases.
VORN_PlayerList::PlayerPtr VORN_PlayerList::Add(GameServerBase* gameServer, const MemberPtr& member,
                                                const std::string& punPropKey) {
    if (!member) return nullptr;
    PlayerPtr p = FindByPunPlayer(member);
    if (!p) {
        p = std::make_shared<VORN_Player>(member);
        push_back(p);
    }
    CopyRoomRecord(gameServer, p, punPropKey);
    return p;
}

void VORN_PlayerList::Remove(const MemberPtr& member) {
    if (!member) return;
    auto it = std::find_if(begin(), end(), [&](const PlayerPtr& p) {
        return p && p->PunPlayer() && p->PunPlayer()->ActorNumber() == member->ActorNumber();
    });
    if (it != end()) erase(it);
}

void VORN_PlayerList::CopyRoomRecord(GameServerBase* gameServer, const PlayerPtr& player,
                                     const std::string& punPropKey) {
    auto room = CurrentRoom();
    if (!room) return;
    CopyRoomRecord(gameServer, player, room->CustomProperties(), punPropKey);
}

void VORN_PlayerList::CopyRoomRecord(GameServerBase* gameServer, const PlayerPtr& player,
                                     const Table& roomProperties, const std::string& punPropKey) {
    if (!player) return;
    const Value* v = roomProperties.Find(punPropKey);
    if (!v) return;
    const platform::Array* arr = v->AsArray();
    if (!arr) return;
    // The loop does not stop at a match: with two elements of the same id, the later one is read
    // over the earlier.
    for (const auto& e : *arr) {
        const Table* rec = e.AsTable();
        if (!rec) continue;
        auto id = VORN_Player::GetPlayerId(*rec);
        if (id && *id == player->Id) VORN_Player::Deserialize(gameServer, *rec, player);
    }
}

std::optional<Value> VORN_PlayerList::Serialize(GameServerBase* gameServer) const {
    try {
        platform::Array arr;
        arr.reserve(size());
        for (const auto& p : *this)
            if (p) arr.emplace_back(VORN_Player::Serialize(gameServer, *p));
        return Value(std::move(arr));
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "VORN_PlayerList.Serialize");
        return std::nullopt;
    }
}

void VORN_PlayerList::Deserialize(const Value& syncPlayers, GameServerBase* gameServer) {
    const platform::Array* arr = syncPlayers.AsArray();
    if (!arr || arr->empty()) return;
    // Clearing comes after the array check, so a value that is no array cannot wipe the list. The
    // lookups below therefore see only records built from this same array and catch repeated
    // elements.
    clear();
    for (const auto& e : *arr) {
        const Table* rec = e.AsTable();
        if (!rec) continue;
        auto id = VORN_Player::GetPlayerId(*rec);
        MemberPtr member = id ? FindPunPlayer(*id) : nullptr;
        PlayerPtr p = member ? FindByPunPlayer(member) : nullptr;
        // With no room member to compare, a repeat is recognised by id among the records that have
        // no member either.
        if (!p && !member && id) {
            for (const auto& q : *this)
                if (q && !q->PunPlayer() && q->Id == *id) p = q;
        }
        if (p) {
            // A later element that fails to read leaves the values of the earlier one.
            VORN_Player::Deserialize(gameServer, *rec, p);
            continue;
        }
        p = member ? std::make_shared<VORN_Player>(member) : std::make_shared<VORN_Player>();
        p->GameServer = gameServer;
        // An element that does not read is left out rather than kept half made.
        if (VORN_Player::Deserialize(gameServer, *rec, p)) push_back(p);
    }
}
