#pragma once
// The in-process realtime room service. It serves any number of clients (one per Player) in one
// process, may be called from several Players' main threads (one mutex guards all of its state),
// and never calls back into a client: it queues one ordered stream per client, which the client
// delivers at its dispatch step. Every player of a room receives the room's messages in the same
// order, so their copies of the room agree once each has dispatched.
//
// Time comes from an injectable clock (milliseconds): the steady clock by default, SetClock for a
// Player's clock, or Advance for virtual time in tests. Player time-to-live, empty-room
// time-to-live, held (delayed) delivery and the rate limit all run on it.
//
// Everything between a client and the service crosses the Transport interface as bytes in the
// binary codec (platform/core/BinaryCodec.h): requests one way, the stream of messages the other.
// The service is the in-process transport; a networked one can stand behind the same interface.
//
// Identity: a client connects with its cloud sign-in token, and the service asks the verifier of
// its options who that is. The member's user id is the answer, never a name the client gives; a
// token the verifier refuses (or an empty one) ends the connect with
// DisconnectCause::InvalidAuthentication. A service made without a verifier (tests of the service
// alone) gives each client object an id of its own ("anonymous-<n>"), kept across its reconnects.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/Value.h"
#include "platform/realtime/RealtimeTypes.h"
#include "platform/realtime/StreamMessage.h"
#include "platform/realtime/Transport.h"

namespace platform::realtime {

class Client;

// Limits as hosted room services set them. A request over a limit is refused (SendStatus), and the
// sender is told at its next dispatch (IRealtimeListener::OnRequestRefused); nothing of it reaches
// the room. 0 turns a limit off.
struct ServiceOptions {
    // The largest request, in encoded bytes.
    size_t maxMessageBytes = 512 * 1024;
    // Requests per client in each one-second window of service time (a window opens with the
    // first request after the last one closed; Disconnect is never refused).
    int32_t maxMessagesPerSecond = 500;
    // What may wait undelivered in one client's stream: a request that would put a message into a
    // stream at either bound is refused to its sender (QueueFull) until that client dispatches.
    size_t maxQueuedMessages = 10000;
    size_t maxQueuedBytes = 32 * 1024 * 1024;
    // Every client's stream is held this long (SetStreamDelay changes it per client).
    int64_t streamDelayMs = 0;
    // Full rooms stay in the lobby list (with their player count) instead of leaving it.
    bool listFullRooms = false;
    // Who a sign-in token belongs to: the user id, or none to refuse it. Called on the connecting
    // client's thread, outside the service's lock.
    std::function<std::optional<std::string>(const std::string& token)> verifier;
};

class Service : public Transport {
public:
    explicit Service(ServiceOptions options = {});
    ~Service() override;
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
    // An event as a modified client sends it: from the client's actor to the room's other players
    // only, so the sender's own stream never carries it. False outside a room or when a stream is full.
    bool RaiseEventToOthers(const Client& client, uint8_t code, const Value& payload);

    // Inspection.
    size_t RoomCount() const;
    // The service's own state of a room (LocalActor is 0); none when no such room is open.
    std::optional<detail::RoomSnapshot> InspectRoom(const std::string& gameVersion,
                                                    const std::string& name) const;

    const ServiceOptions& Options() const;
    // Messages waiting in the client's stream, delivered or not yet due.
    size_t QueuedMessages(const Client& client) const;
    // What a client has sent that the service accepted: requests and their encoded bytes.
    struct Traffic {
        uint64_t requests = 0;
        uint64_t bytes = 0;
    };
    Traffic SentTraffic(const Client& client) const;

    // The in-process transport.
    int32_t Open() override;
    void Close(int32_t connection) override;
    SendStatus Send(int32_t connection, std::string_view request) override;
    uint64_t StreamEnd(int32_t connection) override;
    bool Receive(int32_t connection, uint64_t limit, Delivery& out) override;
    int32_t ServerTimestamp(int32_t connection) const override;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace platform::realtime
