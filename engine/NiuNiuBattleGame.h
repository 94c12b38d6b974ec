#pragma once
// The NiuNiu table game, the base of every banked game. Here only its entry points for the room
// events, which do nothing yet; the table game fills them in later.

#include <cstdint>
#include <string>
#include <vector>

#include "cards/Card.h"
#include "cards/SideBetTarget.h"
#include "engine/GameServerBase.h"
#include "platform/realtime/RoomMember.h"

class NiuNiuBattleGame : public platform::Cloneable<NiuNiuBattleGame, GameServerBase> {
public:
    std::string TypeName() const override;

    // ---- this user's seat ----
    // Reserves the seat, asks for the bring-in and sits down with it; a cancelled or refused
    // bring-in releases the reservation.
    virtual void LocalPlayerSitDown(int32_t seatNo);
    // Gives up this user's seat (the master unseats the record).
    virtual void LocalPlayerStandUp();
    // The leave dialog (stand up only while seated) and what it chose: stand up, another room of the
    // table, or back to the lobby.
    virtual void OnLeaveTable();

    virtual void OnPlaceBet(int32_t seatNo, int64_t betAmount, int64_t unitAmount, int32_t betTarget,
                            const std::string& debugTitle);
    virtual void OnPlayCards(int32_t seatNo, const CardList& cards, const CardList& selectedCards,
                             const CardList* nonSelectedCards);
    virtual void OnPlaceSideBet(const std::string* uid, SideBetTarget target, float payout, int64_t betAmount,
                                int64_t unitAmount);
    virtual void OnAskAction(int32_t seatNo, int32_t action, int32_t matchActionToken);
    virtual void OnRespondAction(int32_t seatNo, int32_t action, int32_t handIndex, int32_t matchActionToken,
                                 const platform::Table* extraData);
    virtual void OnCloseCards(int32_t seatNo);
    virtual void OnUpdateDeckCards(const std::vector<int32_t>& cardValues, int32_t dealtCardValue);
    virtual void OnPlayerLockSeat(const platform::realtime::MemberPtr& sender, int32_t seatNo);
    virtual void OnPlayerSitDown(const platform::realtime::MemberPtr& sender, int32_t seatNo,
                                 int64_t bringInChips, bool refillEachRound, bool refillOnZero);
    virtual void OnPlayerStandUp(const platform::realtime::MemberPtr& sender, int32_t seatNo,
                                 int64_t bringOutChips);
};
