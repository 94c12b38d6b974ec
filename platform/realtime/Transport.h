#pragma once
// The wire between realtime clients and the room service. A client opens a connection, sends its
// requests as encoded bytes and receives the service's messages, in order, as encoded bytes. The
// in-process service is the default transport; a networked one (the room authority in its own
// process, messages over a broker) can stand behind the same interface.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace platform::realtime {

// What became of a request at once. Sent: on its way (its outcome comes in the stream). Rejected:
// not valid in the connection's state (nothing is sent, nobody is told). The others are limits and
// malformed bytes: the sender is told in its stream too.
enum class SendStatus { Sent, Rejected, TooLarge, RateLimited, QueueFull, Malformed };

// One message of a connection's stream.
struct Delivery {
    uint32_t Session = 0;  // the connect it belongs to (the number the client gave it)
    std::shared_ptr<const std::string> Bytes;
};

class Transport {
public:
    virtual ~Transport() = default;

    // A new connection (not yet connected to the service); its id.
    virtual int32_t Open() = 0;
    // Ends a connection; its player stays in its room, inactive, for the room's time-to-live.
    virtual void Close(int32_t connection) = 0;
    virtual SendStatus Send(int32_t connection, std::string_view request) = 0;
    // Where the connection's stream ends now: Receive with this limit gives nothing queued later.
    virtual uint64_t StreamEnd(int32_t connection) = 0;
    // The oldest message that is due and queued before limit; false when there is none.
    virtual bool Receive(int32_t connection, uint64_t limit, Delivery& out) = 0;
    // The service's millisecond clock as a wrapping signed 32-bit value, as this connection sees it.
    virtual int32_t ServerTimestamp(int32_t connection) const = 0;
};

}  // namespace platform::realtime
