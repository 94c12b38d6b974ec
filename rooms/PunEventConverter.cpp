/*
 * Sits between the room event decoder and the table game and works in both directions. Decoded
 * events come in through the callback interface and go on to GameServer, or for relayed names to
 * the flow graph first. The decoder's questions about seats come in through the second interface
 * and are answered from the same GameServer. Both pointers may be null, in which case the part
 * that needs them is skipped. Each call runs inside Forward, so a failure ends that call alone.
 */
#include "rooms/PunEventConverter.h"

#include <exception>

#include "engine/NiuNiuBattleGame.h"
#include "engine/RoundsHelper.h"
#include "foundation/core/VORN_FormatHelper.h"
#include "platform/flow/FlowGraph.h"

namespace {

// Runs the call at once on the caller's stack, which is why the lambdas below can capture their
// arguments by reference. The title names the method in the failure log. The second catch takes
// thrown values that are not std::exception, which would otherwise travel on into the decoder.
template <class F>
void Forward(const char* title, F&& call) {
    try {
        call();
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, title);
    } catch (...) {
        VORN_FormatHelper::LogException(title);
    }
}

}  // namespace

std::string PunEventConverter::TypeName() const {
    return "PunEventConverter";
}

void PunEventConverter::OnRelayStateMachineEvent(const std::string* eventName) {
    Forward("PunEventConverter.OnRelayStateMachineEvent", [&] {
        if (!eventName) return;
        // The graph comes before the rounds helper, and both share one Forward: if the graph
        // throws, the helper is not told of this event.
        if (fsm) fsm->SendEvent(*eventName);
        if (GameServer)
            if (RoundsHelper* rounds = GameServer->GetRoundsHelper())
                rounds->OnRelayStateMachineEvent(*eventName);
    });
}

void PunEventConverter::OnPlaceBet(int32_t seatNo, int64_t betAmount, int64_t unitAmount, int32_t betTarget) {
    Forward("PunEventConverter.OnPlaceBet", [&] {
        if (GameServer)
            GameServer->OnPlaceBet(seatNo, betAmount, unitAmount, betTarget, "IPunEventHandlerCallbacks");
    });
}

void PunEventConverter::OnPlayCards(int32_t seatNo, const CardList& cards, const CardList& selectedCards,
                                    const CardList* nonSelectedCards) {
    Forward("PunEventConverter.OnPlayCards", [&] {
        if (GameServer) GameServer->OnPlayCards(seatNo, cards, selectedCards, nonSelectedCards);
    });
}

void PunEventConverter::OnPlaceSideBet(const std::string* uid, SideBetTarget target, float payout,
                                       int64_t betAmount, int64_t unitAmount) {
    Forward("PunEventConverter.OnPlaceSideBet", [&] {
        if (GameServer) GameServer->OnPlaceSideBet(uid, target, payout, betAmount, unitAmount);
    });
}

void PunEventConverter::OnAskAction(int32_t seatNo, int32_t action, int32_t matchActionToken) {
    Forward("PunEventConverter.OnAskAction", [&] {
        if (GameServer) GameServer->OnAskAction(seatNo, action, matchActionToken);
    });
}

void PunEventConverter::OnRespondAction(int32_t seatNo, int32_t action, int32_t handIndex,
                                        int32_t matchActionToken, const platform::Table* extraData) {
    Forward("PunEventConverter.OnRespondAction", [&] {
        if (GameServer) GameServer->OnRespondAction(seatNo, action, handIndex, matchActionToken, extraData);
    });
}

void PunEventConverter::OnCloseCards(int32_t seatNo) {
    Forward("PunEventConverter.OnCloseCards", [&] {
        if (GameServer) GameServer->OnCloseCards(seatNo);
    });
}

void PunEventConverter::OnUpdateDeckCards(const std::vector<int32_t>& cardValues, int32_t dealtCardValue) {
    Forward("PunEventConverter.OnUpdateDeckCards", [&] {
        if (GameServer) GameServer->OnUpdateDeckCards(cardValues, dealtCardValue);
    });
}

void PunEventConverter::OnSitDown(const platform::realtime::MemberPtr& sender, int32_t seatNo,
                                  int64_t bringInChips, bool refillEachRound, bool refillOnZero) {
    Forward("PunEventConverter.OnSitDown", [&] {
        if (GameServer)
            GameServer->OnPlayerSitDown(sender, seatNo, bringInChips, refillEachRound, refillOnZero);
    });
}

void PunEventConverter::OnStandUp(const platform::realtime::MemberPtr& sender, int32_t seatNo,
                                  int64_t bringOutChips) {
    Forward("PunEventConverter.OnStandUp", [&] {
        if (GameServer) GameServer->OnPlayerStandUp(sender, seatNo, bringOutChips);
    });
}

void PunEventConverter::OnDisplayPlayers(const std::string* debugTitle,
                                         const std::vector<platform::Table>* gamePlayers) {
    Forward("PunEventConverter.OnDisplayPlayers", [&] {
        // A missing title becomes an empty string, while a missing player list is passed on as
        // null.
        if (GameServer) GameServer->DisplayPlayers(debugTitle ? *debugTitle : std::string(), gamePlayers);
    });
}

void PunEventConverter::OnLockSeat(const platform::realtime::MemberPtr& sender, int32_t seatNo) {
    Forward("PunEventConverter.OnLockSeat", [&] {
        if (GameServer) GameServer->OnPlayerLockSeat(sender, seatNo);
    });
}

// The count is set only when the game answers, so no game or a throw leaves 0. The decoder reads 0
// as "seats not known yet" and then accepts seat numbers from 1 up without an upper bound.
int32_t PunEventConverter::SeatCount() const {
    int32_t count = 0;
    Forward("PunEventConverter.SeatCount", [&] {
        if (GameServer) count = GameServer->SeatCount();
    });
    return count;
}

// With no answer the decoder finds no owner for the seat, so a move about it is taken from the
// master client only.
std::optional<std::string> PunEventConverter::SeatOwnerUserId(int32_t seatNo) const {
    std::optional<std::string> owner;
    Forward("PunEventConverter.SeatOwnerUserId", [&] {
        if (GameServer) owner = GameServer->SeatOwnerUserId(seatNo);
    });
    return owner;
}
