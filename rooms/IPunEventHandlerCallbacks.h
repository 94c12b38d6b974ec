#pragma once
// What the room event decoder calls for each decoded event of the table protocol. A pointer argument
// that is null stands for a value the event did not carry. `sender` is the room member who sent the
// event, null when it is not in the room any more.

#include <cstdint>
#include <string>
#include <vector>

#include "cards/Card.h"
#include "cards/SideBetTarget.h"
#include "platform/realtime/RoomMember.h"

namespace platform {
class Table;
}  // namespace platform

class IPunEventHandlerCallbacks {
public:
    virtual ~IPunEventHandlerCallbacks() = default;

    virtual void OnRelayStateMachineEvent(const std::string* eventName) = 0;
    virtual void OnPlaceBet(int32_t seatNo, int64_t betAmount, int64_t unitAmount, int32_t betTarget) = 0;
    virtual void OnPlayCards(int32_t seatNo, const CardList& cards, const CardList& selectedCards,
                             const CardList* nonSelectedCards) = 0;
    virtual void OnPlaceSideBet(const std::string* uid, SideBetTarget target, float payout, int64_t betAmount,
                                int64_t unitAmount) = 0;
    virtual void OnAskAction(int32_t seatNo, int32_t action, int32_t matchActionToken) = 0;
    virtual void OnRespondAction(int32_t seatNo, int32_t action, int32_t handIndex, int32_t matchActionToken,
                                 const platform::Table* extraData) = 0;
    virtual void OnCloseCards(int32_t seatNo) = 0;
    virtual void OnUpdateDeckCards(const std::vector<int32_t>& cardValues, int32_t dealtCardValue) = 0;
    virtual void OnSitDown(const platform::realtime::MemberPtr& sender, int32_t seatNo, int64_t bringInChips,
                           bool refillEachRound, bool refillOnZero) = 0;
    virtual void OnStandUp(const platform::realtime::MemberPtr& sender, int32_t seatNo,
                           int64_t bringOutChips) = 0;
    virtual void OnDisplayPlayers(const std::string* debugTitle,
                                  const std::vector<platform::Table>* gamePlayers) = 0;
    virtual void OnLockSeat(const platform::realtime::MemberPtr& sender, int32_t seatNo) = 0;
};
