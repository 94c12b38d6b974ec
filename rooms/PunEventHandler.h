#pragma once
// The only encoder and decoder of the table's room events: one send operation per event and one
// receive path for every event code of the table protocol. Every client of the room receives every
// event, its own included, and runs the same decoder; a move is applied only when its sender may make
// it (its own seat or user id, or the master client acting for bots, the dealer and time-outs), and
// master-only events only when they come from the room's master client at the time they are decoded.
//
// Payload values are read by their exact type (an int sent as a long does not match); a seat number,
// card value, hand index or dealt count from a peer is range-checked before it goes on. A malformed
// event goes to the failure hook and changes nothing; a move from a sender that may not make it is
// dropped with one warning per event code and sender.
//
// The handler listens to the current Player's realtime client (VORN_RealtimeConnection) while its
// object is active. Main thread.

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "cards/Card.h"
#include "cards/SideBetTarget.h"
#include "platform/realtime/IRealtimeListener.h"
#include "platform/realtime/RoomMember.h"
#include "platform/runtime/Component.h"

namespace platform {
class Table;
class Value;
}  // namespace platform
namespace platform::realtime {
class Client;
}  // namespace platform::realtime

class IPunEventHandlerCallbacks;
class IPunEventSeatOwners;

class PunEventHandler : public platform::Cloneable<PunEventHandler>,
                        public platform::realtime::IRealtimeListener {
public:
    static constexpr uint8_t GameCommandEventOffset = 50;
    static constexpr uint8_t EvPlaceBet = 51;
    static constexpr uint8_t EvPlayCard = 52;
    static constexpr uint8_t EvPlaceSideBet = 53;
    static constexpr uint8_t EvAskAction = 54;
    static constexpr uint8_t EvRespondAction = 55;
    static constexpr uint8_t EvCloseCards = 56;
    static constexpr uint8_t EvUpdateDeckCards = 57;
    static constexpr uint8_t EvRelayStateMachineEvent = 151;
    static constexpr uint8_t EvRoomLockSeatEvent = 152;
    static constexpr uint8_t EvRoomSitDownEvent = 153;
    static constexpr uint8_t EvRoomSitDownResultEvent = 154;  // reserved; never sent, ignored
    static constexpr uint8_t EvRoomDisplayPlayersEvent = 155;
    static constexpr uint8_t EvRoomStandUpEvent = 156;

    static constexpr int32_t ASK_ACTION_PLACE_BET = 1;
    static constexpr int32_t ASK_ACTION_PLAY = 2;

    // Relayed names that only the master client sends.
    static constexpr const char* MASTER_CMD_NEW_GAME = "CMD_NEW_GAME";
    static constexpr const char* MASTER_CMD_SHUFFLE_CARDS_OK = "CMD_SHUFFLE_CARDS_OK";
    static constexpr const char* MASTER_CMD_SIDE_BET_ROUND_0_OK = "SIDE_BET_ROUND_0_OK";
    static constexpr const char* MASTER_CMD_SIDE_BET_ROUND_1_OK = "SIDE_BET_ROUND_1_OK";
    static constexpr const char* MASTER_CMD_SIDE_BET_ROUND_2_OK = "SIDE_BET_ROUND_2_OK";

    // A player record has at most this many hands (a split makes the second).
    static constexpr int32_t MAX_HAND_COUNT = 2;

    std::string TypeName() const override;

    // Exactly the five MASTER_CMD_* names (case-sensitive).
    static bool IsMasterEvent(const std::string& eventName);
    // Names a receiver applies only from the master client: the five above, the rounds table's
    // commands, which its helper relays from the master client only, and the round's player counts
    // (NO_PLAYER, ONE_PLAYER, FEW_PLAYERS), which only the master relays.
    static bool IsMasterRelayedEvent(const std::string& eventName);

    // Where decoded events go (the table game's converter); not owned.
    IPunEventHandlerCallbacks* EventHandlerListener = nullptr;
    // Who owns which seat, asked before a move is applied; not owned. Without it only the master
    // client's moves about seats are applied.
    IPunEventSeatOwners* SeatOwners = nullptr;
    // The name of the last relayed flow-graph event this client sent or short-cut.
    std::string LastSendStateMachineEvent;

    // ---- sending (game events and 155 throw std::logic_error outside a room) ----
    void SendGameCommand_PlaceBet(int32_t seatNo, int64_t betAmount, int64_t unitAmount, int32_t betTarget);
    // An absent list of cards not selected is sent as an empty array.
    void SendGameCommand_PlayCards(int32_t seatNo, const CardList& handCards, const CardList& selectedCards,
                                   const CardList* nonSelectedCards);
    void SendGameCommand_PlaceSideBet(const std::string& uid, SideBetTarget target, float payout,
                                      int64_t betAmount, int64_t unitAmount);
    // Master client only; elsewhere nothing is sent.
    void SendGameCommand_AskAction(int32_t seatNo, int32_t action, int32_t actionToken);
    // With masterClientOnly, only the master client sends. Null extra data is sent as an empty table.
    void SendGameCommand_RespondAction(int32_t seatNo, int32_t action, int32_t handIndex,
                                       int32_t matchActionToken, const platform::Table* extraData,
                                       bool masterClientOnly);
    void SendGameCommand_CloseCards(int32_t seatNo);
    // Master client only.
    void SendGameCommand_UpdateDeckCards(const std::vector<int32_t>& cardValues, int32_t dealtCardValue);
    // Sent by the master client, or by another client when masterClientOnly is false and the name is
    // not a master event.
    void SendGameCommand_RelayStateMachineEvent(const std::string& eventName, bool masterClientOnly);
    // Room commands always go through the service, also when this client is alone.
    void SendRoomCommand_LockSeat(int32_t seatNo);
    void SendRoomCommand_SitDown(int32_t seatNo, int64_t bringInChips, bool refillEachRound,
                                 bool refillOnZero);
    void SendRoomCommand_StandUp(int32_t seatNo, int64_t bringOutChips);
    // Master client only; the players are accepted and not sent (receivers read them from the room).
    void SendRoomCommand_DisplayPlayers(const std::string& debugTitle,
                                        const std::vector<platform::Table>* gamePlayers);

    // The send path of the game events and of 155: to every client of the room, reliably. When the
    // room holds exactly one player the event is not sent but decoded at once, inside this call, with
    // the local player as sender. Returns the send result (callers ignore it).
    bool OptimizedRaiseEvent(uint8_t eventCode, const platform::Value& eventContent);

    // ---- receiving ----
    void OnEvent(uint8_t code, const platform::Value& payload, int32_t senderActor) override;
    // Looks the sender up among the current room's members (none when it is not there).
    void ProcessOnEvent(uint8_t eventCode, const platform::Value& content, int32_t senderId);
    // The decoder.
    void ProcessOnEvent(uint8_t eventCode, const platform::Value& content,
                        const platform::realtime::MemberPtr& sender);

    // The client this handler sends with and listens to (null outside an app).
    platform::realtime::Client* RealtimeClient() const { return m_client; }

    void OnEnable() override;
    void OnDisable() override;

private:
    bool IsMaster() const;
    bool IsFromMaster(const platform::realtime::MemberPtr& sender) const;
    bool OwnsSeat(const platform::realtime::MemberPtr& sender, int32_t seatNo) const;
    // Throws for a seat outside 1 to the seat count (0 allowed with allowNone).
    void CheckSeat(uint8_t code, int32_t seatNo, bool allowNone) const;
    // Logs the first drop of each (code, sender) as a warning.
    void Drop(uint8_t code, const platform::realtime::MemberPtr& sender, const char* reason);
    void Decode(uint8_t eventCode, const platform::Value& content,
                const platform::realtime::MemberPtr& sender);

    platform::realtime::Client* m_client = nullptr;
    std::set<std::pair<uint8_t, int32_t>> m_warned;
};
