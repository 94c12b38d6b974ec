#pragma once
// Forwards each decoded room event to the table game, and relayed flow-graph names to the table's
// flow graph (then to the rounds helper when the table has one). Every forward catches what its call
// throws and passes it to the failure hook, so a failing handler never stops later events. It also
// tells the decoder who owns which seat, from the table game.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/runtime/Component.h"
#include "rooms/IPunEventHandlerCallbacks.h"
#include "rooms/IPunEventSeatOwners.h"

namespace platform::flow {
class FlowGraph;
}  // namespace platform::flow

class NiuNiuBattleGame;

class PunEventConverter : public platform::Cloneable<PunEventConverter>,
                          public IPunEventHandlerCallbacks,
                          public IPunEventSeatOwners {
public:
    // Set in the scene; not owned.
    platform::flow::FlowGraph* fsm = nullptr;
    NiuNiuBattleGame* GameServer = nullptr;

    std::string TypeName() const override;

    void OnRelayStateMachineEvent(const std::string* eventName) override;
    void OnPlaceBet(int32_t seatNo, int64_t betAmount, int64_t unitAmount, int32_t betTarget) override;
    void OnPlayCards(int32_t seatNo, const CardList& cards, const CardList& selectedCards,
                     const CardList* nonSelectedCards) override;
    void OnPlaceSideBet(const std::string* uid, SideBetTarget target, float payout, int64_t betAmount,
                        int64_t unitAmount) override;
    void OnAskAction(int32_t seatNo, int32_t action, int32_t matchActionToken) override;
    void OnRespondAction(int32_t seatNo, int32_t action, int32_t handIndex, int32_t matchActionToken,
                         const platform::Table* extraData) override;
    void OnCloseCards(int32_t seatNo) override;
    void OnUpdateDeckCards(const std::vector<int32_t>& cardValues, int32_t dealtCardValue) override;
    void OnSitDown(const platform::realtime::MemberPtr& sender, int32_t seatNo, int64_t bringInChips,
                   bool refillEachRound, bool refillOnZero) override;
    void OnStandUp(const platform::realtime::MemberPtr& sender, int32_t seatNo,
                   int64_t bringOutChips) override;
    void OnDisplayPlayers(const std::string* debugTitle,
                          const std::vector<platform::Table>* gamePlayers) override;
    void OnLockSeat(const platform::realtime::MemberPtr& sender, int32_t seatNo) override;

    // From the table game; 0 and none without one (or when it fails).
    int32_t SeatCount() const override;
    std::optional<std::string> SeatOwnerUserId(int32_t seatNo) const override;
};
