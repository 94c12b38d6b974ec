/*
 * Turns a stream message into bytes and back. EncodeMessage writes the kind first and then just
 * the fields that kind carries; DecodeMessage reads the kind and follows the same layout. Nothing
 * in the bytes names a field, so each Write helper and its Read partner must handle the same
 * fields in the same order. Failure travels differently each way: writers clear a shared ok flag
 * and carry on, while readers stop at the first bad field.
 */
#include "platform/realtime/StreamMessage.h"

namespace platform::realtime::detail {

namespace {

void WriteBool(BinaryWriter& w, bool b) {
    w.WriteByte(b ? 1 : 0);
}

// Bytes other than 0 and 1 are refused, so a bool has just one valid encoding and a misaligned
// read is more likely to be noticed.
bool ReadBool(BinaryReader& r, bool& b) {
    uint8_t x;
    if (!r.ReadByte(x) || x > 1) return false;
    b = x == 1;
    return true;
}

// A small enum sent as its number; range-checked on the way in.
template <typename E>
bool ReadEnum(BinaryReader& r, int32_t lo, int32_t hi, E& e) {
    // The range is checked on the plain integer before the cast, so e never receives a number
    // outside lo to hi and keeps its old value on failure. Values between the bounds are not
    // checked one by one.
    int32_t x;
    if (!r.ReadInt32(x) || x < lo || x > hi) return false;
    e = static_cast<E>(x);
    return true;
}

// ok is only ever cleared here, never set back to true, so one flag can cover many members.
void WriteMember(BinaryWriter& w, const MemberData& m, bool& ok) {
    w.WriteVarInt(m.Actor);
    w.WriteString(m.NickName);
    w.WriteString(m.UserId);
    // The write stands left of && so that it still runs when ok is already false.
    ok = w.WriteTable(m.Properties) && ok;
    WriteBool(w, m.Inactive);
}

// The && chain fixes the read order to that of WriteMember and stops at the first failure, leaving
// m partly filled.
bool ReadMember(BinaryReader& r, MemberData& m) {
    return r.ReadInt32(m.Actor) && r.ReadString(m.NickName) && r.ReadString(m.UserId) &&
           r.ReadTable(m.Properties) && ReadBool(r, m.Inactive);
}

void WriteInfo(BinaryWriter& w, const RoomInfo& i, bool& ok) {
    w.WriteString(i.Name);
    w.WriteVarInt(i.PlayerCount);
    w.WriteVarInt(i.MaxPlayers);
    WriteBool(w, i.IsOpen);
    WriteBool(w, i.IsVisible);
    WriteBool(w, i.RemovedFromList);
    ok = w.WriteTable(i.CustomProperties) && ok;
}

bool ReadInfo(BinaryReader& r, RoomInfo& i) {
    return r.ReadString(i.Name) && r.ReadInt32(i.PlayerCount) && r.ReadInt32(i.MaxPlayers) &&
           ReadBool(r, i.IsOpen) && ReadBool(r, i.IsVisible) && ReadBool(r, i.RemovedFromList) &&
           r.ReadTable(i.CustomProperties);
}

// Every member or room takes several bytes, so a count is never more than the bytes left.
bool ReadCount(BinaryReader& r, size_t& n) {
    // The count sizes a vector before any element is read, so this bound keeps a short message
    // from causing a huge allocation: a count of 1000000 with 20 bytes left fails here.
    uint64_t u;
    if (!r.ReadVarUint(u) || u > r.Remaining()) return false;
    n = static_cast<size_t>(u);
    return true;
}

}  // namespace

void WriteRoomOptions(BinaryWriter& w, const RoomOptions& o, bool& ok) {
    w.WriteVarInt(o.MaxPlayers);
    WriteBool(w, o.IsOpen);
    WriteBool(w, o.IsVisible);
    ok = w.WriteTable(o.CustomProperties) && ok;
    w.WriteVarUint(o.LobbyProperties.size());
    for (const auto& k : o.LobbyProperties) w.WriteString(k);
    w.WriteVarInt(o.PlayerTtlMs);
    w.WriteVarInt(o.EmptyRoomTtlMs);
}

// Does not ask for the end of the input, because in a JoinedRoom message the room's properties and
// members follow the options.
bool ReadRoomOptions(BinaryReader& r, RoomOptions& o) {
    size_t n;
    if (!r.ReadInt32(o.MaxPlayers) || !ReadBool(r, o.IsOpen) || !ReadBool(r, o.IsVisible) ||
        !r.ReadTable(o.CustomProperties) || !ReadCount(r, n))
        return false;
    o.LobbyProperties.resize(n);
    for (auto& k : o.LobbyProperties)
        if (!r.ReadString(k)) return false;
    return r.ReadInt32(o.PlayerTtlMs) && r.ReadInt32(o.EmptyRoomTtlMs);
}

// Returns none if a table or the event payload could not be encoded; the partly written string is
// then dropped. Snapshot must be set for JoinedRoom and Member for PlayerEntered, as both are
// dereferenced unchecked.
std::optional<std::string> EncodeMessage(const Message& m) {
    std::string out;
    BinaryWriter w(out);
    bool ok = true;
    w.WriteVarInt(static_cast<int32_t>(m.Kind));
    switch (m.Kind) {
        case MessageKind::ConnectedToMaster:
            w.WriteString(m.UserId);
            break;
        case MessageKind::Disconnected:
            w.WriteVarInt(static_cast<int32_t>(m.Cause));
            break;
        case MessageKind::JoinedLobby:
        case MessageKind::LeftLobby:
        case MessageKind::LeftRoom:
            break;
        case MessageKind::RoomList:
            // A null list is sent as count 0, so the receiver gets an empty list rather than a
            // null one.
            w.WriteVarUint(m.Rooms ? m.Rooms->size() : 0);
            if (m.Rooms)
                for (const auto& i : *m.Rooms) WriteInfo(w, i, ok);
            break;
        case MessageKind::JoinedRoom: {
            const RoomSnapshot& s = *m.Snapshot;
            w.WriteString(s.Name);
            WriteRoomOptions(w, s.Options, ok);
            ok = w.WriteTable(s.Properties) && w.WriteTable(s.PropertyWriters) && ok;
            w.WriteVarUint(s.Members.size());
            for (const auto& d : s.Members) WriteMember(w, d, ok);
            w.WriteVarInt(s.MasterActor);
            w.WriteVarInt(s.LocalActor);
            break;
        }
        case MessageKind::JoinFailed:
            w.WriteVarInt(static_cast<int32_t>(m.Error));
            break;
        case MessageKind::PlayerEntered:
            // Actor is not written for this kind; the decoder takes it from the member data.
            w.WriteVarInt(m.Sender);
            WriteMember(w, *m.Member, ok);
            break;
        case MessageKind::PlayerLeft:
        case MessageKind::MasterSwitched:
            w.WriteVarInt(m.Sender);
            w.WriteVarInt(m.Actor);
            break;
        case MessageKind::PlayerActivity:
            // Only Actor is sent, and the decoder copies it into Sender.
            w.WriteVarInt(m.Actor);
            WriteBool(w, m.Inactive);
            break;
        case MessageKind::RoomProperties:
        case MessageKind::PlayerProperties:
            w.WriteVarInt(m.Sender);
            w.WriteVarInt(m.Actor);
            ok = w.WriteTable(m.Changes) && ok;
            break;
        case MessageKind::Event:
            w.WriteVarInt(m.Sender);
            w.WriteByte(m.Code);
            // Bytes encoded beforehand go in as they are and Payload is ignored. They must hold
            // exactly one encoded value, since the decoder reads one value and then expects the
            // end.
            if (!m.PayloadBytes.empty()) {
                w.WriteBytes(m.PayloadBytes);
            } else {
                ok = w.WriteValue(m.Payload) && ok;
            }
            break;
        case MessageKind::Refused:
            w.WriteVarInt(static_cast<int32_t>(m.Refusal));
            break;
    }
    if (!ok) return std::nullopt;
    return out;
}

// On false, m may be partly overwritten. Fields that the kind does not carry keep whatever they
// held before, so the result is clearest with a fresh Message.
bool DecodeMessage(std::string_view bytes, Message& m) {
    BinaryReader r(bytes);
    // The bounds are the first and last kinds accepted; a kind added outside them is refused here
    // until they are widened.
    if (!ReadEnum(r, static_cast<int32_t>(MessageKind::ConnectedToMaster),
                  static_cast<int32_t>(MessageKind::Refused), m.Kind))
        return false;
    bool ok = true;
    switch (m.Kind) {
        case MessageKind::ConnectedToMaster:
            ok = r.ReadString(m.UserId);
            break;
        case MessageKind::Disconnected:
            ok = ReadEnum(r, 0, static_cast<int32_t>(DisconnectCause::InvalidAuthentication), m.Cause);
            break;
        case MessageKind::JoinedLobby:
        case MessageKind::LeftLobby:
        case MessageKind::LeftRoom:
            break;
        case MessageKind::RoomList: {
            size_t n;
            auto rooms = std::make_shared<std::vector<RoomInfo>>();
            ok = ReadCount(r, n);
            if (ok) rooms->resize(n);
            // Testing ok first matters: n has no value if ReadCount failed, and the loop ends at
            // the first bad room.
            for (size_t i = 0; ok && i < n; ++i) ok = ReadInfo(r, (*rooms)[i]);
            m.Rooms = std::move(rooms);
            break;
        }
        case MessageKind::JoinedRoom: {
            auto s = std::make_shared<RoomSnapshot>();
            size_t n = 0;
            ok = r.ReadString(s->Name) && ReadRoomOptions(r, s->Options) && r.ReadTable(s->Properties) &&
                 r.ReadTable(s->PropertyWriters) && ReadCount(r, n);
            if (ok) s->Members.resize(n);
            for (size_t i = 0; ok && i < n; ++i) ok = ReadMember(r, s->Members[i]);
            ok = ok && r.ReadInt32(s->MasterActor) && r.ReadInt32(s->LocalActor);
            m.Snapshot = std::move(s);
            break;
        }
        case MessageKind::JoinFailed:
            ok = ReadEnum(r, static_cast<int32_t>(JoinError::GameFull),
                          static_cast<int32_t>(JoinError::InvalidRoomName), m.Error);
            break;
        case MessageKind::PlayerEntered: {
            auto d = std::make_shared<MemberData>();
            ok = r.ReadInt32(m.Sender) && ReadMember(r, *d);
            // Has to come before the move below, which leaves d null.
            m.Actor = d->Actor;
            m.Member = std::move(d);
            break;
        }
        case MessageKind::PlayerLeft:
        case MessageKind::MasterSwitched:
            ok = r.ReadInt32(m.Sender) && r.ReadInt32(m.Actor);
            break;
        case MessageKind::PlayerActivity:
            ok = r.ReadInt32(m.Actor) && ReadBool(r, m.Inactive);
            m.Sender = m.Actor;
            break;
        case MessageKind::RoomProperties:
        case MessageKind::PlayerProperties:
            ok = r.ReadInt32(m.Sender) && r.ReadInt32(m.Actor) && r.ReadTable(m.Changes);
            break;
        case MessageKind::Event:
            ok = r.ReadInt32(m.Sender) && r.ReadByte(m.Code) && r.ReadValue(m.Payload);
            break;
        case MessageKind::Refused:
            ok = ReadEnum(r, static_cast<int32_t>(RequestError::MessageTooLarge),
                          static_cast<int32_t>(RequestError::Malformed), m.Refusal);
            break;
    }
    // Leftover bytes fail the message even when each field was read well, which catches a writer
    // and reader that disagree on the layout.
    return ok && r.AtEnd();
}

}  // namespace platform::realtime::detail
