// The room event protocol between the clients of a table: payloads on the wire, the short-cut when a
// client is alone, who may send what, and the decoder's reading of every event.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "RoomsTestSupport.h"
#include "tests/support/StrictMode.h"

namespace rooms_test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// "key:type,..." of a table payload; the type name of any other payload.
std::string Shape(const Value& v) {
    // A payload that is no table has no keys to list, so a relayed name comes out as plain
    // "string".
    const Table* t = v.AsTable();
    if (!t) return ValueTypeName(v.Type());
    std::string s;
    // Entries are written in the order the table yields them, without sorting, so a comparison
    // with an expected shape checks the key order as well as the types.
    for (const auto& e : *t) {
        s += (s.empty() ? "" : ",") + e.key.ToString() + ":" + ValueTypeName(e.value.Type());
        // The element type is read from the first element, so an empty array shows as bare
        // "array". That is why a play without a second selection reads "c2:array" while its hand
        // reads "hc:array<int32>".
        if (const Array* a = e.value.AsArray(); a && !a->empty())
            s += std::string("<") + ValueTypeName((*a)[0].Type()) + ">";
    }
    return s;
}

// Records what a client receives as code and shape, before the decoder's reading of it matters;
// closing seat 2 leaves "56 s:int32". The tests keep it as a local and register its address, so
// each of them removes it from the client before it goes out of scope.
struct Wire : IRealtimeListener {
    std::vector<std::string> events;
    void OnEvent(uint8_t code, const Value& payload, int32_t) override {
        events.push_back(std::to_string(code) + " " + Shape(payload));
    }
};

CardList Hand(std::initializer_list<int32_t> values) {
    return Card::FromValues(values);
}

TEST_F(RoomsTest, EveryEventTravelsWithItsExactTypesInTheListedKeyOrder) {
    Phone& a = Join();
    // The second client is needed for the game events to travel: with a alone in the room they
    // would run inside the send and nothing would reach the wire.
    Phone& b = Join();
    Wire wire;
    b.client->AddListener(&wire);
    PlayerScope scope(a.player());
    // The asks, the shoe updates and CMD_NEW_GAME are sent only by the master client, so the table
    // below would come up short from another sender.
    ASSERT_TRUE(a.client->IsMasterClient());
    PunEventHandler& h = *a.handler;
    // Goes out as the d entry of a response. A null extra still travels as a table, which is why
    // both responses share one shape, and the decoder turns that empty table back into "none".
    const Table extra{{"s", true}};
    const CardList hand = Hand({102, 214, 999});
    const CardList selected = Hand({102});

    // The senders capture the handler, the hands and the extra table by reference, so those locals
    // have to outlive the loop that calls them.
    const struct {
        std::function<void()> send;
        std::string shape;
    } cases[] = {
        {[&] { h.SendGameCommand_PlaceBet(1, 500, 10, 0); }, "51 s:int32,b:int64,u:int64,t:int32"},
        {[&] { h.SendGameCommand_PlayCards(1, hand, selected, nullptr); },
         "52 s:int32,hc:array<int32>,c:array<int32>,c2:array"},
        {[&] { h.SendGameCommand_PlaceSideBet("u1", SideBetTarget::TIE, 8.0f, 100, 1); },
         "53 d:string,t:int32,p:float32,b:int64,u:int64"},
        {[&] { h.SendGameCommand_AskAction(1, PunEventHandler::ASK_ACTION_PLAY, 7); },
         "54 s:int32,a:int32,t:int32"},
        {[&] { h.SendGameCommand_RespondAction(1, 1, 0, 7, &extra, false); },
         "55 s:int32,a:int32,i:int32,d:table,t:int32"},
        {[&] { h.SendGameCommand_RespondAction(1, 2, 1, 7, nullptr, true); },
         "55 s:int32,a:int32,i:int32,d:table,t:int32"},
        {[&] { h.SendGameCommand_CloseCards(2); }, "56 s:int32"},
        {[&] {
             // Two cards with one dealt: the wire carries the card list and dc, and the game's
             // record shows the number of cards and then dc, "Deck 2 1".
             h.SendGameCommand_UpdateDeckCards({102, 103}, 1);
         },
         "57 c:array<int32>,dc:int32"},
        {[&] { h.SendGameCommand_RelayStateMachineEvent("CMD_NEW_GAME", false); }, "151 string"},
        {[&] { h.SendRoomCommand_LockSeat(1); }, "152 s:int32"},
        {[&] { h.SendRoomCommand_SitDown(1, 5000, true, false); }, "153 s:int32,c:int64,r1:bool,r2:bool"},
        {[&] { h.SendRoomCommand_DisplayPlayers("Sync", nullptr); }, "155 s:string"},
        {[&] { h.SendRoomCommand_StandUp(1, 4000); }, "156 s:int32,c:int64"},
    };
    // Pumping and clearing after each send ties one event to one call, so a send that raised two
    // events or none fails on its own case. The master's game calls are left to pile up and are
    // compared in sending order after the loop.
    for (const auto& c : cases) {
        c.send();
        Pump();
        EXPECT_THAT(wire.events, ElementsAre(c.shape));
        wire.events.clear();
    }
    b.client->RemoveListener(&wire);
    // The master's own client decoded every one of them (its own seats count as the master's).
    EXPECT_THAT(a.game->Take(),
                ElementsAre("Bet 1 500 10 0 IPunEventHandlerCallbacks", "Play 1 [102,214,999] [102] []",
                            "SideBet u1 3 8 100 1", "Ask 1 2 7", "Respond 1 1 0 7 {\"s\":true}",
                            "Respond 1 2 1 7 none", "Close 2", "Deck 2 1", "Relay CMD_NEW_GAME", "Lock u1 1",
                            "SitDown u1 1 5000 true false", "Display Sync none", "StandUp u1 1 4000"));
}

// Take is called straight after each game send with no pump between, so a recorded call proves
// that the handler ran before the send returned. The room commands leave the record empty until
// the pump, even with nobody else in the room.
TEST_F(RoomsTest, AloneTheGameEventsRunInsideTheSendWhileRoomCommandsWaitForTheService) {
    Phone& a = Join();
    Wire wire;
    a.client->AddListener(&wire);
    PlayerScope scope(a.player());

    a.handler->SendGameCommand_PlaceBet(1, 500, 10, 0);
    EXPECT_THAT(a.game->Take(), ElementsAre("Bet 1 500 10 0 IPunEventHandlerCallbacks"));
    a.handler->SendGameCommand_RelayStateMachineEvent("CMD_DECIDE_DEALER_OK", false);
    EXPECT_THAT(a.game->Take(), ElementsAre("Relay CMD_DECIDE_DEALER_OK"));
    // The last sent name is kept on the short-cut path too, where the relay never reaches the
    // service.
    EXPECT_EQ(a.handler->LastSendStateMachineEvent, "CMD_DECIDE_DEALER_OK");

    a.handler->SendRoomCommand_LockSeat(2);
    a.handler->SendRoomCommand_SitDown(2, 5000, false, true);
    a.handler->SendRoomCommand_StandUp(2, 100);
    EXPECT_THAT(a.game->Take(), IsEmpty());
    Pump();
    EXPECT_THAT(a.game->Take(), ElementsAre("Lock u1 2", "SitDown u1 2 5000 false true", "StandUp u1 2 100"));
    // Only the room commands went through the service.
    EXPECT_THAT(wire.events,
                ElementsAre("152 s:int32", "153 s:int32,c:int64,r1:bool,r2:bool", "156 s:int32,c:int64"));
    a.client->RemoveListener(&wire);
}

TEST_F(RoomsTest, GameEventsOutsideARoomRaiseAnErrorToTheCaller) {
    // The false argument leaves the client outside a room. The two kinds of send then differ: a
    // game event throws std::logic_error to its caller, while a room command returns normally and
    // has no effect on the game.
    Phone& a = Join(NiuNiuGameType::BATTLE, false);
    PlayerScope scope(a.player());
    EXPECT_THROW(a.handler->SendGameCommand_PlaceBet(1, 500, 10, 0), std::logic_error);
    a.handler->SendRoomCommand_SitDown(1, 5000, true, true);  // refused by the service, quietly
    EXPECT_THAT(a.game->Take(), IsEmpty());
}

TEST_F(RoomsTest, OnlyTheMasterClientRelaysMasterNamesAndAsksOrUpdatesTheShoe) {
    Phone& a = Join();
    Phone& b = Join();
    {
        PlayerScope scope(b.player());
        ASSERT_FALSE(b.client->IsMasterClient());
        // The sends from here down to ONE_PLAYER leave no trace in either game. For a relay, true
        // as the last argument limits it to the master client: CMD_PLAYER_BET_OK with true is held
        // back here, although b's own graph would take that name had it been sent.
        b.handler->SendGameCommand_RelayStateMachineEvent("CMD_NEW_GAME", false);
        b.handler->SendGameCommand_RelayStateMachineEvent("CMD_PLAYER_BET_OK", true);
        b.handler->SendGameCommand_AskAction(1, 1, 1);
        b.handler->SendGameCommand_UpdateDeckCards({102}, 0);
        b.handler->SendGameCommand_RespondAction(1, 2, 0, 1, nullptr, true);
        b.handler->SendRoomCommand_DisplayPlayers("x", nullptr);
        b.handler->SendGameCommand_RelayStateMachineEvent("ONE_PLAYER", false);  // the master's count only
        b.handler->SendGameCommand_RelayStateMachineEvent("CMD_DECIDE_DEALER_OK", false);  // anyone may
        EXPECT_EQ(b.handler->LastSendStateMachineEvent, "CMD_DECIDE_DEALER_OK");
    }
    {
        PlayerScope scope(a.player());
        // The same flag lets the master's relays through, so both names show up in both games
        // below.
        a.handler->SendGameCommand_RelayStateMachineEvent("CMD_SHUFFLE_CARDS_OK", true);
        a.handler->SendGameCommand_RelayStateMachineEvent("CMD_NEW_GAME_OK", true);
    }
    Pump();
    // b's own copy of its relay reaches its own graph; a takes relayed names from the master only.
    EXPECT_THAT(a.game->Take(), ElementsAre("Relay CMD_SHUFFLE_CARDS_OK", "Relay CMD_NEW_GAME_OK"));
    EXPECT_THAT(b.game->Take(), ElementsAre("Relay CMD_DECIDE_DEALER_OK", "Relay CMD_SHUFFLE_CARDS_OK",
                                            "Relay CMD_NEW_GAME_OK"));
}

// A relayed graph event moves a graph only when it is the graph's own client's copy or the master's:
// a player's forged "all bets in" must not move the others' rounds on, and the seated-player counts
// are the master's alone.
TEST_F(RoomsTest, RelayedNamesAreTakenOnlyFromTheOwnClientOrTheMaster) {
    // The first phone to join is the master client; b and c are ordinary players.
    Phone& master = Join();
    Phone& b = Join();
    Phone& c = Join();
    // Each case lists the phones whose game must see the name. An ordinary player's name is taken
    // by that player alone, and the player counts have no takers at all when a player sends them,
    // not even the sender.
    const struct {
        const char* name;
        Phone* sender;
        std::vector<Phone*> takers;
    } cases[] = {
        {"CMD_PLAYER_BET_OK", &b, {&b}},
        {"CMD_DECIDE_WINNERS_OK", &c, {&c}},
        {"FEW_PLAYERS", &b, {}},
        {"NO_PLAYER", &c, {}},
        {"CMD_PLAYER_BET_OK", &master, {&master, &b, &c}},
        {"ONE_PLAYER", &master, {&master, &b, &c}},
    };
    for (const auto& k : cases) {
        // Raising the event on the client goes around the handler's own checks on sending, so what
        // is tested is the receiving side's choice. The numeric code 151 is the one the relay
        // uses.
        ASSERT_TRUE(k.sender->client->RaiseEvent(151, Value(k.name))) << k.name;
        Pump();
        // Every phone is emptied in every round, the sender's included, so a call that slipped
        // through cannot be mistaken for one of the next case.
        for (auto& p : phones) {
            const bool takes = std::find(k.takers.begin(), k.takers.end(), p.get()) != k.takers.end();
            if (takes)
                EXPECT_THAT(p->game->Take(), ElementsAre(std::string("Relay ") + k.name))
                    << k.name << " on " << p->userId;
            else
                EXPECT_THAT(p->game->Take(), IsEmpty()) << k.name << " reached " << p->userId;
        }
    }
    // The master dropped two events from b, CMD_PLAYER_BET_OK and FEW_PLAYERS. Both have code 151
    // and the same sender, so they share one warning.
    EXPECT_EQ(master.Warnings(fmt::format("event 151 from actor {} dropped", b.client->LocalActorNumber())),
              1u);
}

TEST_F(RoomsTest, IsMasterEventNamesExactlyTheFiveMasterCommands) {
    for (const char* name : {"CMD_NEW_GAME", "CMD_SHUFFLE_CARDS_OK", "SIDE_BET_ROUND_0_OK",
                             "SIDE_BET_ROUND_1_OK", "SIDE_BET_ROUND_2_OK"})
        EXPECT_TRUE(PunEventHandler::IsMasterEvent(name)) << name;
    // The whole name has to match, case included: a lower-case spelling, a longer name that starts
    // with a master command, a trailing space and the empty string are all refused. The names a
    // receiver refuses from players go beyond this list, since the count names and
    // CMD_END_ROUNDS_GAME are dropped as well.
    for (const char* name : {"cmd_new_game", "CMD_NEW_GAME_OK", "CMD_NEW_GAME ", "", "CMD_BEGIN_ROUNDS_GAME"})
        EXPECT_FALSE(PunEventHandler::IsMasterEvent(name)) << name;
}

// A forged event from a client that does not own what it is about, or is not the master client,
// is dropped on every client (the sender's own included) and logged once per code and sender (so two
// forgeries of one code by one sender, in the same case or in two, leave one warning).
TEST_F(RoomsTest, ForgedEventsAreDroppedOnEveryClientAndTheTableGoesOn) {
    Phone& master = Join();
    Phone& b = Join();
    Phone& c = Join();
    // Seat 1 belongs to b and seat 2 to c. The map is set on every phone because each client
    // judges an incoming seat event by its own view of who owns the seat.
    for (auto& p : phones) p->game->owners = {{1, b.userId}, {2, c.userId}};

    // The payloads are well formed, so a drop comes from who sent them and not from how they read.
    // They are raised directly on the client, past the handler's checks on sending.
    const struct {
        const char* what;
        Phone* sender;
        uint8_t code;
        Value payload;
    } cases[] = {
        {"a bet for another's seat", &c, 51,
         Table{{"s", 1}, {"b", int64_t(500)}, {"u", int64_t(1)}, {"t", 0}}},
        {"a bet for an empty seat", &b, 51, Table{{"s", 2}, {"b", int64_t(500)}, {"u", int64_t(1)}}},
        {"a play for another's seat", &c, 52,
         Table{{"s", 1}, {"hc", Value::FromInt32s({102})}, {"c", Value::FromInt32s({})}}},
        {"a side bet for another user", &c, 53,
         Table{{"d", "u2"}, {"t", 1}, {"p", 1.0f}, {"b", int64_t(100)}, {"u", int64_t(1)}}},
        {"a side bet without a user", &c, 53,
         Table{{"t", 1}, {"p", 1.0f}, {"b", int64_t(100)}, {"u", int64_t(1)}}},
        {"an ask from a player", &b, 54, Table{{"s", 1}, {"a", 1}, {"t", 9}}},
        {"a move for another's seat", &c, 55, Table{{"s", 1}, {"a", 2}, {"i", 0}, {"d", Table{}}, {"t", 9}}},
        {"closing another's cards", &b, 56, Table{{"s", 2}}},
        {"a shoe from a player", &b, 57, Table{{"c", Value::FromInt32s({102, 103})}, {"dc", 0}}},
        {"a master command from a player", &b, 151, Value("CMD_NEW_GAME")},
        {"a side-bet round from a player", &c, 151, Value("SIDE_BET_ROUND_1_OK")},
        {"a rounds command from a player", &b, 151, Value("CMD_END_ROUNDS_GAME")},
        {"a redraw from a player", &c, 155, Table{{"s", "x"}, {"gp", Value::FromTables({Table{}})}}},
    };
    for (const auto& k : cases) {
        // Each forgery is sent twice, yet the warning count must stay at 1. The count is not reset
        // between cases: c sends code 53 in two cases, four events in all, and every phone still
        // holds a single warning for that code and sender.
        for (int twice = 0; twice < 2; ++twice)
            ASSERT_TRUE(k.sender->client->RaiseEvent(k.code, k.payload)) << k.what;
        Pump();
        for (auto& p : phones) {
            EXPECT_THAT(p->game->Take(), IsEmpty()) << k.what << " reached " << p->userId;
            EXPECT_EQ(p->Warnings(fmt::format("event {} from actor {} dropped", k.code,
                                              k.sender->client->LocalActorNumber())),
                      1u)
                << k.what << " on " << p->userId;
        }
    }
    // A forged event is logged as a warning; an error entry would mean that it was treated as a
    // failure.
    EXPECT_EQ(master.player().Log().Count(LogLevel::Error), 0u);

    // The table goes on: owners' own moves and the master acting for a seat are applied everywhere.
    {
        // b owns seat 1 and is user u2, so both sends pass the ownership checks. They also show
        // that earlier drops do not shut a sender out: b's bets are applied although its forged
        // events were refused.
        PlayerScope scope(b.player());
        b.handler->SendGameCommand_PlaceBet(1, 500, 1, 0);
        b.handler->SendGameCommand_PlaceSideBet("u2", SideBetTarget::LEFT_WIN, 1.0f, 10, 1);
    }
    {
        PlayerScope scope(master.player());
        master.handler->SendGameCommand_CloseCards(2);  // a time-out
    }
    Pump();
    // b's events were raised before the master's, and each phone has to apply the three in that
    // same order.
    for (auto& p : phones)
        EXPECT_THAT(p->game->Take(),
                    ElementsAre("Bet 1 500 1 0 IPunEventHandlerCallbacks", "SideBet u2 1 1 10 1", "Close 2"));
}

TEST_F(RoomsTest, MasterOnlyEventsFollowTheMasterAtTheTimeTheyAreDecoded) {
    Phone& a = Join();
    Phone& b = Join();
    const Table ask{{"s", 1}, {"a", 1}, {"t", 3}};
    // a asks, then hands the master role to b, then asks again; b asks after the hand-over.
    ASSERT_TRUE(a.client->RaiseEvent(54, ask));
    // The hand-over is queued between the asks with no pump in between, so each client meets the
    // old master's ask, the change of master and the later asks in sequence.
    ASSERT_TRUE(a.client->SetMasterClient(b.client->LocalActorNumber()));
    // This ask repeats the first one, but a is no longer the master when it is decoded. Three asks
    // are raised and two arrive, with "Ask 1 1 3" appearing once on both phones, a's own included.
    ASSERT_TRUE(a.client->RaiseEvent(54, ask));
    ASSERT_TRUE(b.client->RaiseEvent(54, Table{{"s", 2}, {"a", 2}, {"t", 4}}));
    Pump();
    for (Phone* p : {&a, &b})
        EXPECT_THAT(p->game->Take(), ElementsAre("Ask 1 1 3", "Ask 2 2 4")) << p->userId;
}

// The decoder's reading of single payloads, from the master client (so only the reading is tested).
TEST_F(RoomsTest, TheDecoderReadsEachPayloadByItsExactTypes) {
    // A single client in the room is its master, so the checks on the sender pass for these
    // payloads.
    Phone& a = Join();
    PlayerScope scope(a.player());
    const MemberPtr self = a.client->LocalPlayer();
    // Types are matched exactly, with no widening: an int32 amount where an int64 is due is
    // malformed, and so is an int64 seat. Ranges count as well. Bets take seats 1 and 2 and a
    // response takes hands 0 and 1, while the seat lock also accepts 0. The dealt count runs from
    // 0 to the number of cards, so three cards with dc 3 pass and one card with dc 2 does not.
    const struct {
        const char* what;
        uint8_t code;
        Value payload;
        std::string call;  // empty: nothing reaches the table game
        // Separates two ways of reaching no call. A malformed payload reports one error, while a
        // code that is not handled here, or a 151 that is no string, is passed over without one.
        bool malformed = false;
    } cases[] = {
        {"51 without t bets on target 0", 51, Table{{"s", 1}, {"b", int64_t(5)}, {"u", int64_t(1)}},
         "Bet 1 5 1 0 IPunEventHandlerCallbacks"},
        {"51 with b as int", 51, Table{{"s", 1}, {"b", 5}, {"u", int64_t(1)}, {"t", 0}}, "", true},
        {"51 with s as long", 51, Table{{"s", int64_t(1)}, {"b", int64_t(5)}, {"u", int64_t(1)}}, "", true},
        {"51 on seat 0", 51, Table{{"s", 0}, {"b", int64_t(5)}, {"u", int64_t(1)}}, "", true},
        {"51 past the last seat", 51, Table{{"s", 3}, {"b", int64_t(5)}, {"u", int64_t(1)}}, "", true},
        {"51 not a table", 51, Value(int32_t(1)), "", true},
        {"52 without c2", 52,
         Table{{"s", 2}, {"hc", Value::FromInt32s({102, 0})}, {"c", Value::FromInt32s({102})}},
         "Play 2 [102,0] [102] none"},
        {"52 with c2 empty", 52,
         Table{{"s", 2},
               {"hc", Value::FromInt32s({102})},
               {"c", Value::FromInt32s({})},
               {"c2", Value::FromInt32s({})}},
         "Play 2 [102] [] []"},
        {"52 without hc", 52, Table{{"s", 2}, {"c", Value::FromInt32s({})}}, "", true},
        {"52 with a value that is no card", 52,
         Table{{"s", 2}, {"hc", Value::FromInt32s({115})}, {"c", Value::FromInt32s({})}}, "", true},
        {"52 with hc of longs", 52,
         Table{{"s", 2}, {"hc", Value::FromInt64s({102})}, {"c", Value::FromInt32s({})}}, "", true},
        {"53 without d", 53, Table{{"t", 1}, {"p", 1.5f}, {"b", int64_t(2)}, {"u", int64_t(1)}},
         "SideBet none 1 1.5 2 1"},
        {"53 with p as double", 53,
         Table{{"d", "u1"}, {"t", 1}, {"p", 1.5}, {"b", int64_t(2)}, {"u", int64_t(1)}}, "", true},
        {"53 on no target", 53,
         Table{{"d", "u1"}, {"t", 4}, {"p", 1.5f}, {"b", int64_t(2)}, {"u", int64_t(1)}}, "", true},
        {"54", 54, Table{{"s", 2}, {"a", 9}, {"t", -1}}, "Ask 2 9 -1"},
        {"55 with d empty", 55, Table{{"s", 1}, {"a", 1}, {"i", 1}, {"d", Table{}}, {"t", 2}},
         "Respond 1 1 1 2 none"},
        {"55 without d", 55, Table{{"s", 1}, {"a", 1}, {"i", 0}, {"t", 2}}, "Respond 1 1 0 2 none"},
        {"55 with d not a table", 55, Table{{"s", 1}, {"a", 1}, {"i", 0}, {"d", "x"}, {"t", 2}}, "", true},
        {"55 on a third hand", 55, Table{{"s", 1}, {"a", 1}, {"i", 2}, {"d", Table{}}, {"t", 2}}, "", true},
        {"55 on hand -1", 55, Table{{"s", 1}, {"a", 1}, {"i", -1}, {"d", Table{}}, {"t", 2}}, "", true},
        {"56", 56, Table{{"s", 2}}, "Close 2"},
        {"57", 57, Table{{"c", Value::FromInt32s({102, 999, 0})}, {"dc", 3}}, "Deck 3 3"},
        {"57 dealt past the shoe", 57, Table{{"c", Value::FromInt32s({102})}, {"dc", 2}}, "", true},
        {"57 dealt below 0", 57, Table{{"c", Value::FromInt32s({102})}, {"dc", -1}}, "", true},
        {"57 with a bad card", 57, Table{{"c", Value::FromInt32s({1402})}, {"dc", 0}}, "", true},
        {"151 not a string", 151, Table{{"s", "CMD_NEW_GAME"}}, ""},
        {"152 seat 0 gives the lock up", 152, Table{{"s", 0}}, "Lock u1 0"},
        {"152 below seat 0", 152, Table{{"s", -1}}, "", true},
        {"153 with r2 missing", 153, Table{{"s", 1}, {"c", int64_t(5)}, {"r1", true}}, "", true},
        {"153 past the last seat", 153, Table{{"s", 3}, {"c", int64_t(5)}, {"r1", true}, {"r2", true}}, "",
         true},
        {"155 a bare string", 155, Value("x"), "Display none none"},
        {"155 without s", 155, Table{{"gp", Value::FromTables({Table{}})}}, "Display none none"},
        {"155 with s and gp", 155, Table{{"s", "t"}, {"gp", Value::FromTables({Table{}, Table{}})}},
         "Display t 2"},
        {"155 with gp not tables", 155, Table{{"s", "t"}, {"gp", Value::FromInt32s({1})}}, "", true},
        {"156 with c as int", 156, Table{{"s", 1}, {"c", 5}}, "", true},
        {"154 is reserved", 154, Table{{"s", 1}}, ""},
        {"50 is no event", 50, Table{{"s", 1}}, ""},
        {"another feature's code", 200, Value("x"), ""},
    };
    for (const auto& c : cases) {
        // The expectation is set up before the call so that it catches the error reported during
        // it, and it is renewed for each case so that the counts do not mix.
        testing_support::ExpectErrors expected("PunEventHandler.ProcessOnEvent", c.malformed ? 1 : 0);
        // The decoder is called directly with the local member as sender. No service is involved,
        // so the result can be taken at once without a pump.
        a.handler->ProcessOnEvent(c.code, c.payload, self);
        if (c.call.empty())
            EXPECT_THAT(a.game->Take(), IsEmpty()) << c.what;
        else
            EXPECT_THAT(a.game->Take(), ElementsAre(c.call)) << c.what;
        // Checking the count also for well-formed cases makes sure that an ignored or accepted
        // payload reports nothing.
        EXPECT_EQ(expected.Seen(), c.malformed ? 1 : 0) << c.what;
    }
}

TEST_F(RoomsTest, AFailingHandlerGoesToTheFailureHookAndLaterEventsAreStillHandled) {
    Phone& a = Join();
    PlayerScope scope(a.player());
    // Makes the fake game fail when the bet reaches it, which tests the path after the payload has
    // been decoded.
    a.game->throwOnBet = true;
    {
        testing_support::ExpectErrors expected("PunEventConverter.OnPlaceBet");
        // Alone in the room the bet runs inside this send, yet the failure does not come out of
        // it: it is reported under the converter's name and the test carries on with the next
        // line. This differs from a send outside a room, which does throw to the caller.
        a.handler->SendGameCommand_PlaceBet(1, 5, 1, 0);
    }
    a.handler->SendGameCommand_CloseCards(1);
    // The failed bet left no record, so the close is the sole entry.
    EXPECT_THAT(a.game->Take(), ElementsAre("Close 1"));
}

TEST_F(RoomsTest, ASenderThatLeftPassesSeatCommandsWithoutASenderAndDropsMasterEvents) {
    Phone& a = Join();
    Phone& b = Join();
    // The sit-down and the leave are both raised before the pump, so a handles them in that order
    // and can still name u2 as the sender.
    ASSERT_TRUE(b.client->RaiseEvent(153, Table{{"s", 2}, {"c", int64_t(5)}, {"r1", true}, {"r2", true}}));
    ASSERT_TRUE(b.client->LeaveRoom());
    Pump();
    // a learnt of b's leave after the sit-down: the sender was still there.
    EXPECT_THAT(a.game->Take(), ElementsAre("SitDown u2 2 5 true true"));
    PlayerScope scope(a.player());
    // This passes an actor number instead of a member, and 99 matches nobody in the room. The seat
    // lock is still applied, with "none" in place of the user.
    a.handler->ProcessOnEvent(152, Table{{"s", 1}}, 99);
    // An ask needs the master as its sender, and an unknown actor cannot be shown to be that, so
    // it is dropped and the lock above stays the only call.
    a.handler->ProcessOnEvent(54, Table{{"s", 1}, {"a", 1}, {"t", 1}}, 99);
    EXPECT_THAT(a.game->Take(), ElementsAre("Lock none 1"));
}

}  // namespace
}  // namespace rooms_test
