#pragma once
// What a table game offers the table widgets (bet panel, card panel, seat buttons, dialogs).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cards/Card.h"

namespace platform {
class Table;
}  // namespace platform

class VORN_Player;

class IGameServer {
public:
    virtual ~IGameServer() = default;

    virtual int64_t GetMinBet() const = 0;
    virtual int64_t GetMaxBet() const = 0;
    virtual int32_t GetTimeoutForBet() const = 0;
    virtual int32_t GetTimeoutForPlayCard() const = 0;
    // Announces a bet the player record has booked.
    virtual void PlaceBet(int32_t seatNo, int64_t betAmount, int64_t unitAmount, int32_t betTarget) = 0;
    // Announces the cards a player record has played.
    virtual void PlayCards(int32_t seatNo, const CardList& cards, const CardList& selectedCards,
                           const CardList& nonSelectedCards) = 0;
    virtual std::shared_ptr<VORN_Player> GetLocalPlayer() const = 0;
    // minBet and maxBet capped by what the player holds; returns the chip unit of the minimum.
    virtual int64_t GetPlayerBetLimit(int64_t playerRealAmount, int64_t& minBet, int64_t& maxBet) const = 0;
    virtual bool IsLocalPlayInGame(bool checkPlaying, bool checkLeaving) const = 0;
    virtual bool IsTableFull() const = 0;
    virtual bool IsSeatUsed(int32_t seatNo) const = 0;
    virtual bool JoinPlayer(const std::shared_ptr<VORN_Player>& player) = 0;
    virtual void DisplayPlayers(const std::string& debugTitle) = 0;
    // With gamePlayers, the player manager first takes them as the received seated list.
    virtual void DisplayPlayers(const std::string& debugTitle,
                                const std::vector<platform::Table>* gamePlayers) = 0;
    virtual bool LocalPlayerSitDown(int32_t seatNo) = 0;
    virtual int32_t GetMaxSeatCount() const = 0;
};
