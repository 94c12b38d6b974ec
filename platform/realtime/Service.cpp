#include "platform/realtime/Service.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

#include "platform/realtime/Client.h"

namespace platform::realtime {

using detail::MemberData;
using detail::Message;
using detail::MessageKind;
using detail::RoomSnapshot;

namespace {

using RoomKey = std::pair<std::string, std::string>;  // game version, room name

struct MemberState {
    int32_t Actor = 0;
    std::string NickName;
    std::string UserId;
    Table Properties;
    bool Inactive = false;
    int64_t InactiveSince = 0;
    int32_t ClientId = 0;  // 0 while inactive
};

struct RoomState {
    RoomKey Key;
    RoomOptions Options;  // CustomProperties unused; see Properties
    Table Properties;
    Table Writers;  // key -> actor that last wrote it
    std::map<int32_t, MemberState> Members;
    int32_t NextActor = 1;
    int32_t Master = 0;
    int64_t EmptySince = 0;  // valid while Members is empty
};

struct ClientRecord {
    bool Connected = false;
    uint32_t Session = 0;
    std::string Version;
    std::string NickName;
    std::string UserId;
    bool InLobby = false;
    std::set<std::string> Listed;  // rooms this lobby client currently has in its list
    std::optional<RoomKey> Room;
    int32_t Actor = 0;
    std::deque<Message> Inbox;
    uint64_t NextSeq = 1;
    int64_t DelayMs = 0;
    int32_t SkewMs = 0;
};

MemberData ToData(const MemberState& m) {
    return MemberData{m.Actor, m.NickName, m.UserId, m.Properties, m.Inactive};
}

Table WithoutNulls(const Table& t) {
    Table out;
    ApplyPropertyChanges(out, t);
    return out;
}

}  // namespace

struct Service::Impl {
    mutable std::mutex Mutex;
    std::function<int64_t()> Clock;
    bool Manual = false;
    int64_t ManualNow = 0;
    std::chrono::steady_clock::time_point Origin = std::chrono::steady_clock::now();
    int64_t ServerOffset = 0;
    int64_t LastPump = INT64_MIN;
    std::map<int32_t, ClientRecord> Clients;
    int32_t NextClientId = 1;
    uint32_t NextSession = 1;
    uint64_t NextUserId = 1;
    std::map<RoomKey, RoomState> Rooms;

    int64_t Now() const {
        if (Manual) return ManualNow;
        if (Clock) return Clock();
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                     Origin)
            .count();
    }

    ClientRecord* Find(int32_t id) {
        auto it = Clients.find(id);
        return it == Clients.end() ? nullptr : &it->second;
    }

    RoomState* RoomOf(const ClientRecord& c) {
        if (!c.Room) return nullptr;
        auto it = Rooms.find(*c.Room);
        return it == Rooms.end() ? nullptr : &it->second;
    }

    // The sender of a room-scoped call: a connected client with its room, after pending time-outs
    // ran; room is null when it has none.
    struct Sender {
        ClientRecord* client = nullptr;
        RoomState* room = nullptr;
        int64_t now = 0;
    };
    Sender RoomSender(int32_t id) {
        Sender out;
        out.now = Now();
        Pump(out.now);
        out.client = Find(id);
        if (out.client && out.client->Connected) out.room = RoomOf(*out.client);
        return out;
    }

    void Push(ClientRecord& c, Message m, int64_t now) {
        m.Seq = c.NextSeq++;
        m.Session = c.Session;
        m.DeliverAt = now + c.DelayMs;
        c.Inbox.push_back(std::move(m));
    }

    Message Make(MessageKind kind, bool roomScoped = false, int32_t sender = 0) {
        Message m;
        m.Kind = kind;
        m.RoomScoped = roomScoped;
        m.Sender = sender;
        return m;
    }

    // To every active player of the room (the sender included), each in its own stream.
    void Broadcast(const RoomState& room, const Message& m, int64_t now, int32_t exceptActor = 0) {
        for (const auto& [actor, member] : room.Members) {
            if (member.Inactive || actor == exceptActor) continue;
            if (ClientRecord* c = Find(member.ClientId)) Push(*c, m, now);
        }
    }

    static int32_t LowestActive(const RoomState& room) {
        for (const auto& [actor, member] : room.Members)
            if (!member.Inactive) return actor;
        return 0;
    }

    static bool Listable(const RoomState& room) {
        const auto& o = room.Options;
        return o.IsVisible && o.IsOpen &&
               (o.MaxPlayers == 0 || static_cast<int32_t>(room.Members.size()) < o.MaxPlayers);
    }

    static RoomInfo Info(const RoomState& room) {
        RoomInfo info;
        info.Name = room.Key.second;
        info.PlayerCount = static_cast<int32_t>(room.Members.size());
        info.MaxPlayers = room.Options.MaxPlayers;
        info.IsOpen = room.Options.IsOpen;
        info.IsVisible = room.Options.IsVisible;
        for (const auto& key : room.Options.LobbyProperties)
            if (const Value* v = room.Properties.Find(key)) info.CustomProperties.Set(key, *v);
        return info;
    }

    static RoomInfo Removed(const std::string& name) {
        RoomInfo info;
        info.Name = name;
        info.RemovedFromList = true;
        return info;
    }

    // Tells every lobby client of the room's version what changed about it; room is null once
    // it closed.
    void NotifyLobby(const RoomKey& key, const RoomState* room, int64_t now) {
        const bool listable = room && Listable(*room);
        for (auto& [id, c] : Clients) {
            if (!c.Connected || !c.InLobby || c.Version != key.first) continue;
            RoomInfo info;
            if (listable) {
                info = Info(*room);
                c.Listed.insert(key.second);
            } else if (c.Listed.erase(key.second)) {
                info = Removed(key.second);
            } else {
                continue;
            }
            Message m = Make(MessageKind::RoomList);
            m.Rooms = std::make_shared<const std::vector<RoomInfo>>(1, std::move(info));
            Push(c, std::move(m), now);
        }
    }

    void SendFullList(ClientRecord& c, int64_t now) {
        auto rooms = std::make_shared<std::vector<RoomInfo>>();
        c.Listed.clear();
        for (const auto& [key, room] : Rooms) {
            if (key.first != c.Version || !Listable(room)) continue;
            rooms->push_back(Info(room));
            c.Listed.insert(key.second);
        }
        Message m = Make(MessageKind::RoomList);
        m.Rooms = std::move(rooms);
        Push(c, std::move(m), now);
    }

    void SwitchMasterIfNeeded(RoomState& room, int32_t goneActor, int64_t now) {
        if (room.Master != goneActor) return;
        room.Master = LowestActive(room);
        if (room.Master == 0) return;  // nobody active to take over or to tell
        Message m = Make(MessageKind::MasterSwitched, true);
        m.Actor = room.Master;
        Broadcast(room, m, now);
    }

    // Closes the room when it has been empty for its empty-room time-to-live. Returns whether it
    // closed (room is then dangling).
    bool MaybeClose(RoomState& room, int64_t now) {
        if (!room.Members.empty()) return false;
        if (now - room.EmptySince < room.Options.EmptyRoomTtlMs) return false;
        RoomKey key = room.Key;
        Rooms.erase(key);
        NotifyLobby(key, nullptr, now);
        return true;
    }

    void RemoveMember(RoomState& room, int32_t actor, int64_t now) {
        room.Members.erase(actor);
        if (room.Members.empty()) room.EmptySince = now;
        SwitchMasterIfNeeded(room, actor, now);
        Message m = Make(MessageKind::PlayerLeft, true, actor);
        m.Actor = actor;
        Broadcast(room, m, now);
    }

    // The player of client c leaves its room: for good, or (connection lost) as an inactive
    // player when the room keeps such players.
    void LeaveRoomLocked(ClientRecord& c, bool inactive, int64_t now) {
        RoomState* room = RoomOf(c);
        const int32_t actor = c.Actor;
        c.Room.reset();
        c.Actor = 0;
        if (!room) return;
        auto it = room->Members.find(actor);
        if (it == room->Members.end()) return;
        if (inactive && room->Options.PlayerTtlMs != 0) {
            it->second.Inactive = true;
            it->second.InactiveSince = now;
            it->second.ClientId = 0;
            SwitchMasterIfNeeded(*room, actor, now);
            Message m = Make(MessageKind::PlayerActivity, true, actor);
            m.Actor = actor;
            m.Inactive = true;
            Broadcast(*room, m, now);
        } else {
            RemoveMember(*room, actor, now);
        }
        if (!MaybeClose(*room, now)) NotifyLobby(room->Key, room, now);
    }

    void DropLocked(ClientRecord& c, DisconnectCause cause, int64_t now) {
        if (c.Room) LeaveRoomLocked(c, true, now);
        c.Connected = false;
        c.InLobby = false;
        c.Listed.clear();
        c.Inbox.clear();  // what was on its way to a lost connection is lost with it
        Message m = Make(MessageKind::Disconnected);
        m.Cause = cause;
        Push(c, std::move(m), now);
        c.Inbox.back().DeliverAt = now;
    }

    // Removes inactive players whose time-to-live ran out and closes rooms left empty.
    void Pump(int64_t now) {
        if (now <= LastPump) return;
        LastPump = now;
        for (auto it = Rooms.begin(); it != Rooms.end();) {
            RoomState& room = it->second;
            ++it;  // room may close below
            std::vector<std::pair<int64_t, int32_t>> expired;
            const int64_t ttl = room.Options.PlayerTtlMs;
            if (ttl > 0 && ttl != kTtlForever) {
                for (const auto& [actor, member] : room.Members)
                    if (member.Inactive && now - member.InactiveSince >= ttl)
                        expired.emplace_back(member.InactiveSince + ttl, actor);
            }
            std::sort(expired.begin(), expired.end());
            for (const auto& [deadline, actor] : expired) RemoveMember(room, actor, deadline);
            if (!MaybeClose(room, now) && !expired.empty()) NotifyLobby(room.Key, &room, now);
        }
    }

    RoomSnapshot Snapshot(const RoomState& room, int32_t localActor) const {
        RoomSnapshot s;
        s.Name = room.Key.second;
        s.Options = room.Options;
        s.Properties = room.Properties;
        s.PropertyWriters = room.Writers;
        s.MasterActor = room.Master;
        s.LocalActor = localActor;
        for (const auto& [actor, member] : room.Members) s.Members.push_back(ToData(member));
        return s;
    }
};

Service::Service() : m_impl(std::make_unique<Impl>()) {}
Service::~Service() = default;

void Service::SetClock(std::function<int64_t()> nowMs) {
    std::lock_guard lock(m_impl->Mutex);
    m_impl->Clock = std::move(nowMs);
    m_impl->Manual = false;
    m_impl->LastPump = INT64_MIN;
}

void Service::Advance(int64_t ms) {
    std::lock_guard lock(m_impl->Mutex);
    if (!m_impl->Manual) {
        m_impl->ManualNow = m_impl->Now();
        m_impl->Manual = true;
    }
    m_impl->ManualNow += std::max<int64_t>(ms, 0);
    m_impl->Pump(m_impl->ManualNow);
}

int64_t Service::NowMs() const {
    std::lock_guard lock(m_impl->Mutex);
    return m_impl->Now();
}

void Service::SetServerTimeOffset(int64_t ms) {
    std::lock_guard lock(m_impl->Mutex);
    m_impl->ServerOffset = ms;
}

void Service::Update() {
    std::lock_guard lock(m_impl->Mutex);
    m_impl->Pump(m_impl->Now());
}

void Service::DropConnection(const Client& client) {
    std::lock_guard lock(m_impl->Mutex);
    const int64_t now = m_impl->Now();
    m_impl->Pump(now);
    ClientRecord* c = m_impl->Find(client.Id());
    if (c && c->Connected) m_impl->DropLocked(*c, DisconnectCause::ConnectionLost, now);
}

void Service::SetStreamDelay(const Client& client, int64_t ms) {
    std::lock_guard lock(m_impl->Mutex);
    if (ClientRecord* c = m_impl->Find(client.Id())) c->DelayMs = std::max<int64_t>(ms, 0);
}

void Service::SetClockSkew(const Client& client, int32_t ms) {
    std::lock_guard lock(m_impl->Mutex);
    if (ClientRecord* c = m_impl->Find(client.Id())) c->SkewMs = ms;
}

size_t Service::RoomCount() const {
    std::lock_guard lock(m_impl->Mutex);
    m_impl->Pump(m_impl->Now());
    return m_impl->Rooms.size();
}

std::optional<RoomSnapshot> Service::InspectRoom(const std::string& gameVersion,
                                                 const std::string& name) const {
    std::lock_guard lock(m_impl->Mutex);
    m_impl->Pump(m_impl->Now());
    auto it = m_impl->Rooms.find({gameVersion, name});
    if (it == m_impl->Rooms.end()) return std::nullopt;
    return m_impl->Snapshot(it->second, 0);
}

int32_t Service::Register() {
    std::lock_guard lock(m_impl->Mutex);
    const int32_t id = m_impl->NextClientId++;
    m_impl->Clients[id];
    return id;
}

void Service::Unregister(int32_t id) {
    std::lock_guard lock(m_impl->Mutex);
    const int64_t now = m_impl->Now();
    m_impl->Pump(now);
    ClientRecord* c = m_impl->Find(id);
    if (!c) return;
    if (c->Room) m_impl->LeaveRoomLocked(*c, true, now);
    m_impl->Clients.erase(id);
}

uint32_t Service::Connect(int32_t id, const std::string& version, const std::string& nickName,
                          std::string& userId) {
    std::lock_guard lock(m_impl->Mutex);
    const int64_t now = m_impl->Now();
    m_impl->Pump(now);
    ClientRecord* c = m_impl->Find(id);
    if (!c || c->Connected) return 0;
    if (userId.empty()) userId = "anonymous-" + std::to_string(m_impl->NextUserId++);
    c->Connected = true;
    c->Session = m_impl->NextSession++;
    c->Version = version;
    c->NickName = nickName;
    c->UserId = userId;
    c->InLobby = false;
    c->Listed.clear();
    m_impl->Push(*c, m_impl->Make(MessageKind::ConnectedToMaster), now);
    return c->Session;
}

bool Service::Disconnect(int32_t id) {
    std::lock_guard lock(m_impl->Mutex);
    const int64_t now = m_impl->Now();
    m_impl->Pump(now);
    ClientRecord* c = m_impl->Find(id);
    if (!c || !c->Connected) return false;
    m_impl->DropLocked(*c, DisconnectCause::ClientDisconnect, now);
    return true;
}

bool Service::JoinLobby(int32_t id) {
    std::lock_guard lock(m_impl->Mutex);
    const int64_t now = m_impl->Now();
    m_impl->Pump(now);
    ClientRecord* c = m_impl->Find(id);
    if (!c || !c->Connected || c->Room) return false;
    c->InLobby = true;
    m_impl->Push(*c, m_impl->Make(MessageKind::JoinedLobby), now);
    m_impl->SendFullList(*c, now);
    return true;
}

bool Service::LeaveLobby(int32_t id) {
    std::lock_guard lock(m_impl->Mutex);
    const int64_t now = m_impl->Now();
    m_impl->Pump(now);
    ClientRecord* c = m_impl->Find(id);
    if (!c || !c->Connected || !c->InLobby) return false;
    c->InLobby = false;
    c->Listed.clear();
    m_impl->Push(*c, m_impl->Make(MessageKind::LeftLobby), now);
    return true;
}

bool Service::Join(int32_t id, JoinMode mode, const std::string& name, const RoomOptions& options,
                   const Table& playerProperties) {
    std::lock_guard lock(m_impl->Mutex);
    Impl& s = *m_impl;
    const int64_t now = s.Now();
    s.Pump(now);
    ClientRecord* c = s.Find(id);
    if (!c || !c->Connected || c->Room) return false;

    auto fail = [&](JoinError e) {
        Message m = s.Make(MessageKind::JoinFailed);
        m.Error = e;
        s.Push(*c, std::move(m), now);
        return true;
    };
    if (name.empty()) return fail(JoinError::InvalidRoomName);

    const RoomKey key{c->Version, name};
    auto it = s.Rooms.find(key);
    bool created = false;
    if (it == s.Rooms.end()) {
        if (mode == JoinMode::Join) return fail(JoinError::GameDoesNotExist);
        if (mode == JoinMode::Rejoin) return fail(JoinError::CannotRejoin);
        RoomState room;
        room.Key = key;
        room.Options = options;
        room.Options.CustomProperties.Clear();
        room.Options.MaxPlayers = std::max(room.Options.MaxPlayers, 0);
        room.Options.PlayerTtlMs = std::max(room.Options.PlayerTtlMs, 0);
        room.Options.EmptyRoomTtlMs = std::max(room.Options.EmptyRoomTtlMs, 0);
        room.Properties = WithoutNulls(options.CustomProperties);
        room.EmptySince = now;
        it = s.Rooms.emplace(key, std::move(room)).first;
        created = true;
    } else if (mode == JoinMode::Create) {
        return fail(JoinError::GameAlreadyExists);
    }
    RoomState& room = it->second;

    MemberState* returning = nullptr;
    for (auto& [actor, member] : room.Members)
        if (member.UserId == c->UserId) returning = &member;
    if (returning && !returning->Inactive) return fail(JoinError::UserAlreadyInRoom);
    if (!returning && mode == JoinMode::Rejoin) return fail(JoinError::CannotRejoin);
    if (!returning && !created) {
        if (!room.Options.IsOpen) return fail(JoinError::GameClosed);
        if (room.Options.MaxPlayers > 0 &&
            static_cast<int32_t>(room.Members.size()) >= room.Options.MaxPlayers)
            return fail(JoinError::GameFull);
    }

    int32_t actor;
    if (returning) {
        actor = returning->Actor;
        returning->Inactive = false;
        returning->ClientId = id;
    } else {
        actor = room.NextActor++;
        if (created) RecordPropertyWriters(room.Writers, room.Properties, actor);
        MemberState m;
        m.Actor = actor;
        m.NickName = c->NickName;
        m.UserId = c->UserId;
        m.Properties = WithoutNulls(playerProperties);
        m.ClientId = id;
        room.Members.emplace(actor, std::move(m));
    }
    if (room.Master == 0) room.Master = actor;
    c->Room = key;
    c->Actor = actor;
    c->InLobby = false;
    c->Listed.clear();

    Message joined = s.Make(MessageKind::JoinedRoom, true);
    joined.Snapshot = std::make_shared<const RoomSnapshot>(s.Snapshot(room, actor));
    s.Push(*c, std::move(joined), now);

    if (returning) {
        Message m = s.Make(MessageKind::PlayerActivity, true, actor);
        m.Actor = actor;
        m.Inactive = false;
        s.Broadcast(room, m, now, actor);
    } else {
        Message m = s.Make(MessageKind::PlayerEntered, true, actor);
        m.Actor = actor;
        m.Member = std::make_shared<const MemberData>(ToData(room.Members.at(actor)));
        s.Broadcast(room, m, now, actor);
    }
    s.NotifyLobby(key, &room, now);
    return true;
}

bool Service::LeaveRoom(int32_t id, bool becomeInactive) {
    std::lock_guard lock(m_impl->Mutex);
    Impl& s = *m_impl;
    const int64_t now = s.Now();
    s.Pump(now);
    ClientRecord* c = s.Find(id);
    if (!c || !c->Connected || !c->Room) return false;
    s.LeaveRoomLocked(*c, becomeInactive, now);
    // Nothing more of the room reaches a client that left it.
    std::erase_if(c->Inbox, [](const Message& m) { return m.RoomScoped; });
    s.Push(*c, s.Make(MessageKind::LeftRoom), now);
    s.Push(*c, s.Make(MessageKind::ConnectedToMaster), now);
    return true;
}

bool Service::SetRoomProperties(int32_t id, const Table& changes) {
    std::lock_guard lock(m_impl->Mutex);
    Impl& s = *m_impl;
    const auto [c, room, now] = s.RoomSender(id);
    if (!room || changes.Empty()) return false;
    ApplyPropertyChanges(room->Properties, changes);
    RecordPropertyWriters(room->Writers, changes, c->Actor);
    Message m = s.Make(MessageKind::RoomProperties, true, c->Actor);
    m.Changes = std::make_shared<const Table>(changes);
    s.Broadcast(*room, m, now);
    const auto& lobbyKeys = room->Options.LobbyProperties;
    for (const auto& e : changes) {
        const std::string* k = e.key.AsString();
        if (k && std::find(lobbyKeys.begin(), lobbyKeys.end(), *k) != lobbyKeys.end()) {
            s.NotifyLobby(room->Key, room, now);
            break;
        }
    }
    return true;
}

bool Service::SetPlayerProperties(int32_t id, const Table& changes) {
    std::lock_guard lock(m_impl->Mutex);
    Impl& s = *m_impl;
    const auto [c, room, now] = s.RoomSender(id);
    if (!room || changes.Empty()) return false;
    ApplyPropertyChanges(room->Members.at(c->Actor).Properties, changes);
    Message m = s.Make(MessageKind::PlayerProperties, true, c->Actor);
    m.Actor = c->Actor;
    m.Changes = std::make_shared<const Table>(changes);
    s.Broadcast(*room, m, now);
    return true;
}

bool Service::RaiseEvent(int32_t id, uint8_t code, const Value& payload) {
    std::lock_guard lock(m_impl->Mutex);
    Impl& s = *m_impl;
    const auto [c, room, now] = s.RoomSender(id);
    if (!room) return false;
    Message m = s.Make(MessageKind::Event, true, c->Actor);
    m.Code = code;
    m.Payload = std::make_shared<const Value>(payload);
    s.Broadcast(*room, m, now);
    return true;
}

bool Service::SetMasterClient(int32_t id, int32_t actor) {
    std::lock_guard lock(m_impl->Mutex);
    Impl& s = *m_impl;
    const auto [c, room, now] = s.RoomSender(id);
    if (!room || room->Master != c->Actor || actor == c->Actor) return false;
    auto it = room->Members.find(actor);
    if (it == room->Members.end() || it->second.Inactive) return false;
    room->Master = actor;
    Message m = s.Make(MessageKind::MasterSwitched, true, c->Actor);
    m.Actor = actor;
    s.Broadcast(*room, m, now);
    return true;
}

uint64_t Service::InboxEnd(int32_t id) {
    std::lock_guard lock(m_impl->Mutex);
    ClientRecord* c = m_impl->Find(id);
    return c ? c->NextSeq : 0;
}

std::optional<Message> Service::Pop(int32_t id, uint64_t limitSeq) {
    std::lock_guard lock(m_impl->Mutex);
    const int64_t now = m_impl->Now();
    m_impl->Pump(now);
    ClientRecord* c = m_impl->Find(id);
    if (!c || c->Inbox.empty()) return std::nullopt;
    Message& front = c->Inbox.front();
    if (front.Seq >= limitSeq || front.DeliverAt > now) return std::nullopt;
    Message m = std::move(front);
    c->Inbox.pop_front();
    return m;
}

int32_t Service::ServerTimestamp(int32_t id) const {
    std::lock_guard lock(m_impl->Mutex);
    int64_t t = m_impl->Now() + m_impl->ServerOffset;
    if (ClientRecord* c = m_impl->Find(id)) t += c->SkewMs;
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(t)));
}

}  // namespace platform::realtime
