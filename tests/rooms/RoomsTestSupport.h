/*
 * Gives the room tests a set of simulated phones whose table calls can be read back as text. Join
 * builds a phone, adds it to the fixture's list, connects it and, unless told otherwise, enters it
 * into the room. Pump then lets each client dispatch with its own Player current. The fake game
 * and the fake rounds helper append to one shared list, so game calls and relays keep their
 * relative order. Tests set the fake game's public fields to choose seats and owners, and empty
 * the list between steps with Take or ClearCalls.
 */
#pragma once
// Several phones at one table in one process: each a Player of its own with a realtime client on one
// shared service (virtual time), and a table object carrying the event handler, the converter, the
// round state and a fake table game that writes every call it gets as a line of text.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/NiuNiuBattleGame.h"
#include "engine/RoundsHelper.h"
#include "platform/core/Value.h"
#include "platform/realtime/Client.h"
#include "platform/realtime/Service.h"
#include "platform/runtime/Log.h"
#include "platform/runtime/Player.h"
#include "rooms/PunEventConverter.h"
#include "rooms/PunEventHandler.h"
#include "rooms/VORN_GameDataManager.h"
#include "rooms/VORN_RealtimeConnection.h"
#include "tests/support/TestPlayer.h"

namespace rooms_test {

using namespace platform;
using namespace platform::realtime;

// Cards are written by their server values, so two cards valued 3 and 17 give "[3,17]" and an
// empty list gives "[]".
inline std::string Cards(const CardList& cards) {
    std::string s = "[";
    for (size_t i = 0; i < cards.size(); ++i)
        s += (i ? "," : "") + std::to_string(Card::ServerValueOf(cards[i]));
    return s + "]";
}

class FakeRounds : public Cloneable<FakeRounds, RoundsHelper> {
public:
    // Not owned. Join points it at the game's list, and this must happen before the first relay
    // because the pointer is used unchecked.
    std::vector<std::string>* calls = nullptr;
    void OnRelayStateMachineEvent(const std::string& eventName) override {
        calls->push_back("Relay " + eventName);
    }
};

// The table game as the room layer sees it: seats 1 to seatCount, owned by the user ids in `owners`.
class FakeGame : public Cloneable<FakeGame, NiuNiuBattleGame> {
public:
    // FakeRounds keeps a pointer to this vector, so it has to be emptied in place and never
    // replaced by another object.
    std::vector<std::string> calls;
    int32_t seatCount = 2;
    std::map<int32_t, std::string> owners;
    FakeRounds* rounds = nullptr;
    // When set, a bet throws before it is recorded, so a test can check how the caller copes and
    // finds no "Bet" line for it.
    bool throwOnBet = false;

    int32_t SeatCount() const override { return seatCount; }
    // A seat without an entry in `owners` has no owner, which is reported as nullopt and not as an
    // empty id.
    std::optional<std::string> SeatOwnerUserId(int32_t seatNo) const override {
        auto it = owners.find(seatNo);
        return it == owners.end() ? std::nullopt : std::optional<std::string>(it->second);
    }
    RoundsHelper* GetRoundsHelper() override { return rounds; }

    void OnPlaceBet(int32_t seatNo, int64_t bet, int64_t unit, int32_t target,
                    const std::string& title) override {
        if (throwOnBet) throw std::runtime_error("bet handler failed");
        calls.push_back(fmt::format("Bet {} {} {} {} {}", seatNo, bet, unit, target, title));
    }
    // A null notSelected is written "none" while an empty list is written "[]", so a test can tell
    // the two apart.
    void OnPlayCards(int32_t seatNo, const CardList& cards, const CardList& selected,
                     const CardList* notSelected) override {
        calls.push_back(fmt::format("Play {} {} {} {}", seatNo, Cards(cards), Cards(selected),
                                    notSelected ? Cards(*notSelected) : "none"));
    }
    void OnPlaceSideBet(const std::string* uid, SideBetTarget target, float payout, int64_t bet,
                        int64_t unit) override {
        calls.push_back(fmt::format("SideBet {} {} {} {} {}", uid ? *uid : "none",
                                    static_cast<int32_t>(target), payout, bet, unit));
    }
    void OnAskAction(int32_t seatNo, int32_t action, int32_t token) override {
        calls.push_back(fmt::format("Ask {} {} {}", seatNo, action, token));
    }
    void OnRespondAction(int32_t seatNo, int32_t action, int32_t hand, int32_t token,
                         const Table* extra) override {
        calls.push_back(fmt::format("Respond {} {} {} {} {}", seatNo, action, hand, token,
                                    extra ? ToJsonText(*extra) : "none"));
    }
    void OnCloseCards(int32_t seatNo) override { calls.push_back(fmt::format("Close {}", seatNo)); }
    // Only the number of values is recorded, so a test on this line can't notice a wrong card in
    // the deck.
    void OnUpdateDeckCards(const std::vector<int32_t>& values, int32_t dealt) override {
        calls.push_back(fmt::format("Deck {} {}", values.size(), dealt));
    }
    void OnPlayerLockSeat(const MemberPtr& sender, int32_t seatNo) override {
        calls.push_back(fmt::format("Lock {} {}", Who(sender), seatNo));
    }
    void OnPlayerSitDown(const MemberPtr& sender, int32_t seatNo, int64_t chips, bool r1, bool r2) override {
        calls.push_back(fmt::format("SitDown {} {} {} {} {}", Who(sender), seatNo, chips, r1, r2));
    }
    void OnPlayerStandUp(const MemberPtr& sender, int32_t seatNo, int64_t chips) override {
        calls.push_back(fmt::format("StandUp {} {} {}", Who(sender), seatNo, chips));
    }
    using NiuNiuBattleGame::DisplayPlayers;
    // The using line above keeps the base's other overloads reachable, which this override would
    // hide. Null players give "none", an empty list gives "0".
    void DisplayPlayers(const std::string& title, const std::vector<Table>* players) override {
        calls.push_back(fmt::format("Display {} {}", title.empty() ? "none" : title,
                                    players ? std::to_string(players->size()) : "none"));
    }

    // Hands over the lines so far and leaves the list empty, so the next Take shows only what came
    // after this one.
    std::vector<std::string> Take() { return std::exchange(calls, {}); }

private:
    static std::string Who(const MemberPtr& m) { return m ? m->UserId() : "none"; }
};

// One phone: its own Player, client and table object. The client outlives the Player's scene.
struct Phone {
    // Declared before `tp` because members are destroyed in reverse order: the scene goes first,
    // while the client it was attached to still exists. Swapping the two would reverse that.
    std::unique_ptr<Client> client;
    std::unique_ptr<testing_support::TestPlayer> tp;
    // This and the pointers below do not own anything. They are filled while the scene loads and
    // are valid only as long as `tp`.
    FakeGame* game = nullptr;
    PunEventHandler* handler = nullptr;
    PunEventConverter* converter = nullptr;
    VORN_GameDataManager* data = nullptr;
    std::string userId;

    Player& player() { return tp->player(); }
    // Counts matching warning entries, not occurrences: an entry holding the fragment twice counts
    // once.
    size_t Warnings(const std::string& fragment) {
        size_t n = 0;
        for (const auto& e : player().Log().Entries(LogLevel::Warning))
            if (e.text.find(fragment) != std::string::npos) ++n;
        return n;
    }
};

class RoomsTest : public ::testing::Test {
protected:
    // Each phone signs in with the token "id:<user id>"; the identity check itself is the realtime
    // service's own test.
    std::shared_ptr<Service> service = std::make_shared<Service>([] {
        ServiceOptions options;
        options.verifier = [](const std::string& token) -> std::optional<std::string> {
            // The bare prefix has exactly three characters and is refused too, so an accepted
            // token carries a non-empty id: "id:u1" gives "u1".
            if (token.rfind("id:", 0) != 0 || token.size() == 3) return std::nullopt;
            return token.substr(3);
        };
        return options;
    }());
    // Held by pointer so that a Phone keeps its address when the vector grows; Join hands out
    // references that tests keep across further joins.
    std::vector<std::unique_ptr<Phone>> phones;

    void SetUp() override { service->Advance(0); }
    // Popping one at a time fixes the order, which the standard leaves open for clearing a vector.
    void TearDown() override {
        while (!phones.empty()) phones.pop_back();  // the last made goes first
    }

    // A phone with user id "u<n>", connected, in room "t", everything dispatched.
    Phone& Join(NiuNiuGameType type = NiuNiuGameType::BATTLE, bool inRoom = true) {
        auto phone = std::make_unique<Phone>();
        Phone& p = *phone;
        // Counted before the phone is added, so the first is "u1" and the second "u2".
        p.userId = fmt::format("u{}", phones.size() + 1);
        p.client = std::make_unique<Client>(service);
        p.tp = std::make_unique<testing_support::TestPlayer>();
        // Attached before Load, so the client is already in place when the table's components are
        // created.
        VORN_RealtimeConnection::Attach(p.client.get());
        p.tp->Load([&p, type](Player& player) {
            GameObject* table = player.CreateObject("Table");
            p.handler = table->AddComponent<PunEventHandler>();
            p.converter = table->AddComponent<PunEventConverter>();
            p.data = table->AddComponent<VORN_GameDataManager>();
            p.data->SetGameType(type);
            p.game = table->AddComponent<FakeGame>();
            p.game->rounds = table->AddComponent<FakeRounds>();
            p.game->rounds->calls = &p.game->calls;
            p.converter->GameServer = p.game;
        });
        p.game->Init();
        // Must come before Connect and Pump, since Pump only reaches phones in the list. Moving
        // the pointer does not move the Phone, so `p` stays valid.
        phones.push_back(std::move(phone));
        EXPECT_TRUE(p.client->Connect("1", p.userId, {}, "id:" + p.userId));
        // The connection's answers are dispatched here, before the phone asks for a room.
        Pump();
        if (inRoom) {
            EXPECT_TRUE(p.client->JoinOrCreateRoom("t", {}));
            // Pumps the whole list, so the phones already in the room also handle the newcomer's
            // arrival.
            Pump();
            EXPECT_TRUE(p.client->InRoom());
        }
        return p;
    }

    // Every phone dispatches what the service queued for it, with its Player current.
    void Pump() {
        // One pass in join order. What a later phone's handlers send to an earlier one waits for
        // the next Pump.
        for (auto& p : phones) {
            PlayerScope scope(p->player());
            p->client->Dispatch();
        }
    }
    void ClearCalls() {
        for (auto& p : phones) p->game->calls.clear();
    }
};

}  // namespace rooms_test
