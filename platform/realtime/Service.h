#pragma once
// The in-process realtime room service. It serves any number of clients (one per Player) in one
// process, may be called from several Players' main threads (one mutex guards all of its state),
// and never calls back into a client: it queues one ordered stream per client, which the client
// delivers at its dispatch step. Every player of a room receives the room's messages in the same
// order, so their copies of the room agree once each has dispatched.
//
// Time comes from an injectable clock (milliseconds): the steady clock by default, SetClock for a
// Player's clock, or Advance for virtual time in tests. Player time-to-live, empty-room
// time-to-live and held (delayed) delivery all run on it.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/Value.h"
#include "platform/realtime/RealtimeTypes.h"
#include "platform/realtime/StreamMessage.h"

namespace platform::realtime {

class Client;

class Service {
public:
    Service();
    ~Service();
    Service(const Service&) = delete;
    Service& operator=(const Service&) = delete;

    // Milliseconds from any monotonic origin; must be callable from every thread that uses the
    // service. Replaces a virtual clock set by Advance.
    void SetClock(std::function<int64_t()> nowMs);
    // Switches to a virtual clock (starting where the current clock stands) and moves it forward.
    void Advance(int64_t ms);
    int64_t NowMs() const;
    // Added to the service time to form the 32-bit server clock (tests start it near a wrap).
    void SetServerTimeOffset(int64_t ms);
    // Applies time-to-live expiries that are due. Every operation of a client does this too.
    void Update();

    // Test controls. The client learns of a dropped connection at its next dispatch; its player
    // stays in its room, inactive, for the room's player time-to-live.
    void DropConnection(const Client& client);
    // Holds delivery of the client's stream: each message is delivered no earlier than ms after it
    // was queued (order is kept).
    void SetStreamDelay(const Client& client, int64_t ms);
    // Shifts the client's server clock by ms.
    void SetClockSkew(const Client& client, int32_t ms);

    // Inspection.
    size_t RoomCount() const;
    // The service's own state of a room (LocalActor is 0); none when no such room is open.
    std::optional<detail::RoomSnapshot> InspectRoom(const std::string& gameVersion,
                                                    const std::string& name) const;

private:
    friend class Client;
    enum class JoinMode { Join, Create, JoinOrCreate, Rejoin };

    int32_t Register();
    void Unregister(int32_t id);
    // Returns the session number (0: refused); fills userId when it is empty.
    uint32_t Connect(int32_t id, const std::string& version, const std::string& nickName,
                     std::string& userId);
    bool Disconnect(int32_t id);
    bool JoinLobby(int32_t id);
    bool LeaveLobby(int32_t id);
    bool Join(int32_t id, JoinMode mode, const std::string& name, const RoomOptions& options,
              const Table& playerProperties);
    bool LeaveRoom(int32_t id, bool becomeInactive);
    bool SetRoomProperties(int32_t id, const Table& changes);
    bool SetPlayerProperties(int32_t id, const Table& changes);
    bool RaiseEvent(int32_t id, uint8_t code, const Value& payload);
    bool SetMasterClient(int32_t id, int32_t actor);
    // Sequence number that the next queued message of this client will get.
    uint64_t InboxEnd(int32_t id);
    // The oldest message that is due and older than limitSeq, if any.
    std::optional<detail::Message> Pop(int32_t id, uint64_t limitSeq);
    int32_t ServerTimestamp(int32_t id) const;

    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace platform::realtime
