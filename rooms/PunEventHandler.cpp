/*
 * Turns table moves into room events, and room events back into calls on EventHandlerListener. The
 * send methods pack a payload under short keys; most go through OptimizedRaiseEvent, which decodes
 * on the spot when the client is alone in the room. Events from the room enter at OnEvent, get
 * their sender looked up, and reach Decode, which checks the payload and the sender's right before
 * it calls the listener. OnEnable has to find a client before anything can be sent. The keys and
 * value types of a send method and of its case in Decode must change together.
 */
#include "rooms/PunEventHandler.h"

#include <fmt/format.h>

#include <climits>
#include <stdexcept>

#include "foundation/core/VORN_FormatHelper.h"
#include "platform/core/Value.h"
#include "platform/realtime/Client.h"
#include "platform/runtime/Log.h"
#include "platform/runtime/Player.h"
#include "rooms/IPunEventHandlerCallbacks.h"
#include "rooms/IPunEventSeatOwners.h"
#include "rooms/VORN_RealtimeConnection.h"

using platform::Table;
using platform::Value;
using platform::realtime::MemberPtr;

namespace {

// A payload that is not what its code needs; the decoder stops and nothing is applied.
struct BadEvent : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The result refers into the payload, so it must not outlive the content it was taken from.
const Table& PayloadTable(uint8_t code, const Value& content) {
    const Table* t = content.AsTable();
    if (!t) throw BadEvent(fmt::format("event {}: the payload is not a key-value table", code));
    return *t;
}

// A field that is absent and one of the wrong type end the same way. Being noreturn lets the
// readers below finish without a return value.
[[noreturn]] void Missing(uint8_t code, const char* key, const char* type) {
    throw BadEvent(fmt::format("event {}: \"{}\" is missing or not {}", code, key, type));
}

int32_t ReadInt(uint8_t code, const Table& t, const char* key) {
    if (auto v = t.GetInt32(key)) return *v;
    Missing(code, key, "an int");
}

int64_t ReadLong(uint8_t code, const Table& t, const char* key) {
    if (auto v = t.GetInt64(key)) return *v;
    Missing(code, key, "a long");
}

float ReadFloat(uint8_t code, const Table& t, const char* key) {
    if (auto v = t.GetFloat32(key)) return *v;
    Missing(code, key, "a float");
}

bool ReadBool(uint8_t code, const Table& t, const char* key) {
    if (auto v = t.GetBool(key)) return *v;
    Missing(code, key, "a bool");
}

std::vector<int32_t> ReadInts(uint8_t code, const Table& t, const char* key) {
    if (auto v = t.Get(key).AsInt32s()) return std::move(*v);
    Missing(code, key, "an int array");
}

// Card wire values, each checked before it becomes a card.
std::vector<int32_t> ReadCardValues(uint8_t code, const Table& t, const char* key) {
    std::vector<int32_t> values = ReadInts(code, t, key);
    // One bad value refuses the whole array, so no event is applied with part of its cards.
    for (int32_t v : values)
        if (!Card::IsValidValue(v))
            throw BadEvent(fmt::format("event {}: \"{}\" holds the card value {}", code, key, v));
    return values;
}

CardList ReadCards(uint8_t code, const Table& t, const char* key) {
    return Card::FromValues(ReadCardValues(code, t, key));
}

// 0 stands for a sender that could not be found in the room.
int32_t ActorOf(const MemberPtr& sender) {
    return sender ? sender->ActorNumber() : 0;
}

// What a round check finds about the seated players: only the master's count decides the round.
bool IsPlayerCountEvent(const std::string& eventName) {
    return eventName == "NO_PLAYER" || eventName == "ONE_PLAYER" || eventName == "FEW_PLAYERS";
}

}  // namespace

std::string PunEventHandler::TypeName() const {
    return "PunEventHandler";
}

// These names are kept back on the sending side too: a client that is not the master returns from
// the relay method without raising them.
bool PunEventHandler::IsMasterEvent(const std::string& eventName) {
    return eventName == MASTER_CMD_NEW_GAME || eventName == MASTER_CMD_SHUFFLE_CARDS_OK ||
           eventName == MASTER_CMD_SIDE_BET_ROUND_0_OK || eventName == MASTER_CMD_SIDE_BET_ROUND_1_OK ||
           eventName == MASTER_CMD_SIDE_BET_ROUND_2_OK;
}

// Wider than IsMasterEvent, and used when an event arrives. The rounds commands and the
// show-result notice are refused here unless the master sent them, even when they are the client's
// own copy.
bool PunEventHandler::IsMasterRelayedEvent(const std::string& eventName) {
    return IsMasterEvent(eventName) || eventName == "CMD_BEGIN_ROUNDS_GAME" ||
           eventName == "CMD_PLAY_ROUNDS_GAME" || eventName == "CMD_END_ROUNDS_GAME" ||
           eventName == "NOTIFY_ROOM_PLAYERS_SHOW_RESULT" || IsPlayerCountEvent(eventName);
}

// The client is taken once, here. With none at this moment the component receives nothing and
// IsMaster stays false until it is enabled again.
void PunEventHandler::OnEnable() {
    m_client = VORN_RealtimeConnection::CurrentClient();
    if (m_client) m_client->AddListener(this);
}

// Removes the listener from the client it was added to, even if the connection has moved to
// another one since. Without this the client would keep a pointer to a disabled component.
void PunEventHandler::OnDisable() {
    if (m_client) m_client->RemoveListener(this);
    m_client = nullptr;
}

// Without a client this is false, so sends meant for the master return quietly instead of reaching
// the throw in OptimizedRaiseEvent.
bool PunEventHandler::IsMaster() const {
    return m_client && m_client->IsMasterClient();
}

// ---- sending ----

void PunEventHandler::SendGameCommand_PlaceBet(int32_t seatNo, int64_t betAmount, int64_t unitAmount,
                                               int32_t betTarget) {
    OptimizedRaiseEvent(EvPlaceBet,
                        Table{{"s", seatNo}, {"b", betAmount}, {"u", unitAmount}, {"t", betTarget}});
}

void PunEventHandler::SendGameCommand_PlayCards(int32_t seatNo, const CardList& handCards,
                                                const CardList& selectedCards,
                                                const CardList* nonSelectedCards) {
    // "c2" is written even when there are no non-selected cards, so a null argument reaches the
    // listener as an empty list, not as null.
    OptimizedRaiseEvent(
        EvPlayCard, Table{{"s", seatNo},
                          {"hc", Card::ToArrayValues(handCards)},
                          {"c", Card::ToArrayValues(selectedCards)},
                          {"c2", Card::ToArrayValues(nonSelectedCards ? *nonSelectedCards : CardList{})}});
}

void PunEventHandler::SendGameCommand_PlaceSideBet(const std::string& uid, SideBetTarget target, float payout,
                                                   int64_t betAmount, int64_t unitAmount) {
    OptimizedRaiseEvent(EvPlaceSideBet, Table{{"d", uid},
                                              {"t", static_cast<int32_t>(target)},
                                              {"p", payout},
                                              {"b", betAmount},
                                              {"u", unitAmount}});
}

void PunEventHandler::SendGameCommand_AskAction(int32_t seatNo, int32_t action, int32_t actionToken) {
    if (!IsMaster()) return;
    OptimizedRaiseEvent(EvAskAction, Table{{"s", seatNo}, {"a", action}, {"t", actionToken}});
}

void PunEventHandler::SendGameCommand_RespondAction(int32_t seatNo, int32_t action, int32_t handIndex,
                                                    int32_t matchActionToken, const Table* extraData,
                                                    bool masterClientOnly) {
    if (masterClientOnly && !IsMaster()) return;
    // Null extra data travels as an empty table, and Decode turns an empty table back into null.
    // An empty table given by the caller therefore also arrives as null.
    OptimizedRaiseEvent(EvRespondAction, Table{{"s", seatNo},
                                               {"a", action},
                                               {"i", handIndex},
                                               {"d", extraData ? *extraData : Table{}},
                                               {"t", matchActionToken}});
}

void PunEventHandler::SendGameCommand_CloseCards(int32_t seatNo) {
    OptimizedRaiseEvent(EvCloseCards, Table{{"s", seatNo}});
}

void PunEventHandler::SendGameCommand_UpdateDeckCards(const std::vector<int32_t>& cardValues,
                                                      int32_t dealtCardValue) {
    if (!IsMaster()) return;
    OptimizedRaiseEvent(EvUpdateDeckCards,
                        Table{{"c", Value::FromInt32s(cardValues)}, {"dc", dealtCardValue}});
}

void PunEventHandler::SendGameCommand_RelayStateMachineEvent(const std::string& eventName,
                                                             bool masterClientOnly) {
    // Away from the master, masterClientOnly stops any name, while master commands and
    // player-count names are stopped whatever the flag says. "ONE_PLAYER" with the flag false is
    // still not sent from such a client, but an ordinary step name is, as its own copy.
    if (!IsMaster() && (masterClientOnly || IsMasterEvent(eventName) || IsPlayerCountEvent(eventName)))
        return;
    OptimizedRaiseEvent(EvRelayStateMachineEvent, Value(eventName));
}

void PunEventHandler::SendRoomCommand_LockSeat(int32_t seatNo) {
    // Goes to the client directly, as do sitting down and standing up: there is no local shortcut
    // for a lone player, and without a client the call does nothing instead of throwing.
    if (m_client) m_client->RaiseEvent(EvRoomLockSeatEvent, Table{{"s", seatNo}});
}

void PunEventHandler::SendRoomCommand_SitDown(int32_t seatNo, int64_t bringInChips, bool refillEachRound,
                                              bool refillOnZero) {
    if (m_client)
        m_client->RaiseEvent(
            EvRoomSitDownEvent,
            Table{{"s", seatNo}, {"c", bringInChips}, {"r1", refillEachRound}, {"r2", refillOnZero}});
}

void PunEventHandler::SendRoomCommand_StandUp(int32_t seatNo, int64_t bringOutChips) {
    if (m_client) m_client->RaiseEvent(EvRoomStandUpEvent, Table{{"s", seatNo}, {"c", bringOutChips}});
}

void PunEventHandler::SendRoomCommand_DisplayPlayers(const std::string& debugTitle,
                                                     const std::vector<Table>* gamePlayers) {
    (void)gamePlayers;
    if (!IsMaster()) return;
    OptimizedRaiseEvent(EvRoomDisplayPlayersEvent, Table{{"s", debugTitle}});
}

bool PunEventHandler::OptimizedRaiseEvent(uint8_t eventCode, const Value& eventContent) {
    // Recorded before the room check, so the name is kept even when the send then throws.
    if (eventCode == EvRelayStateMachineEvent)
        if (const std::string* name = eventContent.AsString()) LastSendStateMachineEvent = *name;
    if (!m_client || !m_client->InRoom())
        throw std::logic_error(fmt::format("OptimizedRaiseEvent: event {} outside a room", eventCode));
    // Alone in the room, the event takes the same decoding and checks with the local player as
    // sender, all before this call returns. A caller must therefore have its own state ready
    // before it sends, since the listener may already act on it. The result is true even when the
    // event was dropped or failed to decode, because ProcessOnEvent does not report either.
    if (m_client->CurrentRoom()->PlayerCount() == 1) {
        ProcessOnEvent(eventCode, eventContent, m_client->LocalPlayer());
        return true;
    }
    return m_client->RaiseEvent(eventCode, eventContent);
}

// ---- receiving ----

void PunEventHandler::OnEvent(uint8_t code, const Value& payload, int32_t senderActor) {
    ProcessOnEvent(code, payload, senderActor);
}

// A sender that is not found stays null and the event is still decoded; the checks on the sender
// then decide what a null sender may do.
void PunEventHandler::ProcessOnEvent(uint8_t eventCode, const Value& content, int32_t senderId) {
    MemberPtr sender;
    if (m_client)
        if (auto room = m_client->CurrentRoom()) sender = room->GetMember(senderId);
    ProcessOnEvent(eventCode, content, sender);
}

// A room whose master id is 0 has no master to match, so the comparison cannot succeed there.
bool PunEventHandler::IsFromMaster(const MemberPtr& sender) const {
    if (!sender || !m_client) return false;
    auto room = m_client->CurrentRoom();
    return room && room->MasterClientId() != 0 && room->MasterClientId() == sender->ActorNumber();
}

// Without SeatOwners nobody owns a seat, and moves are left to the master client. An empty owner
// id matches no one; otherwise a sender with an empty user id would own that seat.
bool PunEventHandler::OwnsSeat(const MemberPtr& sender, int32_t seatNo) const {
    if (!sender || !SeatOwners) return false;
    const std::optional<std::string> owner = SeatOwners->SeatOwnerUserId(seatNo);
    return owner && !owner->empty() && *owner == sender->UserId();
}

// With 6 seats, 1 to 6 pass, and 0 as well when allowNone is set; 7 throws. While the seat count
// is unknown (0) only the lower bound holds, so early events are not refused for lack of a count.
void PunEventHandler::CheckSeat(uint8_t code, int32_t seatNo, bool allowNone) const {
    const int32_t seatCount = SeatOwners ? SeatOwners->SeatCount() : 0;
    const int32_t high = seatCount > 0 ? seatCount : INT32_MAX;
    if (seatNo < (allowNone ? 0 : 1) || seatNo > high)
        throw BadEvent(fmt::format("event {}: seat {} is not a seat of the table", code, seatNo));
}

// Warns once for each pair of event code and actor; later drops of that pair are silent, even for
// another reason. This keeps a client that repeats a refused event from filling the log. Senders
// that are not in the room share actor 0.
void PunEventHandler::Drop(uint8_t code, const MemberPtr& sender, const char* reason) {
    const int32_t actor = ActorOf(sender);
    if (!m_warned.insert({code, actor}).second) return;
    player().Log().LogWarning(
        fmt::format("PunEventHandler: event {} from actor {} dropped: {}", code, actor, reason));
}

// The outer edge for failures: a bad payload is logged here and ends this event alone, so the next
// one is decoded as usual. It also keeps a decoding failure from reaching the send method when the
// event is handled locally.
void PunEventHandler::ProcessOnEvent(uint8_t eventCode, const Value& content, const MemberPtr& sender) {
    try {
        Decode(eventCode, content, sender);
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "PunEventHandler.ProcessOnEvent");
    }
}

// Most cases read every field first, then check ranges and the sender's right, and call the
// listener last, so a refused event has changed nothing. A malformed payload or a seat out of
// range throws and is logged by ProcessOnEvent, while a sender without the right goes to Drop. The
// checks run even when no listener is set.
void PunEventHandler::Decode(uint8_t code, const Value& content, const MemberPtr& sender) {
    IPunEventHandlerCallbacks* listener = EventHandlerListener;
    // A move about a seat: its owner, or the master client for bots, the dealer and time-outs.
    const auto seatMove = [&](int32_t seatNo) {
        // Throws for a number outside the table before any owner is asked for, so the game is not
        // queried about a seat it does not have.
        CheckSeat(code, seatNo, false);
        if (IsFromMaster(sender) || OwnsSeat(sender, seatNo)) return true;
        Drop(code, sender, "the seat is not the sender's");
        return false;
    };
    const auto masterOnly = [&] {
        if (IsFromMaster(sender)) return true;
        Drop(code, sender, "the sender is not the master client");
        return false;
    };

    switch (code) {
        case EvPlaceBet: {
            const Table& t = PayloadTable(code, content);
            const int32_t seatNo = ReadInt(code, t, "s");
            const int64_t bet = ReadLong(code, t, "b");
            const int64_t unit = ReadLong(code, t, "u");
            // Optional: a bet without "t" has target 0, but a "t" of the wrong type still refuses
            // the event.
            const int32_t target = t.Has("t") ? ReadInt(code, t, "t") : 0;
            if (!seatMove(seatNo)) return;
            if (listener) listener->OnPlaceBet(seatNo, bet, unit, target);
            return;
        }
        case EvPlayCard: {
            const Table& t = PayloadTable(code, content);
            const int32_t seatNo = ReadInt(code, t, "s");
            const CardList hand = ReadCards(code, t, "hc");
            const CardList selected = ReadCards(code, t, "c");
            std::optional<CardList> notSelected;
            // A missing "c2" reaches the listener as null and a present one as a list, possibly
            // empty. The list is a local of this case, so a listener that keeps it must copy it.
            if (t.Has("c2")) notSelected = ReadCards(code, t, "c2");
            if (!seatMove(seatNo)) return;
            if (listener)
                listener->OnPlayCards(seatNo, hand, selected, notSelected ? &*notSelected : nullptr);
            return;
        }
        case EvPlaceSideBet: {
            const Table& t = PayloadTable(code, content);
            const Value& d = t.Get("d");
            // Null or absent is allowed, any other type is not. A side bet without a user id can
            // then pass only when the master client sent it.
            if (!d.IsNull() && !d.AsString()) Missing(code, "d", "a string");
            const std::string* uid = d.AsString();
            const int32_t target = ReadInt(code, t, "t");
            // Checked on the raw number, before the cast below, so a value that belongs to no
            // target group does not reach the listener as an enum.
            if (SideBetTargetGroup(target) == 0)
                throw BadEvent(fmt::format("event {}: {} is not a side-bet target", code, target));
            const float payout = ReadFloat(code, t, "p");
            const int64_t bet = ReadLong(code, t, "b");
            const int64_t unit = ReadLong(code, t, "u");
            // A side bet belongs to a user and not to a seat, so the sender's user id is compared
            // with the one in the payload in place of the seat check. The master may place one for
            // anybody.
            if (!IsFromMaster(sender) && !(sender && uid && !uid->empty() && *uid == sender->UserId())) {
                Drop(code, sender, "the side bet is not the sender's");
                return;
            }
            if (listener)
                listener->OnPlaceSideBet(uid, static_cast<SideBetTarget>(target), payout, bet, unit);
            return;
        }
        case EvAskAction: {
            const Table& t = PayloadTable(code, content);
            const int32_t seatNo = ReadInt(code, t, "s");
            const int32_t action = ReadInt(code, t, "a");
            const int32_t token = ReadInt(code, t, "t");
            // The seat is checked before the sender, so a wrong seat is an error even in an event
            // from the master.
            CheckSeat(code, seatNo, false);
            if (!masterOnly()) return;
            if (listener) listener->OnAskAction(seatNo, action, token);
            return;
        }
        case EvRespondAction: {
            const Table& t = PayloadTable(code, content);
            const int32_t seatNo = ReadInt(code, t, "s");
            const int32_t action = ReadInt(code, t, "a");
            const int32_t handIndex = ReadInt(code, t, "i");
            const int32_t token = ReadInt(code, t, "t");
            // Valid indexes run from 0 to MAX_HAND_COUNT - 1.
            if (handIndex < 0 || handIndex >= MAX_HAND_COUNT)
                throw BadEvent(fmt::format("event {}: hand index {} is out of range", code, handIndex));
            const Table* extra = nullptr;
            if (const Value* d = t.Find("d"); d && !d->IsNull()) {
                extra = d->AsTable();
                if (!extra) Missing(code, "d", "a key-value table");
                // Listeners need to test only for null to know that there is no extra data.
                if (extra->Empty()) extra = nullptr;
            }
            if (!seatMove(seatNo)) return;
            if (listener) listener->OnRespondAction(seatNo, action, handIndex, token, extra);
            return;
        }
        case EvCloseCards: {
            const Table& t = PayloadTable(code, content);
            const int32_t seatNo = ReadInt(code, t, "s");
            if (!seatMove(seatNo)) return;
            if (listener) listener->OnCloseCards(seatNo);
            return;
        }
        case EvUpdateDeckCards: {
            const Table& t = PayloadTable(code, content);
            const std::vector<int32_t> values = ReadCardValues(code, t, "c");
            const int32_t dealt = ReadInt(code, t, "dc");
            // Despite its name on the callback, this number is handled as a count of dealt cards.
            // For a shoe of 52 values, 0 to 52 pass, 52 meaning that all are dealt, and 53 throws.
            // The sign is tested first because a negative number cast to size_t would become huge.
            if (dealt < 0 || static_cast<size_t>(dealt) > values.size())
                throw BadEvent(
                    fmt::format("event {}: dealt count {} for a shoe of {}", code, dealt, values.size()));
            if (!masterOnly()) return;
            if (listener) listener->OnUpdateDeckCards(values, dealt);
            return;
        }
        case EvRelayStateMachineEvent: {
            const std::string* name = content.AsString();
            // This comes before the own-copy rule because that rule would accept the name from any
            // client handling its own event. A payload that is not a string skips this test and
            // later reaches the listener as null.
            if (name && IsMasterRelayedEvent(*name) && !masterOnly()) return;
            // Every client runs the same steps and relays its own copy, so a graph needs no other
            // client's copy than the master's; taking them would let any client move every graph on.
            const bool ownCopy = sender && m_client && sender->ActorNumber() == m_client->LocalActorNumber();
            // With actor 1 as master, actor 2 accepts an ordinary step from 1 or from itself and
            // drops the copy of actor 3. On the master itself both tests hold.
            if (!ownCopy && !IsFromMaster(sender)) {
                Drop(code, sender, "the sender is neither this client nor the master client");
                return;
            }
            // Which copy moved this client's graph on: the trail of a client that ran ahead.
            if (name)
                player().Log().Log(fmt::format("PunEventHandler: graph event \"{}\" from actor {}{}", *name,
                                               ActorOf(sender), ownCopy ? " (own copy)" : ""));
            if (listener) listener->OnRelayStateMachineEvent(name);
            return;
        }
        case EvRoomLockSeatEvent: {
            const Table& t = PayloadTable(code, content);
            const int32_t seatNo = ReadInt(code, t, "s");
            CheckSeat(code, seatNo, true);  // seat 0: the lock is given up
            if (listener) listener->OnLockSeat(sender, seatNo);
            return;
        }
        case EvRoomSitDownEvent: {
            const Table& t = PayloadTable(code, content);
            const int32_t seatNo = ReadInt(code, t, "s");
            const int64_t chips = ReadLong(code, t, "c");
            const bool r1 = ReadBool(code, t, "r1");
            const bool r2 = ReadBool(code, t, "r2");
            // Unlike a lock, sitting down needs a real seat, so 0 is refused.
            CheckSeat(code, seatNo, false);
            if (listener) listener->OnSitDown(sender, seatNo, chips, r1, r2);
            return;
        }
        case EvRoomDisplayPlayersEvent: {
            // The sender is checked first here, so a payload from anyone else is not looked at.
            if (!masterOnly()) return;
            const std::string* title = nullptr;
            std::optional<std::vector<Table>> players;
            // Here the payload may be something other than a table, or lack "s"; the listener then
            // gets null for both arguments. The players under "gp" are read only when a title is
            // present.
            if (const Table* t = content.AsTable(); t && t->Has("s")) {
                title = t->GetString("s");
                if (!title) Missing(code, "s", "a string");
                if (t->Has("gp")) {
                    players = t->Get("gp").AsTables();
                    if (!players) Missing(code, "gp", "an array of key-value tables");
                }
            }
            // The player list lives in this case only, so the pointer is good for the length of
            // the call.
            if (listener) listener->OnDisplayPlayers(title, players ? &*players : nullptr);
            return;
        }
        case EvRoomStandUpEvent: {
            const Table& t = PayloadTable(code, content);
            const int32_t seatNo = ReadInt(code, t, "s");
            const int64_t chips = ReadLong(code, t, "c");
            // The seat must be a real one here too, since 0 has a meaning for locks only.
            CheckSeat(code, seatNo, false);
            if (listener) listener->OnStandUp(sender, seatNo, chips);
            return;
        }
        default:
            return;  // 154, 50 and other features' codes
    }
}
