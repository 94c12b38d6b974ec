#pragma once
// A Player's connection to the realtime room service. Operations are requests: they return
// whether the request was sent (false when the client is in the wrong state for it), and their
// outcome arrives as callbacks at the next Dispatch(), never inside the call. Dispatch() delivers
// what the service queued for this client up to the moment it starts, in order; what is queued
// while it runs (the echo of an event raised from a callback, say) waits for the next one.
//
// Every request crosses the service's transport as bytes in the binary codec, so a value arrives with
// the type it was sent with. The service's limits (ServiceOptions: message size, messages per second,
// queued messages per receiver) refuse a request over them: the operation returns false, nothing of
// it reaches the room, and the listeners' OnRequestRefused tells why at the next Dispatch() (one call
// for a run of refusals of one kind that were not yet told).
//
// Not thread-safe: a client belongs to one Player and is used on its main thread only. Its owner
// registers it with that Player (Player::AddDispatcher) so that it dispatches at the frame's
// dispatch step.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Value.h"
#include "platform/realtime/IRealtimeListener.h"
#include "platform/realtime/RealtimeTypes.h"
#include "platform/realtime/Room.h"
#include "platform/realtime/RoomMember.h"
#include "platform/realtime/Service.h"
#include "platform/runtime/Player.h"

namespace platform::realtime {

class Client : public IFrameDispatcher {
public:
    explicit Client(std::shared_ptr<Service> service);
    ~Client() override;
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    // Listeners are not owned; several may be added; each is called once per callback, in the
    // order they were added. Removing one inside a callback is allowed.
    void AddListener(IRealtimeListener* listener);
    void RemoveListener(IRealtimeListener* listener);

    // Connection. Rooms are separate per game version. token is the cloud sign-in's ID token of
    // this client's user: the service verifies it and fixes the user id from it (UserId, once
    // connected; RoomMember::UserId in rooms), so only that user can rejoin its inactive actor. A
    // refused token ends the connect with OnDisconnected(InvalidAuthentication). The player
    // properties are the profile this client's player carries into every room it joins (see
    // SetLocalPlayerProperties).
    bool Connect(const std::string& gameVersion, const std::string& nickName,
                 const Table& playerProperties = {}, const std::string& token = {});
    // Leaves the service; a room player stays behind inactive for the room's time-to-live.
    bool Disconnect();

    // The default lobby: every join gives a full room list, then changes as they happen.
    bool JoinLobby();
    bool LeaveLobby();

    bool JoinOrCreateRoom(const std::string& name, const RoomOptions& options);
    bool CreateRoom(const std::string& name, const RoomOptions& options);
    bool JoinRoom(const std::string& name);
    // Returns to a room as the same actor; only while this user's player is inactive there. A
    // join of any kind by a user who is inactive in the room is a rejoin too.
    bool RejoinRoom(const std::string& name);
    // For good by default; becomeInactive keeps the player for the room's time-to-live.
    bool LeaveRoom(bool becomeInactive = false);

    // One atomic change; a null value removes its key. The local copy changes at once; every client
    // of the room, this one included, gets the change callback in the room's order.
    bool SetRoomProperties(const Table& changes);
    // Outside a room the change is kept for the next join; inside it works as for the room.
    bool SetLocalPlayerProperties(const Table& changes);
    // Reliable, to every client of the room including this one (at a later dispatch).
    bool RaiseEvent(uint8_t code, const Value& payload);
    // Hands the master role to another active player; only the master client may.
    bool SetMasterClient(int32_t actorNumber);

    // Delivers the queued callbacks (the Player's dispatch step).
    void Dispatch() override;

    ClientState State() const { return m_state; }
    // Connected and ready (in the lobby, joining or in a room).
    bool IsConnected() const;
    bool InLobby() const { return m_inLobby; }
    bool InRoom() const { return m_state == ClientState::Joined; }
    // nullptr outside a room.
    std::shared_ptr<const Room> CurrentRoom() const { return m_room; }
    MemberPtr LocalPlayer() const;
    int32_t LocalActorNumber() const;
    bool IsMasterClient() const;
    // The other active players of the current room (those who could take the master role), sorted
    // by actor number; empty outside a room. Room::Others lists inactive ones too.
    std::vector<MemberPtr> OtherPlayers() const;

    const std::string& GameVersion() const { return m_gameVersion; }
    const std::string& NickName() const { return m_nickName; }
    // The verified user id of the last connection (empty before the first one was accepted).
    const std::string& UserId() const { return m_userId; }
    const Table& LocalPlayerProperties() const { return m_playerProperties; }
    // Name of the room last joined (for a rejoin after a lost connection).
    const std::string& LastRoomName() const { return m_lastRoomName; }

    // The service's millisecond clock as a wrapping signed 32-bit value.
    int32_t ServerTimestamp() const;

    Service& GetService() const { return *m_service; }
    // This client's id at the service.
    int32_t Id() const { return m_id; }

private:
    bool StartJoin(detail::JoinMode mode, const std::string& name, const RoomOptions& options);
    // Sends one request; true when it went out.
    bool Send(const std::string& request);
    void Apply(const detail::Message& m);
    void ApplyRoomMessage(const detail::Message& m);
    void ResetRoom();
    // Calls every listener. With `room`, a callback about that room stops reaching the listeners
    // once an earlier one has left it (or disconnected): nothing of a left room is delivered.
    template <typename F>
    void Notify(F&& call, const std::shared_ptr<Room>& room = nullptr);

    std::shared_ptr<Service> m_service;
    Transport& m_transport;
    int32_t m_id = 0;
    uint32_t m_session = 0;
    uint32_t m_lastSession = 0;  // numbers this client's connects
    ClientState m_state = ClientState::Disconnected;
    bool m_inLobby = false;
    std::shared_ptr<Room> m_room;
    std::string m_gameVersion;
    std::string m_nickName;
    std::string m_userId;
    Table m_playerProperties;
    std::string m_lastRoomName;
    std::vector<IRealtimeListener*> m_listeners;
    std::string m_request;  // the buffer requests are written into
    // The listeners as a round of callbacks began, one list per nested round.
    std::vector<std::vector<IRealtimeListener*>> m_rounds;
    size_t m_roundDepth = 0;
};

}  // namespace platform::realtime
