/*
 * Runs rooms and lobbies in memory for clients that send encoded requests and poll a stream of
 * encoded messages. Send decodes a request and passes it through Handle to one operation, which
 * changes the room and client records and queues the resulting messages in the Inbox of every
 * client concerned; Receive takes them out again, one at a time and in order. The changing state
 * lives in Impl under one mutex, which Service's methods take and Impl's methods expect to be
 * held. Time-outs have no timer: they are applied when a call runs Pump, before that call does its
 * own work.
 */
#include "platform/realtime/Service.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <deque>
#include <iterator>
#include <map>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

#include "platform/core/BinaryCodec.h"
#include "platform/core/Diagnostics.h"
#include "platform/realtime/Client.h"

namespace platform::realtime {

using detail::MemberData;
using detail::Message;
using detail::MessageKind;
using detail::RoomSnapshot;

namespace {

using RoomKey = std::pair<std::string, std::string>;  // game version, room name

// A player as the room knows it. It can outlive its connection: when the player goes inactive the
// record stays, with ClientId 0, until a rejoin links it to a client again or its time-to-live
// runs out.
struct MemberState {
    int32_t Actor = 0;
    std::string NickName;
    std::string UserId;
    Table Properties;
    bool Inactive = false;
    // Meaningful only while Inactive is true; a rejoin leaves the old time in place.
    int64_t InactiveSince = 0;
    int32_t ClientId = 0;  // 0 while inactive
};

// The service's own state of a room. A user id occurs at most once among the members, because Join
// either refuses a second entry or hands back the existing one.
struct RoomState {
    RoomKey Key;
    RoomOptions Options;  // CustomProperties unused; see Properties
    Table Properties;
    Table Writers;  // key -> actor that last wrote it
    std::map<int32_t, MemberState> Members;
    // Only grows, so a number is not given to a second player of the same room. It starts at 1,
    // which leaves 0 free to mean "no actor".
    int32_t NextActor = 1;
    // 0 exactly while no member is active; the next player to join then becomes master.
    int32_t Master = 0;
    int64_t EmptySince = 0;  // valid while Members is empty
};

// One entry of a client's stream: the encoded message and what the service keeps about it.
struct Queued {
    // Place in the client's stream, counted from 1 and not restarted by a new connect. StreamEnd
    // and Receive use it to bound one round of delivery.
    uint64_t Seq = 0;
    // Copied when the message is queued, since the record may belong to a later connect by the
    // time it is received.
    uint32_t Session = 0;
    int64_t DeliverAt = 0;
    bool RoomScoped = false;
    int8_t Refusal = -1;  // the RequestError of a Refused message
    // A broadcast shares one encoded string among its receivers, yet its full size counts in the
    // InboxBytes of each.
    std::shared_ptr<const std::string> Bytes;
};

// Lives from Open to Close, across connects. Room and Actor are set and cleared together, and
// InLobby is false while Room is set: Join clears it and JoinLobby refuses a client in a room.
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
    std::deque<Queued> Inbox;
    // Sum of the sizes in Inbox. Whatever adds or removes an entry has to adjust it, or the byte
    // limit in StreamsHaveRoom drifts.
    size_t InboxBytes = 0;
    size_t InboxPeak = 0;
    uint64_t SentRequests = 0;
    uint64_t SentBytes = 0;
    uint64_t NextSeq = 1;
    int64_t DelayMs = 0;
    int32_t SkewMs = 0;
    // the rate limit's current one-second window
    int64_t WindowStart = INT64_MIN;
    int32_t WindowCount = 0;
    // a Refused message of that error is waiting in the stream (one tells of every refusal since)
    bool RefusalQueued[8] = {};
};

// Leaves out what only the service needs: the client id and the time the player went inactive.
MemberData ToData(const MemberState& m) {
    return MemberData{m.Actor, m.NickName, m.UserId, m.Properties, m.Inactive};
}

// Applying a table to an empty one copies it without its null entries, so properties given at
// creation or join follow the same rule as later changes.
Table WithoutNulls(const Table& t) {
    Table out;
    ApplyPropertyChanges(out, t);
    return out;
}

}  // namespace

// The state behind Service. No method here locks, and std::mutex is not recursive, so none of them
// may call a Service method that does.
struct Service::Impl {
    explicit Impl(ServiceOptions options) : Options(std::move(options)) {}

    const ServiceOptions Options;
    mutable std::mutex Mutex;
    std::function<int64_t()> Clock;
    bool Manual = false;
    int64_t ManualNow = 0;
    std::chrono::steady_clock::time_point Origin = std::chrono::steady_clock::now();
    // Added in ServerTimestamp only; time-outs and stream delays run on Now() without it.
    int64_t ServerOffset = 0;
    int64_t LastPump = INT64_MIN;
    std::map<int32_t, ClientRecord> Clients;
    int32_t NextClientId = 1;
    // A std::map keeps references and iterators to other entries valid when one is erased, which
    // Pump needs when a room closes in the middle of its loop.
    std::map<RoomKey, RoomState> Rooms;

    // Manual time wins over a set clock, and a set clock over the steady one, which counts from
    // construction. The clock function runs with the mutex held, so it must not call into the
    // service.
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

    // Looks the room up by key on each call; the result must not be used after MaybeClose has
    // returned true for it.
    RoomState* RoomOf(const ClientRecord& c) {
        if (!c.Room) return nullptr;
        auto it = Rooms.find(*c.Room);
        return it == Rooms.end() ? nullptr : &it->second;
    }

    // Encodes a message the service made itself; its values come from decoded requests, so they
    // always encode.
    static std::shared_ptr<const std::string> Encode(const Message& m) {
        auto bytes = detail::EncodeMessage(m);
        // A failed encoding still yields an empty string and no null pointer, because the callers
        // read its size without a test.
        return std::make_shared<const std::string>(bytes ? std::move(*bytes) : std::string());
    }

    // bytes must be the encoding of m: from m itself only the room scope and the refusal are read.
    void PushBytes(ClientRecord& c, const Message& m, std::shared_ptr<const std::string> bytes, int64_t now) {
        Queued q;
        q.Seq = c.NextSeq++;
        q.Session = c.Session;
        // Fixed at queuing time: a message queued at 1000 with a delay of 50 can be received from
        // 1050, even if the delay is changed meanwhile.
        q.DeliverAt = now + c.DelayMs;
        q.RoomScoped = m.RoomScoped;
        if (m.Kind == MessageKind::Refused) q.Refusal = static_cast<int8_t>(m.Refusal);
        // The size has to be read before the next line moves the pointer away.
        c.InboxBytes += bytes->size();
        q.Bytes = std::move(bytes);
        c.Inbox.push_back(std::move(q));
        c.InboxPeak = std::max(c.InboxPeak, c.Inbox.size());
    }

    void Push(ClientRecord& c, const Message& m, int64_t now) { PushBytes(c, m, Encode(m), now); }

    // Takes matching entries out and keeps the byte count and the refusal flags in step. The gaps
    // left in Seq do no harm, since Receive compares it with a limit and expects no unbroken run.
    void EraseQueued(ClientRecord& c, const std::function<bool(const Queued&)>& pred) {
        std::erase_if(c.Inbox, [&](const Queued& q) {
            if (!pred(q)) return false;
            c.InboxBytes -= q.Bytes->size();
            if (q.Refusal >= 0) c.RefusalQueued[q.Refusal] = false;
            return true;
        });
    }

    Message Make(MessageKind kind, bool roomScoped = false, int32_t sender = 0) {
        Message m;
        m.Kind = kind;
        m.RoomScoped = roomScoped;
        m.Sender = sender;
        return m;
    }

    // To every active player of the room (the sender included), each in its own stream; the
    // message is encoded once.
    void Broadcast(const RoomState& room, const Message& m, int64_t now, int32_t exceptActor = 0) {
        BroadcastBytes(room, m, Encode(m), now, exceptActor);
    }
    void BroadcastBytes(const RoomState& room, const Message& m,
                        const std::shared_ptr<const std::string>& bytes, int64_t now,
                        int32_t exceptActor = 0) {
        for (const auto& [actor, member] : room.Members) {
            // Actor numbers start at 1, so the default exceptActor of 0 leaves nobody out.
            if (member.Inactive || actor == exceptActor) continue;
            if (ClientRecord* c = Find(member.ClientId)) PushBytes(*c, m, bytes, now);
        }
    }

    // Whether every active player's stream can take one more message of this size.
    bool StreamsHaveRoom(const RoomState& room, size_t bytes) {
        // Asked before a request changes anything, so it reaches every active player or has no
        // effect at all. With a limit of 1000 bytes, a stream holding 900 takes 100 more but not
        // 101. Messages about joins and leaves are queued without this test, so a stream can grow
        // past its limits.
        for (const auto& [actor, member] : room.Members) {
            if (member.Inactive) continue;
            const ClientRecord* c = Find(member.ClientId);
            if (!c) continue;
            if (Options.maxQueuedMessages > 0 && c->Inbox.size() >= Options.maxQueuedMessages) return false;
            if (Options.maxQueuedBytes > 0 && c->InboxBytes + bytes > Options.maxQueuedBytes) return false;
        }
        return true;
    }

    // Tells the sender why its request went nowhere; one waiting message of each error stands for
    // every refusal since, so a flood of refused requests queues nothing more.
    SendStatus Refuse(ClientRecord& c, RequestError e, int64_t now) {
        // The error values 1 to 4 index the flags directly; the size test below covers a number
        // outside them. A client that is not connected gets the status but no message.
        const auto i = static_cast<size_t>(e);
        if (c.Connected && i < std::size(c.RefusalQueued) && !c.RefusalQueued[i]) {
            c.RefusalQueued[i] = true;
            Message m = Make(MessageKind::Refused);
            m.Refusal = e;
            Push(c, m, now);
        }
        switch (e) {
            case RequestError::MessageTooLarge:
                return SendStatus::TooLarge;
            case RequestError::RateLimited:
                return SendStatus::RateLimited;
            case RequestError::QueueFull:
                return SendStatus::QueueFull;
            case RequestError::Malformed:
                break;
        }
        return SendStatus::Malformed;
    }

    // The map is sorted by actor number, so the first active member is the lowest: with 2 inactive
    // and 5 and 7 active, the result is 5.
    static int32_t LowestActive(const RoomState& room) {
        for (const auto& [actor, member] : room.Members)
            if (!member.Inactive) return actor;
        return 0;
    }

    // Inactive players hold their places: with MaxPlayers 4, three active and one inactive player
    // make the room full, and it is unlisted unless listFull is set.
    static bool Listable(const RoomState& room, bool listFull) {
        const auto& o = room.Options;
        return o.IsVisible && o.IsOpen &&
               (listFull || o.MaxPlayers == 0 || static_cast<int32_t>(room.Members.size()) < o.MaxPlayers);
    }

    static RoomInfo Info(const RoomState& room) {
        RoomInfo info;
        info.Name = room.Key.second;
        info.PlayerCount = static_cast<int32_t>(room.Members.size());
        info.MaxPlayers = room.Options.MaxPlayers;
        info.IsOpen = room.Options.IsOpen;
        info.IsVisible = room.Options.IsVisible;
        // A lobby key without a current value is simply left out of the entry.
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
        const bool listable = room && Listable(*room, Options.listFullRooms);
        for (auto& [id, c] : Clients) {
            if (!c.Connected || !c.InLobby || c.Version != key.first) continue;
            RoomInfo info;
            // A listable room is sent as a whole entry, whether new to the client or not.
            // Otherwise erase returns 1 only if the client had it in its list, so a removal is
            // sent once and a room the client was not shown is not mentioned.
            if (listable) {
                info = Info(*room);
                c.Listed.insert(key.second);
            } else if (c.Listed.erase(key.second)) {
                info = Removed(key.second);
            } else {
                continue;
            }
            Message m = Make(MessageKind::RoomList);
            // The arguments pick vector's count-and-value constructor, giving a list of one entry.
            m.Rooms = std::make_shared<const std::vector<RoomInfo>>(1, std::move(info));
            Push(c, m, now);
        }
    }

    // Rebuilds Listed together with the list, so later removals name only rooms this client was
    // told of. An empty list is sent too, as the answer to joining the lobby.
    void SendFullList(ClientRecord& c, int64_t now) {
        auto rooms = std::make_shared<std::vector<RoomInfo>>();
        c.Listed.clear();
        for (const auto& [key, room] : Rooms) {
            if (key.first != c.Version || !Listable(room, Options.listFullRooms)) continue;
            rooms->push_back(Info(room));
            c.Listed.insert(key.second);
        }
        Message m = Make(MessageKind::RoomList);
        m.Rooms = std::move(rooms);
        Push(c, m, now);
    }

    // Call it after goneActor was erased or marked inactive, otherwise LowestActive could choose
    // it again. With players 1, 2 and 3 and master 1 leaving, 2 takes over. The message keeps
    // sender 0, as no player asked for the switch.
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
        // With a time-to-live of 0 the difference is never below it, so the room closes in the
        // same call that emptied it.
        if (now - room.EmptySince < room.Options.EmptyRoomTtlMs) return false;
        // Copied because erasing the room destroys its own key, which the lobby still has to be
        // told.
        RoomKey key = room.Key;
        Rooms.erase(key);
        NotifyLobby(key, nullptr, now);
        return true;
    }

    // The erase comes first so that the leaver is neither a candidate for master nor a receiver.
    // The others get the master switch before the news that the player left. Pump passes a
    // deadline as now, which may lie before the current time.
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
        // Found before c.Room is cleared, because RoomOf reads it.
        RoomState* room = RoomOf(c);
        const int32_t actor = c.Actor;
        c.Room.reset();
        c.Actor = 0;
        if (!room) return;
        auto it = room->Members.find(actor);
        if (it == room->Members.end()) return;
        // Join raised negative values to 0, so any other value here keeps the player, kTtlForever
        // included.
        if (inactive && room->Options.PlayerTtlMs != 0) {
            it->second.Inactive = true;
            it->second.InactiveSince = now;
            it->second.ClientId = 0;
            // Has to follow the Inactive mark above, which rules this player out as the new master
            // and as a receiver.
            SwitchMasterIfNeeded(*room, actor, now);
            Message m = Make(MessageKind::PlayerActivity, true, actor);
            m.Actor = actor;
            m.Inactive = true;
            Broadcast(*room, m, now);
        } else {
            RemoveMember(*room, actor, now);
        }
        // The order of the test matters: after a close, room is dangling and must not be read, and
        // MaybeClose has already told the lobby.
        if (!MaybeClose(*room, now)) NotifyLobby(room->Key, room, now);
    }

    // Ends the connection for a requested disconnect and a lost one alike, so in both cases the
    // player stays inactive if the room's time-to-live allows it. The Disconnected message is
    // queued last and ends up alone in the stream.
    void DropLocked(ClientRecord& c, DisconnectCause cause, int64_t now) {
        if (c.Room) LeaveRoomLocked(c, true, now);
        c.Connected = false;
        c.InLobby = false;
        c.Listed.clear();
        // what was on its way to a lost connection is lost with it
        c.Inbox.clear();
        c.InboxBytes = 0;
        // The messages these flags stood for went with the queue. A flag left set would keep the
        // client from hearing of that error again.
        std::fill(std::begin(c.RefusalQueued), std::end(c.RefusalQueued), false);
        Message m = Make(MessageKind::Disconnected);
        m.Cause = cause;
        Push(c, m, now);
        // The notice skips the client's stream delay.
        c.Inbox.back().DeliverAt = now;
    }

    // Removes inactive players whose time-to-live ran out and closes rooms left empty.
    void Pump(int64_t now) {
        // A second call within the same millisecond has nothing new to expire, so calling this at
        // the start of each operation costs little.
        if (now <= LastPump) return;
        LastPump = now;
        for (auto it = Rooms.begin(); it != Rooms.end();) {
            RoomState& room = it->second;
            ++it;  // room may close below
            // Collected first, since erasing members while looping over them would invalidate the
            // loop's iterator.
            std::vector<std::pair<int64_t, int32_t>> expired;
            const int64_t ttl = room.Options.PlayerTtlMs;
            // kTtlForever needs its own test: taken as milliseconds it would run out after not
            // quite 25 days.
            if (ttl > 0 && ttl != kTtlForever) {
                for (const auto& [actor, member] : room.Members)
                    if (member.Inactive && now - member.InactiveSince >= ttl)
                        expired.emplace_back(member.InactiveSince + ttl, actor);
            }
            // Sorted by deadline, then actor, so players leave in the order their time ran out,
            // however late this runs.
            std::sort(expired.begin(), expired.end());
            // Removal is dated to the deadline, which starts the empty-room time there. A last
            // player inactive since 1000 with a time-to-live of 5000 leaves as of 6000; if the
            // room is kept empty for 2000, a Pump at 9000 removes the player and closes the room
            // at once.
            for (const auto& [deadline, actor] : expired) RemoveMember(room, actor, deadline);
            if (!MaybeClose(room, now) && !expired.empty()) NotifyLobby(room.Key, &room, now);
        }
    }

    // A full copy, so later changes to the room do not show in it. localActor 0 means the snapshot
    // is for no player.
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

    // The requests, under the lock, time-outs applied. false: not valid in the client's state.
    bool Connect(ClientRecord& c, uint32_t session, const std::string& version, const std::string& nickName,
                 const std::optional<std::string>& user, int64_t now);
    bool Disconnect(ClientRecord& c, int64_t now);
    bool JoinLobby(ClientRecord& c, int64_t now);
    bool LeaveLobby(ClientRecord& c, int64_t now);
    bool Join(ClientRecord& c, int32_t id, detail::JoinMode mode, const std::string& name,
              const RoomOptions& options, const Table& playerProperties, int64_t now);
    bool LeaveRoom(ClientRecord& c, bool becomeInactive, int64_t now);
    SendStatus SetRoomProperties(ClientRecord& c, const Table& changes, int64_t now);
    SendStatus SetPlayerProperties(ClientRecord& c, const Table& changes, int64_t now);
    SendStatus RaiseEvent(ClientRecord& c, uint8_t code, std::string_view payload, int64_t now);
    SendStatus SetMasterClient(ClientRecord& c, int32_t actor, int64_t now);
    // Reads the rest of a request and runs it.
    SendStatus Handle(ClientRecord& c, int32_t id, detail::Op op, BinaryReader& r,
                      const std::optional<std::string>& user, int64_t now);
};

bool Service::Impl::Connect(ClientRecord& c, uint32_t session, const std::string& version,
                            const std::string& nickName, const std::optional<std::string>& user,
                            int64_t now) {
    if (c.Connected || session == 0) return false;
    // Stored before the user is checked, so that a refusal also carries the number of this connect
    // attempt. Connected stays false then, and the client may try again.
    c.Session = session;
    if (!user || user->empty()) {
        // The connect goes no further than telling the client why.
        Message m = Make(MessageKind::Disconnected);
        m.Cause = DisconnectCause::InvalidAuthentication;
        Push(c, m, now);
        return true;
    }
    c.Connected = true;
    c.Version = version;
    c.NickName = nickName;
    c.UserId = *user;
    c.InLobby = false;
    c.Listed.clear();
    Message m = Make(MessageKind::ConnectedToMaster);
    m.UserId = c.UserId;
    Push(c, m, now);
    return true;
}

bool Service::Impl::Disconnect(ClientRecord& c, int64_t now) {
    if (!c.Connected) return false;
    DropLocked(c, DisconnectCause::ClientDisconnect, now);
    return true;
}

// Also accepted while already in the lobby: the client then gets a fresh JoinedLobby and full
// list.
bool Service::Impl::JoinLobby(ClientRecord& c, int64_t now) {
    if (!c.Connected || c.Room) return false;
    c.InLobby = true;
    Push(c, Make(MessageKind::JoinedLobby), now);
    SendFullList(c, now);
    return true;
}

bool Service::Impl::LeaveLobby(ClientRecord& c, int64_t now) {
    if (!c.Connected || !c.InLobby) return false;
    c.InLobby = false;
    // The client's list starts over at the next JoinLobby. Updates already queued are still
    // delivered, ahead of LeftLobby.
    c.Listed.clear();
    Push(c, Make(MessageKind::LeftLobby), now);
    return true;
}

// Enters, creates or rejoins a room. False means the client may not join in its present state;
// every other failure is told by a JoinFailed message and returns true, as the request itself was
// handled.
bool Service::Impl::Join(ClientRecord& c, int32_t id, detail::JoinMode mode, const std::string& name,
                         const RoomOptions& options, const Table& playerProperties, int64_t now) {
    using detail::JoinMode;
    if (!c.Connected || c.Room) return false;

    auto fail = [&](JoinError e) {
        Message m = Make(MessageKind::JoinFailed);
        m.Error = e;
        Push(c, m, now);
        return true;
    };
    if (name.empty()) return fail(JoinError::InvalidRoomName);

    // The version is part of the key, so equal names under two game versions are two separate
    // rooms.
    const RoomKey key{c.Version, name};
    auto it = Rooms.find(key);
    bool created = false;
    // For an unknown name, every mode other than Join and Rejoin creates the room. No later check
    // can fail for a room created here, so it is not left behind without a member.
    if (it == Rooms.end()) {
        if (mode == JoinMode::Join) return fail(JoinError::GameDoesNotExist);
        if (mode == JoinMode::Rejoin) return fail(JoinError::CannotRejoin);
        RoomState room;
        room.Key = key;
        room.Options = options;
        room.Options.CustomProperties.Clear();
        // Later code tests these for 0 or for a positive value, so negative ones become 0: no
        // player limit, no inactive players, no waiting when empty.
        room.Options.MaxPlayers = std::max(room.Options.MaxPlayers, 0);
        room.Options.PlayerTtlMs = std::max(room.Options.PlayerTtlMs, 0);
        room.Options.EmptyRoomTtlMs = std::max(room.Options.EmptyRoomTtlMs, 0);
        room.Properties = WithoutNulls(options.CustomProperties);
        room.EmptySince = now;
        it = Rooms.emplace(key, std::move(room)).first;
        created = true;
    } else if (mode == JoinMode::Create) {
        return fail(JoinError::GameAlreadyExists);
    }
    RoomState& room = it->second;

    // The user id is the verified one: only that user returns as its inactive actor.
    MemberState* returning = nullptr;
    for (auto& [actor, member] : room.Members)
        if (member.UserId == c.UserId) returning = &member;
    if (returning && !returning->Inactive) return fail(JoinError::UserAlreadyInRoom);
    if (!returning && mode == JoinMode::Rejoin) return fail(JoinError::CannotRejoin);
    // A returning player still counts among the members, so a closed or full room takes it back.
    // The creator skips these checks too, and can therefore enter a room created with IsOpen
    // false.
    if (!returning && !created) {
        if (!room.Options.IsOpen) return fail(JoinError::GameClosed);
        if (room.Options.MaxPlayers > 0 &&
            static_cast<int32_t>(room.Members.size()) >= room.Options.MaxPlayers)
            return fail(JoinError::GameFull);
    }

    int32_t actor;
    if (returning) {
        // The player keeps its number, nickname and properties; those sent with this join are not
        // applied. This holds for a plain Join as well as for Rejoin.
        actor = returning->Actor;
        returning->Inactive = false;
        returning->ClientId = id;
    } else {
        actor = room.NextActor++;
        // Waits for the actor number, as the creator counts as writer of the first properties.
        if (created) RecordPropertyWriters(room.Writers, room.Properties, actor);
        MemberState m;
        m.Actor = actor;
        m.NickName = c.NickName;
        m.UserId = c.UserId;
        m.Properties = WithoutNulls(playerProperties);
        m.ClientId = id;
        room.Members.emplace(actor, std::move(m));
    }
    // Nobody else is active here, so no switch is broadcast; the snapshot below carries the new
    // master to the joiner.
    if (room.Master == 0) room.Master = actor;
    c.Room = key;
    c.Actor = actor;
    // Left without a LeftLobby message, and before NotifyLobby runs, so the joiner gets no list
    // update about its own room.
    c.InLobby = false;
    c.Listed.clear();

    Message joined = Make(MessageKind::JoinedRoom, true);
    // Taken after the member and master are in place. It already contains the joiner, which is why
    // the broadcasts below leave that actor out.
    joined.Snapshot = std::make_shared<const RoomSnapshot>(Snapshot(room, actor));
    Push(c, joined, now);

    if (returning) {
        Message m = Make(MessageKind::PlayerActivity, true, actor);
        m.Actor = actor;
        m.Inactive = false;
        Broadcast(room, m, now, actor);
    } else {
        Message m = Make(MessageKind::PlayerEntered, true, actor);
        m.Actor = actor;
        m.Member = std::make_shared<const MemberData>(ToData(room.Members.at(actor)));
        Broadcast(room, m, now, actor);
    }
    // The player count may have changed, and a join that fills the room turns the entry into a
    // removal unless full rooms are listed.
    NotifyLobby(key, &room, now);
    return true;
}

// Returns the client to the state it had after connecting, without ending the connection.
// becomeInactive asks to keep the player's place, which LeaveRoomLocked grants only if the room
// has a player time-to-live.
bool Service::Impl::LeaveRoom(ClientRecord& c, bool becomeInactive, int64_t now) {
    if (!c.Connected || !c.Room) return false;
    LeaveRoomLocked(c, becomeInactive, now);
    // Nothing more of the room reaches a client that left it.
    EraseQueued(c, [](const Queued& q) { return q.RoomScoped; });
    // Queued after the erase, so any message still waiting from before the room, such as a
    // refusal, comes ahead of these two.
    Push(c, Make(MessageKind::LeftRoom), now);
    Message m = Make(MessageKind::ConnectedToMaster);
    m.UserId = c.UserId;
    Push(c, m, now);
    return true;
}

// Encoding gives the size, the size decides whether all streams can take it, and only then is the
// room changed, so a refusal leaves values and writers as they were. The broadcast keeps the
// nulls, which tell the receivers what to remove.
SendStatus Service::Impl::SetRoomProperties(ClientRecord& c, const Table& changes, int64_t now) {
    RoomState* room = c.Connected ? RoomOf(c) : nullptr;
    if (!room || changes.Empty()) return SendStatus::Rejected;
    Message m = Make(MessageKind::RoomProperties, true, c.Actor);
    m.Changes = changes;
    auto bytes = Encode(m);
    if (!StreamsHaveRoom(*room, bytes->size())) return Refuse(c, RequestError::QueueFull, now);
    ApplyPropertyChanges(room->Properties, changes);
    RecordPropertyWriters(room->Writers, changes, c.Actor);
    BroadcastBytes(*room, m, bytes, now);
    const auto& lobbyKeys = room->Options.LobbyProperties;
    for (const auto& e : changes) {
        // Lobby keys are strings, so a key of another kind cannot match.
        const std::string* k = e.key.AsString();
        if (k && std::find(lobbyKeys.begin(), lobbyKeys.end(), *k) != lobbyKeys.end()) {
            NotifyLobby(room->Key, room, now);
            // An update carries the whole lobby entry, so one is enough for any number of changed
            // keys.
            break;
        }
    }
    return SendStatus::Sent;
}

SendStatus Service::Impl::SetPlayerProperties(ClientRecord& c, const Table& changes, int64_t now) {
    RoomState* room = c.Connected ? RoomOf(c) : nullptr;
    if (!room || changes.Empty()) return SendStatus::Rejected;
    Message m = Make(MessageKind::PlayerProperties, true, c.Actor);
    m.Actor = c.Actor;
    m.Changes = changes;
    auto bytes = Encode(m);
    if (!StreamsHaveRoom(*room, bytes->size())) return Refuse(c, RequestError::QueueFull, now);
    // The member must exist: a client's Room and Actor are cleared whenever its player is removed
    // or goes inactive.
    ApplyPropertyChanges(room->Members.at(c.Actor).Properties, changes);
    BroadcastBytes(*room, m, bytes, now);
    return SendStatus::Sent;
}

// The payload stays encoded on its way through and is not turned into a Value here. The sender
// receives its own event along with the others.
SendStatus Service::Impl::RaiseEvent(ClientRecord& c, uint8_t code, std::string_view payload, int64_t now) {
    RoomState* room = c.Connected ? RoomOf(c) : nullptr;
    if (!room) return SendStatus::Rejected;
    Message m = Make(MessageKind::Event, true, c.Actor);
    m.Code = code;
    m.PayloadBytes = payload;
    auto bytes = Encode(m);
    if (!StreamsHaveRoom(*room, bytes->size())) return Refuse(c, RequestError::QueueFull, now);
    BroadcastBytes(*room, m, bytes, now);
    return SendStatus::Sent;
}

// Only the current master may hand the role on, and only to another active player. Anything else
// is Rejected, with no message queued. The switch carries the old master as sender, unlike one
// caused by a leave.
SendStatus Service::Impl::SetMasterClient(ClientRecord& c, int32_t actor, int64_t now) {
    RoomState* room = c.Connected ? RoomOf(c) : nullptr;
    if (!room || room->Master != c.Actor || actor == c.Actor) return SendStatus::Rejected;
    auto it = room->Members.find(actor);
    if (it == room->Members.end() || it->second.Inactive) return SendStatus::Rejected;
    Message m = Make(MessageKind::MasterSwitched, true, c.Actor);
    m.Actor = actor;
    auto bytes = Encode(m);
    if (!StreamsHaveRoom(*room, bytes->size())) return Refuse(c, RequestError::QueueFull, now);
    room->Master = actor;
    BroadcastBytes(*room, m, bytes, now);
    return SendStatus::Sent;
}

// Each case reads all its fields and requires the end of the input before it acts, so a request
// that is cut short or has bytes left over changes nothing in the room.
SendStatus Service::Impl::Handle(ClientRecord& c, int32_t id, detail::Op op, BinaryReader& r,
                                 const std::optional<std::string>& user, int64_t now) {
    using detail::Op;
    auto sent = [](bool ok) { return ok ? SendStatus::Sent : SendStatus::Rejected; };
    auto malformed = [&] { return Refuse(c, RequestError::Malformed, now); };
    switch (op) {
        case Op::Connect: {
            uint64_t session;
            std::string version, nick, token;
            if (!r.ReadVarUint(session) || session > UINT32_MAX || !r.ReadString(version) ||
                !r.ReadString(nick) || !r.ReadString(token) || !r.AtEnd())
                return malformed();
            // The token was read only to get past it; Send has already turned it into user.
            return sent(Connect(c, static_cast<uint32_t>(session), version, nick, user, now));
        }
        case Op::Disconnect:
        case Op::JoinLobby:
        case Op::LeaveLobby:
            if (!r.AtEnd()) return malformed();
            if (op == Op::Disconnect) return sent(Disconnect(c, now));
            return sent(op == Op::JoinLobby ? JoinLobby(c, now) : LeaveLobby(c, now));
        case Op::Join: {
            uint8_t mode;
            std::string name;
            RoomOptions options;
            Table props;
            // The mode is checked as a number before the cast, so Join sees only named modes.
            if (!r.ReadByte(mode) || mode > static_cast<uint8_t>(detail::JoinMode::Rejoin) ||
                !r.ReadString(name) || !detail::ReadRoomOptions(r, options) || !r.ReadTable(props) ||
                !r.AtEnd())
                return malformed();
            return sent(Join(c, id, static_cast<detail::JoinMode>(mode), name, options, props, now));
        }
        case Op::LeaveRoom: {
            uint8_t inactive;
            if (!r.ReadByte(inactive) || inactive > 1 || !r.AtEnd()) return malformed();
            return sent(LeaveRoom(c, inactive == 1, now));
        }
        case Op::SetRoomProperties:
        case Op::SetPlayerProperties: {
            Table changes;
            if (!r.ReadTable(changes) || !r.AtEnd()) return malformed();
            return op == Op::SetRoomProperties ? SetRoomProperties(c, changes, now)
                                               : SetPlayerProperties(c, changes, now);
        }
        case Op::RaiseEvent: {
            uint8_t code;
            std::string_view payload;
            // SkipValue steps over one encoded value and leaves payload as a view into the
            // request, which has to live until RaiseEvent has encoded its message.
            if (!r.ReadByte(code) || !r.SkipValue(payload) || !r.AtEnd()) return malformed();
            return RaiseEvent(c, code, payload, now);
        }
        case Op::SetMasterClient: {
            int32_t actor;
            if (!r.ReadInt32(actor) || !r.AtEnd()) return malformed();
            return SetMasterClient(c, actor, now);
        }
    }
    return malformed();
}

Service::Service(ServiceOptions options) : m_impl(std::make_unique<Impl>(std::move(options))) {}
Service::~Service() = default;

const ServiceOptions& Service::Options() const {
    // Needs no lock, because the options are const from construction on.
    return m_impl->Options;
}

// Also ends manual time. An empty function brings back the steady clock, as Now() tests for one.
void Service::SetClock(std::function<int64_t()> nowMs) {
    std::lock_guard lock(m_impl->Mutex);
    m_impl->Clock = std::move(nowMs);
    m_impl->Manual = false;
    // The new clock may read lower than the old one; without the reset Pump would do nothing until
    // it had caught up.
    m_impl->LastPump = INT64_MIN;
}

// The first call freezes time at the current reading, and from then on it moves only through this
// method: at 500, Advance(100) gives 600 until the next call. A negative step counts as 0.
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
    // Players whose time ran out before the drop leave first, so the messages keep the order of
    // events.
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

// Encodes before taking the lock, and returns false if the value cannot be encoded, the client is
// in no room or a stream is full. It passes by Send, so it counts neither as traffic nor toward
// the rate limit.
bool Service::RaiseEventToOthers(const Client& client, uint8_t code, const Value& payload) {
    std::string bytes;
    if (!BinaryWriter(bytes).WriteValue(payload)) return false;
    std::lock_guard lock(m_impl->Mutex);
    const int64_t now = m_impl->Now();
    m_impl->Pump(now);
    ClientRecord* c = m_impl->Find(client.Id());
    RoomState* room = c && c->Connected ? m_impl->RoomOf(*c) : nullptr;
    if (!room) return false;
    Message m = m_impl->Make(MessageKind::Event, true, c->Actor);
    m.Code = code;
    m.PayloadBytes = bytes;
    auto encoded = m_impl->Encode(m);
    if (!m_impl->StreamsHaveRoom(*room, encoded->size())) return false;  // as a sender's would be refused
    m_impl->BroadcastBytes(*room, m, encoded, now, c->Actor);
    return true;
}

size_t Service::RoomCount() const {
    std::lock_guard lock(m_impl->Mutex);
    // Const does not reach through m_impl, so even this query can remove players, close rooms and
    // queue messages.
    m_impl->Pump(m_impl->Now());
    return m_impl->Rooms.size();
}

Service::Traffic Service::SentTraffic(const Client& client) const {
    std::lock_guard lock(m_impl->Mutex);
    ClientRecord* c = m_impl->Find(client.Id());
    return c ? Traffic{c->SentRequests, c->SentBytes} : Traffic{};
}

size_t Service::QueuedMessages(const Client& client) const {
    std::lock_guard lock(m_impl->Mutex);
    ClientRecord* c = m_impl->Find(client.Id());
    // Includes messages whose delay has not passed yet.
    return c ? c->Inbox.size() : 0;
}

std::optional<RoomSnapshot> Service::InspectRoom(const std::string& gameVersion,
                                                 const std::string& name) const {
    std::lock_guard lock(m_impl->Mutex);
    m_impl->Pump(m_impl->Now());
    auto it = m_impl->Rooms.find({gameVersion, name});
    if (it == m_impl->Rooms.end()) return std::nullopt;
    return m_impl->Snapshot(it->second, 0);
}

int32_t Service::Open() {
    std::lock_guard lock(m_impl->Mutex);
    // Ids count up from 1 and are not reused, so a MemberState can use 0 for "no client".
    const int32_t id = m_impl->NextClientId++;
    m_impl->Clients[id].DelayMs = std::max<int64_t>(m_impl->Options.streamDelayMs, 0);
    return id;
}

void Service::Close(int32_t id) {
    std::lock_guard lock(m_impl->Mutex);
    const int64_t now = m_impl->Now();
    m_impl->Pump(now);
    ClientRecord* c = m_impl->Find(id);
    if (!c) return;
    // Comes before the erase, since c points into Clients. The player leaves as on a lost
    // connection, but no Disconnected message is queued, as the stream goes with the record.
    if (c->Room) m_impl->LeaveRoomLocked(*c, true, now);
    m_impl->Clients.erase(id);
}

// Works in two stages: the token is resolved to a user without the lock, then the lock is taken,
// time-outs are applied, limits are checked and Handle runs the request.
SendStatus Service::Send(int32_t id, std::string_view request) {
    using detail::Op;
    BinaryReader r(request);
    uint8_t opByte = 0;
    // Relies on Connect being the lowest Op and SetMasterClient the highest; an operation numbered
    // outside that range would be refused as malformed.
    const bool known = r.ReadByte(opByte) && opByte >= static_cast<uint8_t>(Op::Connect) &&
                       opByte <= static_cast<uint8_t>(Op::SetMasterClient);
    const auto op = static_cast<Op>(opByte);
    const ServiceOptions& o = m_impl->Options;
    const bool tooLarge = o.maxMessageBytes > 0 && request.size() > o.maxMessageBytes;

    // Who the token belongs to, asked before the lock: the verifier may take its time.
    std::optional<std::string> user;
    if (known && op == Op::Connect && !tooLarge) {
        // A second reader past the operation byte, so that r stays where Handle has to start.
        BinaryReader peek(request.substr(1));
        uint64_t session;
        std::string version, nick, token;
        if (peek.ReadVarUint(session) && peek.ReadString(version) && peek.ReadString(nick) &&
            peek.ReadString(token)) {
            if (o.verifier) {
                // A verifier that fails refuses the token: a fault, not a way in.
                try {
                    // An empty token leaves user unset, which Connect answers with
                    // InvalidAuthentication.
                    if (!token.empty()) user = o.verifier(token);
                } catch (...) {
                    Diagnostics::ReportSwallowed("realtime token verifier");
                    user.reset();
                }
            } else {
                // Without a verifier the client id makes the user, so client 7 becomes
                // "anonymous-7" and no two clients share a user.
                user = "anonymous-" + std::to_string(id);
            }
        }
    }

    std::lock_guard lock(m_impl->Mutex);
    Impl& s = *m_impl;
    const int64_t now = s.Now();
    s.Pump(now);
    ClientRecord* c = s.Find(id);
    if (!c) return SendStatus::Rejected;
    // Disconnect is exempt from the size and rate limits, so a client that is over them can still
    // leave.
    if (!(known && op == Op::Disconnect)) {
        if (tooLarge) return s.Refuse(*c, RequestError::MessageTooLarge, now);
        if (o.maxMessagesPerSecond > 0) {
            // A window opens with the first request at least a second after the last one opened.
            // With a limit of 10 and a window from 5000, an eleventh request at 5900 is refused
            // and one at 6000 starts a new count. Requests refused for size or rate are not
            // counted.
            if (c->WindowStart == INT64_MIN || now - c->WindowStart >= 1000) {
                c->WindowStart = now;
                c->WindowCount = 0;
            }
            if (c->WindowCount >= o.maxMessagesPerSecond) return s.Refuse(*c, RequestError::RateLimited, now);
            ++c->WindowCount;
        }
    }
    if (!known) return s.Refuse(*c, RequestError::Malformed, now);
    // Traffic covers requests that passed the limits and name a known operation, even if Handle
    // then rejects them.
    ++c->SentRequests;
    c->SentBytes += request.size();
    return s.Handle(*c, id, op, r, user, now);
}

// The number the next message will get. Passed to Receive as its limit, it admits what is queued
// now and holds back what is queued during the round. 0, for an unknown id, admits nothing.
uint64_t Service::StreamEnd(int32_t id) {
    std::lock_guard lock(m_impl->Mutex);
    ClientRecord* c = m_impl->Find(id);
    return c ? c->NextSeq : 0;
}

bool Service::Receive(int32_t id, uint64_t limit, Delivery& out) {
    std::lock_guard lock(m_impl->Mutex);
    const int64_t now = m_impl->Now();
    m_impl->Pump(now);
    ClientRecord* c = m_impl->Find(id);
    if (!c || c->Inbox.empty()) return false;
    Queued& front = c->Inbox.front();
    // Only the front is looked at, so a message that is not due yet holds back those behind it and
    // the order is kept, even after the delay was shortened.
    if (front.Seq >= limit || front.DeliverAt > now) return false;
    // From here on, the next refusal for this error queues a message again.
    if (front.Refusal >= 0) c->RefusalQueued[front.Refusal] = false;
    // Read before the pointer is moved out below; front itself is gone after pop_front.
    c->InboxBytes -= front.Bytes->size();
    out.Session = front.Session;
    out.Bytes = std::move(front.Bytes);
    c->Inbox.pop_front();
    // A stream that held a flood gives its memory back once it is delivered.
    if (c->Inbox.empty() && c->InboxPeak > 1024) {
        c->Inbox.shrink_to_fit();
        c->InboxPeak = 0;
    }
    return true;
}

int32_t Service::ServerTimestamp(int32_t id) const {
    std::lock_guard lock(m_impl->Mutex);
    int64_t t = m_impl->Now() + m_impl->ServerOffset;
    if (ClientRecord* c = m_impl->Find(id)) t += c->SkewMs;
    // Keeps the low 32 bits, so the value wraps about every 49.7 days: 2147483648 comes out as
    // -2147483648. Two timestamps are therefore compared by their wrapped difference, not by size.
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(t)));
}

}  // namespace platform::realtime
