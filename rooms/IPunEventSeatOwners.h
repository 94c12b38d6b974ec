#pragma once
// What the room event decoder asks before it applies a move: how many seats the table has and whose
// seat one is. The table game answers (it knows the seated players); the decoder drops a move about
// a seat that is not the sender's own unless the room's master client sent it.

#include <cstdint>
#include <optional>
#include <string>

class IPunEventSeatOwners {
public:
    virtual ~IPunEventSeatOwners() = default;

    // Seats are numbered 1 to SeatCount; 0 when the table does not know its seats yet.
    virtual int32_t SeatCount() const = 0;
    // The user id of the human player on the seat; none for an empty seat or a bot.
    virtual std::optional<std::string> SeatOwnerUserId(int32_t seatNo) const = 0;
};
