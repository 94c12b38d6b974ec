/*
 * Turns calls on a realtime client into encoded requests, and the service's queued replies into
 * local state and listener callbacks. An operation checks the connection state, writes its bytes
 * into one shared buffer, hands them to the transport and, for some operations, updates local
 * state once the send succeeded. Dispatch works the other way: it decodes each queued message and
 * passes it to Apply, which handles connection and lobby changes itself and leaves messages about
 * the joined room to ApplyRoomMessage. State is changed before listeners are told, so a callback
 * sees the new state and may start another operation. A session number ties incoming messages to
 * the connect they belong to.
 */
#include "platform/realtime/Client.h"

#include <algorithm>

#include "platform/core/BinaryCodec.h"
#include "platform/core/Diagnostics.h"

namespace platform::realtime {

using detail::JoinMode;
using detail::Message;
using detail::MessageKind;
using detail::Op;

namespace {

// A request: its op byte, then what fill writes (false: a value too deep to write). It is written
// into out, whose capacity the next request reuses.
template <typename F>
const std::string* Write(std::string& out, Op op, F&& fill) {
    // The returned pointer is to out itself, so a request must be sent before the next Write
    // overwrites it. When fill fails, out holds a partial request; the null result keeps it from
    // being sent and the next clear drops it.
    out.clear();
    BinaryWriter w(out);
    w.WriteByte(static_cast<uint8_t>(op));
    if (!fill(w)) return nullptr;
    return &out;
}

}  // namespace

// m_transport is a reference into the service, so it is bound through m_service: the parameter is
// already moved from by then. This relies on m_service being declared before m_transport, and on
// service not being null.
Client::Client(std::shared_ptr<Service> service) : m_service(std::move(service)), m_transport(*m_service) {
    m_id = m_transport.Open();
}

Client::~Client() {
    m_transport.Close(m_id);
}

// Any status other than Sent counts as failure, and callers then leave their local state as it
// was; Disconnect is the exception and ignores the result.
bool Client::Send(const std::string& request) {
    return m_transport.Send(m_id, request) == SendStatus::Sent;
}

// Null and already registered listeners are ignored, which keeps it to one call per callback.
void Client::AddListener(IRealtimeListener* listener) {
    if (listener && std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end())
        m_listeners.push_back(listener);
}

void Client::RemoveListener(IRealtimeListener* listener) {
    std::erase(m_listeners, listener);
}

// Each round works on its own copy of the listener list, so a listener may add or remove listeners
// while it is called. One added during a round is first called in the next round.
template <typename F>
void Client::Notify(F&& call, const std::shared_ptr<Room>& room) {
    // The listeners as the round begins, in a list kept for the next round at this depth (a
    // listener may start a nested round); by index, as a nested round may add lists.
    const size_t depth = m_roundDepth;
    // The outermost round uses list 0; a round started from one of its callbacks runs at depth 1
    // and uses list 1, leaving the outer list untouched.
    if (m_rounds.size() <= depth) m_rounds.emplace_back();
    m_rounds[depth].assign(m_listeners.begin(), m_listeners.end());
    // The destructor lowers the depth on every way out, including the early return below and an
    // exception from a listener.
    struct Leave {
        size_t& depth;
        ~Leave() { --depth; }
    } leave{++m_roundDepth};
    for (size_t i = 0; i < m_rounds[depth].size(); ++i) {
        IRealtimeListener* l = m_rounds[depth][i];
        // Checked before each listener: if the first of three leaves the room, m_room no longer
        // equals room and the other two are not called.
        if (room && m_room != room) return;
        // A listener removed by an earlier one in this round is not called.
        if (std::find(m_listeners.begin(), m_listeners.end(), l) != m_listeners.end()) call(*l);
    }
}

// The session number is taken only when the request went out: the first successful connect is
// session 1, and a failed send leaves 1 free for the next try. The given properties are merged
// into the stored ones, so keys from earlier calls stay unless they are changed here.
bool Client::Connect(const std::string& gameVersion, const std::string& nickName,
                     const Table& playerProperties, const std::string& token) {
    if (m_state != ClientState::Disconnected) return false;
    const uint32_t session = m_lastSession + 1;
    auto request = Write(m_request, Op::Connect, [&](BinaryWriter& w) {
        w.WriteVarUint(session);
        w.WriteString(gameVersion);
        w.WriteString(nickName);
        w.WriteString(token);
        return true;
    });
    if (!request || !Send(*request)) return false;
    m_lastSession = session;
    m_session = session;
    m_state = ClientState::Connecting;
    m_inLobby = false;
    m_gameVersion = gameVersion;
    m_nickName = nickName;
    ApplyPropertyChanges(m_playerProperties, playerProperties);
    return true;
}

// Local state is dropped whether or not the request could be sent. Setting the session to 0 makes
// messages still queued from this connection stale, so they can no longer change the state.
bool Client::Disconnect() {
    if (m_state == ClientState::Disconnected) return false;
    if (auto request = Write(m_request, Op::Disconnect, [](BinaryWriter&) { return true; })) Send(*request);
    m_session = 0;
    m_state = ClientState::Disconnected;
    m_inLobby = false;
    ResetRoom();
    return true;
}

bool Client::IsConnected() const {
    return m_state == ClientState::ConnectedToMaster || m_state == ClientState::Joining ||
           m_state == ClientState::Joined;
}

bool Client::JoinLobby() {
    if (m_state != ClientState::ConnectedToMaster) return false;
    auto request = Write(m_request, Op::JoinLobby, [](BinaryWriter&) { return true; });
    return request && Send(*request);
}

bool Client::LeaveLobby() {
    if (m_state != ClientState::ConnectedToMaster || !m_inLobby) return false;
    auto request = Write(m_request, Op::LeaveLobby, [](BinaryWriter&) { return true; });
    if (!request || !Send(*request)) return false;
    // Cleared at once, so the later LeftLobby message only has to notify. Joining differs: the
    // flag is set when JoinedLobby arrives.
    m_inLobby = false;
    return true;
}

// All four ways into a room end here and write the same fields, which is why joins without options
// of their own pass default ones. The player's whole property table goes along. The Joining state
// blocks a second join until the service answers.
bool Client::StartJoin(JoinMode mode, const std::string& name, const RoomOptions& options) {
    if (m_state != ClientState::ConnectedToMaster) return false;
    auto request = Write(m_request, Op::Join, [&](BinaryWriter& w) {
        bool ok = true;
        w.WriteByte(static_cast<uint8_t>(mode));
        w.WriteString(name);
        detail::WriteRoomOptions(w, options, ok);
        return w.WriteTable(m_playerProperties) && ok;
    });
    if (!request || !Send(*request)) return false;
    m_state = ClientState::Joining;
    return true;
}

bool Client::JoinOrCreateRoom(const std::string& name, const RoomOptions& options) {
    return StartJoin(JoinMode::JoinOrCreate, name, options);
}

bool Client::CreateRoom(const std::string& name, const RoomOptions& options) {
    return StartJoin(JoinMode::Create, name, options);
}

bool Client::JoinRoom(const std::string& name) {
    return StartJoin(JoinMode::Join, name, RoomOptions{});
}

bool Client::RejoinRoom(const std::string& name) {
    return StartJoin(JoinMode::Rejoin, name, RoomOptions{});
}

// Dropping the room here also silences it: room messages still queued find no m_room in Apply and
// are discarded.
bool Client::LeaveRoom(bool becomeInactive) {
    if (m_state != ClientState::Joined) return false;
    auto request = Write(m_request, Op::LeaveRoom, [&](BinaryWriter& w) {
        w.WriteByte(becomeInactive ? 1 : 0);
        return true;
    });
    if (!request || !Send(*request)) return false;
    m_state = ClientState::ConnectedToMaster;
    m_inLobby = false;
    ResetRoom();
    return true;
}

// The change is applied locally only after a successful send, so a refused request leaves the
// local copy untouched. The local actor is recorded as the writer, as the service's echo will do
// again through ApplyRoomMessage.
bool Client::SetRoomProperties(const Table& changes) {
    if (m_state != ClientState::Joined) return false;
    auto request =
        Write(m_request, Op::SetRoomProperties, [&](BinaryWriter& w) { return w.WriteTable(changes); });
    if (!request || !Send(*request)) return false;
    ApplyPropertyChanges(m_room->m_properties, changes);
    RecordPropertyWriters(m_room->m_writers, changes, LocalActorNumber());
    return true;
}

bool Client::SetLocalPlayerProperties(const Table& changes) {
    if (m_state != ClientState::Joined) {
        ApplyPropertyChanges(m_playerProperties, changes);
        return true;
    }
    auto request =
        Write(m_request, Op::SetPlayerProperties, [&](BinaryWriter& w) { return w.WriteTable(changes); });
    if (!request || !Send(*request)) return false;
    ApplyPropertyChanges(m_playerProperties, changes);
    // The member object in the room holds its own property table, separate from the profile sent
    // with joins, so both must be updated.
    if (auto me = m_room->FindMutable(LocalActorNumber())) ApplyPropertyChanges(me->m_properties, changes);
    return true;
}

bool Client::RaiseEvent(uint8_t code, const Value& payload) {
    if (m_state != ClientState::Joined) return false;
    auto request = Write(m_request, Op::RaiseEvent, [&](BinaryWriter& w) {
        w.WriteByte(code);
        return w.WriteValue(payload);
    });
    return request && Send(*request);
}

// The local master id stays as it is until the MasterSwitched message arrives; true means just
// that the request was sent.
bool Client::SetMasterClient(int32_t actorNumber) {
    if (m_state != ClientState::Joined) return false;
    auto request = Write(m_request, Op::SetMasterClient, [&](BinaryWriter& w) {
        w.WriteVarInt(actorNumber);
        return true;
    });
    return request && Send(*request);
}

MemberPtr Client::LocalPlayer() const {
    if (!m_room) return nullptr;
    for (const auto& [actor, m] : m_room->m_members)
        if (m->IsLocal()) return m;
    return nullptr;
}

int32_t Client::LocalActorNumber() const {
    auto me = LocalPlayer();
    return me ? me->ActorNumber() : 0;
}

// The test for 0 matters because LocalActorNumber gives 0 when no local member is found; without
// it, a room with master id 0 would match that 0.
bool Client::IsMasterClient() const {
    return m_room && m_room->MasterClientId() != 0 && m_room->MasterClientId() == LocalActorNumber();
}

std::vector<MemberPtr> Client::OtherPlayers() const {
    std::vector<MemberPtr> out;
    if (!m_room) return out;
    for (auto& m : m_room->Others(LocalActorNumber()))
        if (!m->IsInactive()) out.push_back(std::move(m));
    return out;
}

int32_t Client::ServerTimestamp() const {
    return m_transport.ServerTimestamp(m_id);
}

// Marks the members before letting go of the room, since a listener may still hold a member
// pointer and can then see that it is out of date.
void Client::ResetRoom() {
    if (!m_room) return;
    for (auto& [actor, m] : m_room->m_members) m->m_hasLeft = true;
    m_room.reset();
}

void Client::Dispatch() {
    // The end is read once, before the loop. Reading it again each time would let a listener that
    // raises an event on every event keep this loop running.
    const uint64_t limit = m_transport.StreamEnd(m_id);
    Delivery d;
    while (m_transport.Receive(m_id, limit, d)) {
        Message m;
        const bool ok = detail::DecodeMessage(*d.Bytes, m);
        // The bytes are released before Apply, so listeners do not run while this delivery still
        // holds them. A message that failed to decode is skipped and the ones after it are still
        // delivered.
        d.Bytes.reset();
        if (!ok) {
            Diagnostics::Report(Diagnostics::Kind::ErrorLine, "realtime", "a malformed message was dropped");
            continue;
        }
        m.Session = d.Session;
        Apply(m);
    }
}

void Client::Apply(const Message& m) {
    // After connect 1, a disconnect and connect 2, a leftover message of session 1 does not match
    // 2 and cannot alter the new connection. The test for 0 keeps a disconnected client from
    // matching a message numbered 0. Several stale messages are still reported to listeners; they
    // just change no state.
    const bool current = m.Session == m_session && m_session != 0;
    switch (m.Kind) {
        case MessageKind::ConnectedToMaster:
            if (current && m_state == ClientState::Connecting) m_state = ClientState::ConnectedToMaster;
            if (current) m_userId = m.UserId;
            Notify([](IRealtimeListener& l) { l.OnConnectedToMaster(); });
            return;
        case MessageKind::Disconnected:
            if (current) {
                // State is cleared before the callback, so a listener can call Connect from inside
                // OnDisconnected, which requires the Disconnected state.
                m_session = 0;
                m_state = ClientState::Disconnected;
                m_inLobby = false;
                ResetRoom();
            }
            Notify([&](IRealtimeListener& l) { l.OnDisconnected(m.Cause); });
            return;
        case MessageKind::JoinedLobby:
            if (current && m_state == ClientState::ConnectedToMaster) m_inLobby = true;
            Notify([](IRealtimeListener& l) { l.OnJoinedLobby(); });
            return;
        case MessageKind::LeftLobby:
            Notify([](IRealtimeListener& l) { l.OnLeftLobby(); });
            return;
        case MessageKind::RoomList:
            Notify([&](IRealtimeListener& l) { l.OnRoomListUpdate(*m.Rooms); });
            return;
        case MessageKind::JoinedRoom: {
            // Unlike the connection and lobby messages, a stale join is dropped without a
            // callback, as there is no room to show for it.
            if (!current) return;
            const auto& s = *m.Snapshot;
            auto room = std::make_shared<Room>(s.Name, s.Options);
            room->m_properties = s.Properties;
            room->m_writers = s.PropertyWriters;
            room->m_masterClientId = s.MasterActor;
            for (const auto& d : s.Members)
                room->m_members[d.Actor] = std::make_shared<RoomMember>(
                    d.Actor, d.NickName, d.UserId, d.Properties, d.Inactive, d.Actor == s.LocalActor);
            // The room is published only once its properties, writers, master and members are
            // filled in.
            m_room = std::move(room);
            m_state = ClientState::Joined;
            m_inLobby = false;
            m_lastRoomName = s.Name;
            // Notify takes the room by reference and compares it with m_room. Passing m_room
            // itself would compare it with itself, and a listener leaving the room would go
            // unnoticed; hence the separate copy.
            const std::shared_ptr<Room> joined = m_room;
            Notify([](IRealtimeListener& l) { l.OnJoinedRoom(); }, joined);
            return;
        }
        case MessageKind::JoinFailed:
            // A failed join returns to the state from which another join can be started, even from
            // within the callback.
            if (current && m_state == ClientState::Joining) m_state = ClientState::ConnectedToMaster;
            Notify([&](IRealtimeListener& l) { l.OnJoinRoomFailed(m.Error, JoinErrorText(m.Error)); });
            return;
        case MessageKind::LeftRoom:
            Notify([](IRealtimeListener& l) { l.OnLeftRoom(); });
            return;
        case MessageKind::Refused:
            Notify([&](IRealtimeListener& l) { l.OnRequestRefused(m.Refusal, RequestErrorText(m.Refusal)); });
            return;
        default:
            // Needs both the current session and a joined room; ApplyRoomMessage relies on m_room
            // being set.
            if (current && m_room) ApplyRoomMessage(m);
            return;
    }
}

void Client::ApplyRoomMessage(const Message& m) {
    // Kept alive here: a listener may leave the room while it is being told about it.
    const std::shared_ptr<Room> held = m_room;
    Room& room = *held;
    switch (m.Kind) {
        case MessageKind::PlayerEntered: {
            const auto& d = *m.Member;
            auto member =
                std::make_shared<RoomMember>(d.Actor, d.NickName, d.UserId, d.Properties, d.Inactive, false);
            // Replaces an entry with the same actor number; a pointer taken earlier keeps
            // referring to the old member object.
            room.m_members[d.Actor] = member;
            MemberPtr p = member;
            Notify([&](IRealtimeListener& l) { l.OnPlayerEnteredRoom(p); }, held);
            return;
        }
        case MessageKind::PlayerLeft: {
            auto it = room.m_members.find(m.Actor);
            if (it == room.m_members.end()) return;
            std::shared_ptr<RoomMember> member = it->second;
            // Erased before the callback, so listeners find the room already without this player.
            // The local shared pointer keeps the member alive for them.
            room.m_members.erase(it);
            member->m_hasLeft = true;
            MemberPtr p = member;
            Notify([&](IRealtimeListener& l) { l.OnPlayerLeftRoom(p); }, held);
            return;
        }
        case MessageKind::PlayerActivity: {
            auto member = room.FindMutable(m.Actor);
            if (!member) return;
            member->m_isInactive = m.Inactive;
            MemberPtr p = member;
            Notify([&](IRealtimeListener& l) { l.OnPlayerActivityChanged(p); }, held);
            return;
        }
        case MessageKind::MasterSwitched: {
            // The id is stored even when that actor is not in the member list; in that case no
            // callback follows.
            room.m_masterClientId = m.Actor;
            MemberPtr p = room.GetMember(m.Actor);
            if (!p) return;
            Notify([&](IRealtimeListener& l) { l.OnMasterClientSwitched(p); }, held);
            return;
        }
        case MessageKind::RoomProperties:
            // This also runs for the echo of this client's own change, applying it a second time
            // at its place in the room's order.
            ApplyPropertyChanges(room.m_properties, m.Changes);
            RecordPropertyWriters(room.m_writers, m.Changes, m.Sender);
            Notify([&](IRealtimeListener& l) { l.OnRoomPropertiesUpdate(m.Changes, m.Sender); }, held);
            return;
        case MessageKind::PlayerProperties: {
            auto member = room.FindMutable(m.Actor);
            if (!member) return;
            ApplyPropertyChanges(member->m_properties, m.Changes);
            // A change to the local player, whoever sent it, also goes into the profile, so the
            // next join carries it.
            if (member->IsLocal()) ApplyPropertyChanges(m_playerProperties, m.Changes);
            MemberPtr p = member;
            Notify([&](IRealtimeListener& l) { l.OnPlayerPropertiesUpdate(p, m.Changes, m.Sender); }, held);
            return;
        }
        case MessageKind::Event:
            Notify([&](IRealtimeListener& l) { l.OnEvent(m.Code, m.Payload, m.Sender); }, held);
            return;
        default:
            return;
    }
}

}  // namespace platform::realtime
