// A headless NiuNiu table fed what its peers send: bets, plays, closes, deck updates and relayed graph
// events with any seat numbers, amounts and card lists, and the master's round-state ranges with any
// of their values changed, between frames that run the round's steps and tweens. Nothing may fault,
// no stack may go below zero and no seat number may leave the table.
//
// Two phones share one in-process room: the master publishes its ranges once (the shape the fuzz
// bytes then bend), the other is the table under test and hears every input from the master or from
// itself. Each input gets a fresh room, so a crash replays from its input alone.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "account/VORN_GameLogManager.h"
#include "account/VORN_User.h"
#include "engine/NiuNiuBattleGame.h"
#include "engine/RoundRules.h"
#include "foundation/core/Loom.h"
#include "platform/core/Value.h"
#include "platform/realtime/Client.h"
#include "platform/realtime/Service.h"
#include "platform/runtime/GameObject.h"
#include "platform/runtime/Player.h"
#include "rooms/GameTableConfig.h"
#include "rooms/PunEventConverter.h"
#include "rooms/PunEventHandler.h"
#include "rooms/VORN_GameDataManager.h"
#include "rooms/VORN_Player.h"
#include "rooms/VORN_PlayerManager.h"
#include "rooms/VORN_RealtimeConnection.h"

namespace {

using platform::Array;
using platform::Table;
using platform::Value;

// The fuzz bytes read front to back; an exhausted input reads zeros.
class Bytes {
public:
    Bytes(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    bool Empty() const { return m_pos >= m_size; }
    uint8_t Byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }
    uint32_t U32() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v = (v << 8) | Byte();
        return v;
    }
    int64_t I64() { return static_cast<int64_t>((static_cast<uint64_t>(U32()) << 32) | U32()); }
    bool Bool() { return (Byte() & 1) != 0; }
    // lo..hi, both included.
    int32_t In(int32_t lo, int32_t hi) {
        const uint32_t span = static_cast<uint32_t>(static_cast<int64_t>(hi) - lo + 1);
        return static_cast<int32_t>(lo + static_cast<int64_t>(Byte() % span));
    }
    std::string Text(size_t maxLen) {
        std::string s;
        const size_t n = Byte() % (maxLen + 1);
        for (size_t i = 0; i < n && !Empty(); ++i) s.push_back(static_cast<char>(Byte()));
        return s;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
};

// A seat number: mostly one of the table's or its edges, sometimes any int.
int32_t SeatNo(Bytes& in) {
    return in.Byte() < 230 ? in.In(-1, 6) : static_cast<int32_t>(in.U32());
}

// A card wire value: mostly valid, sometimes just off the suits and ranks, a face-down card or a joker.
int32_t CardValue(Bytes& in) {
    switch (in.In(0, 9)) {
        case 0:
            return 0;
        case 1:
            return static_cast<int32_t>(in.U32());
        default:
            return in.In(0, 5) * 100 + in.In(1, 15);
    }
}

Value CardList(Bytes& in, int32_t maxCount) {
    Array a;
    const int32_t n = in.In(0, maxCount);
    for (int32_t i = 0; i < n; ++i) a.emplace_back(CardValue(in));
    return Value(std::move(a));
}

// An amount: small ones, the table's limits' neighbourhood, or any 64-bit value.
int64_t Amount(Bytes& in) {
    switch (in.In(0, 3)) {
        case 0:
            return in.In(-2, 10);
        case 1:
            return in.In(0, 255) * 100;
        default:
            return in.I64();
    }
}

// Any value of a wire type, shallow.
Value AnyValue(Bytes& in, int depth = 0) {
    switch (in.In(0, depth > 2 ? 6 : 8)) {
        case 0:
            return Value();
        case 1:
            return Value(in.Bool());
        case 2:
            return Value(static_cast<int32_t>(in.In(-3, 60)));
        case 3:
            return Value(in.I64());
        case 4:
            return Value(static_cast<float>(static_cast<int32_t>(in.U32())) / 256.0f);
        case 5:
            return Value(static_cast<double>(in.In(-2, 120)));
        case 6:
            return Value(in.Text(24));
        case 7: {
            Array a;
            const int32_t n = in.In(0, 6);
            for (int32_t i = 0; i < n; ++i) a.push_back(AnyValue(in, depth + 1));
            return Value(std::move(a));
        }
        default: {
            Table t;
            const int32_t n = in.In(0, 4);
            for (int32_t i = 0; i < n; ++i) t.Set(in.Text(3), AnyValue(in, depth + 1));
            return Value(std::move(t));
        }
    }
}

// The graph events a peer relays: the round's own, and any text.
std::string EventName(Bytes& in) {
    static const char* const kNames[] = {
        RoundRules::EV_MATCHED_TWO_PLAYERS,
        RoundRules::EV_CMD_NEW_GAME,
        RoundRules::EV_CMD_NEW_GAME_OK,
        RoundRules::EV_CMD_SHUFFLE_CARDS_OK,
        RoundRules::EV_CMD_DECIDE_DEALER_OK,
        RoundRules::EV_CMD_PLAYER_BET_OK,
        RoundRules::EV_DISPATCH_CARDS_OK,
        RoundRules::EV_PLAYER_SPLIT_CARDS_OK,
        RoundRules::EV_PLAYER_PLAY_CARDS_OK,
        RoundRules::EV_SHOW_CARDS_OK,
        RoundRules::EV_CMD_DECIDE_WINNERS_OK,
        RoundRules::EV_CMD_SHOW_WINNERS_OK,
        RoundRules::EV_SHOW_WINNERS_OK,
        RoundRules::EV_CMD_RECYCLE_CARDS_OK,
        RoundRules::EV_RECYCLE_CARDS_OK,
        RoundRules::EV_NO_PLAYER,
        RoundRules::EV_ONE_PLAYER,
        RoundRules::EV_FEW_PLAYERS,
    };
    constexpr int32_t n = static_cast<int32_t>(sizeof(kNames) / sizeof(kNames[0]));
    const int32_t i = in.In(0, n);
    return i < n ? kNames[i] : in.Text(24);
}

// A game event as the room delivers it: the payload's keys filled with fuzz values, now and then a
// key of the wrong type or a payload that is not a table at all.
Value GameEvent(Bytes& in, uint8_t code) {
    if (in.Byte() >= 250) return AnyValue(in);
    Table t;
    const auto maybe = [&](const char* key, Value v) {
        t.Set(key, in.Byte() < 245 ? std::move(v) : AnyValue(in));
    };
    switch (code) {
        case PunEventHandler::EvPlaceBet:
            maybe("s", Value(SeatNo(in)));
            maybe("b", Value(Amount(in)));
            maybe("u", Value(in.Bool() ? int64_t{1} : Amount(in)));
            if (in.Bool()) maybe("t", Value(in.In(-1, 3)));
            break;
        case PunEventHandler::EvPlayCard:
            maybe("s", Value(SeatNo(in)));
            maybe("hc", CardList(in, 7));
            maybe("c", CardList(in, 4));
            if (in.Bool()) maybe("c2", CardList(in, 4));
            break;
        case PunEventHandler::EvCloseCards:
            maybe("s", Value(SeatNo(in)));
            break;
        case PunEventHandler::EvUpdateDeckCards:
            maybe("c", CardList(in, 60));
            maybe("dc", Value(in.In(-2, 62)));
            break;
        case PunEventHandler::EvRelayStateMachineEvent:
            return in.Byte() < 245 ? Value(EventName(in)) : AnyValue(in);
        default:
            break;
    }
    return Value(std::move(t));
}

// A range the master published with some of its values replaced.
Value BentRange(Bytes& in, const Value& published) {
    const Table* t = published.AsTable();
    if (!t || in.Byte() >= 245) return AnyValue(in);
    Table bent = *t;
    const int32_t changes = in.In(0, 6);
    for (int32_t i = 0; i < changes && !bent.Empty(); ++i) {
        const auto& entry = bent.Entries()[static_cast<size_t>(in.In(0, 255)) % bent.Size()];
        const platform::Key key = entry.key;
        switch (in.In(0, 3)) {
            case 0:
                bent.Set(key, Value(SeatNo(in)));
                break;
            case 1:
                bent.Set(key, Value(static_cast<int32_t>(in.U32())));
                break;
            case 2:
                bent.Remove(key);
                break;
            default:
                bent.Set(key, AnyValue(in));
                break;
        }
    }
    return Value(std::move(bent));
}

GameTableConfig Niuniu() {
    GameTableConfig t;
    t.GameletType = GameletType::NIU_NIU;
    t.TableType = GAME_TABLE_TYPE::MULTIPLAYERS;
    t.MinBet = 100;
    t.MaxBet = 100000;
    t.MinBringInChips = 100;
    t.MaxBringInChips = 100000000;
    t.MinGamePlayerCount = 2;
    t.MaxGamePlayerCount = 4;
    t.TimeoutForBet = 15;
    t.TimeoutForPlayCard = 12;
    t.TimeoutForRecycleCards = 5;
    return t;
}

struct Phone {
    std::unique_ptr<platform::realtime::Client> client;
    std::unique_ptr<platform::Player> player;
    NiuNiuBattleGame* game = nullptr;
    VORN_PlayerManager* pm = nullptr;
    VORN_GameDataManager* data = nullptr;
    PunEventHandler* handler = nullptr;

    ~Phone() {
        if (!player) return;
        platform::PlayerScope scope(*player);
        player.reset();
    }
};

std::filesystem::path Root(const std::string& name) {
    static const std::filesystem::path base =
        std::filesystem::temp_directory_path() / ("vorn-fuzz-table-" + std::to_string(::getpid()));
    const std::filesystem::path root = base / name;
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root);
    return root;
}

std::unique_ptr<Phone> Join(const std::shared_ptr<platform::realtime::Service>& service,
                            const std::string& userId) {
    auto p = std::make_unique<Phone>();
    platform::PlayerOptions options;
    options.root = Root(userId);
    options.randomSeed = 1;
    p->player = std::make_unique<platform::Player>(options);
    platform::PlayerScope scope(*p->player);
    p->client = std::make_unique<platform::realtime::Client>(service);
    VORN_RealtimeConnection::Attach(p->client.get());
    Phone& ph = *p;
    p->player->LoadScene("fuzz", [&ph, &userId](platform::Player& player) {
        player.CreateObject("Loom")->AddComponent<Loom>();
        auto* user = player.CreateObject("User")->AddComponent<VORN_User>();
        user->UserId = userId;
        user->MemberId = "m" + userId;
        user->missionRecord.emplace();
        auto* logs = player.CreateObject("Logs")->AddComponent<VORN_GameLogManager>();
        platform::GameObject* t = player.CreateObject("Table");
        ph.handler = t->AddComponent<PunEventHandler>();
        auto* converter = t->AddComponent<PunEventConverter>();
        ph.data = t->AddComponent<VORN_GameDataManager>();
        ph.game = t->AddComponent<NiuNiuBattleGame>();
        converter->GameServer = ph.game;
        ph.pm = t->AddComponent<VORN_PlayerManager>();
        ph.pm->GameServer = ph.game;
        ph.game->playerManager = ph.pm;
        ph.game->GameLogManager = logs;
        ph.game->CurrentGameTable = Niuniu();
    });
    p->game->Init();
    p->game->IsSkipMonitor = true;
    if (!p->client->Connect("1", userId, {}, "id:" + userId)) std::abort();
    return p;
}

void Pump(std::vector<Phone*> phones) {
    for (int i = 0; i < 4; ++i)
        for (Phone* p : phones) {
            platform::PlayerScope scope(*p->player);
            p->client->Dispatch();
        }
}

// The stacks and seats the table may never show.
void CheckTable(Phone& p) {
    const int32_t seats = p.game->SeatCount();
    for (const auto& r : p.pm->InGamePlayers) {
        if (!r) continue;
        if (r->ChipAmount < 0) std::abort();
        if (r->SeatNo < 0 || r->SeatNo > seats) std::abort();
    }
    const int32_t dealer = p.game->DealerSeatNo();
    if (dealer != 0 && !p.game->IsValidSeatNo(dealer)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Bytes in(data, size);
    auto service = std::make_shared<platform::realtime::Service>([] {
        platform::realtime::ServiceOptions options;
        options.verifier = [](const std::string& token) -> std::optional<std::string> {
            if (token.rfind("id:", 0) != 0 || token.size() == 3) return std::nullopt;
            return token.substr(3);
        };
        return options;
    }());
    service->Advance(0);
    std::unique_ptr<Phone> master = Join(service, "u1");
    std::unique_ptr<Phone> table = Join(service, "u2");
    Pump({master.get(), table.get()});
    for (Phone* p : {master.get(), table.get()}) {
        platform::PlayerScope scope(*p->player);
        if (!p->client->JoinOrCreateRoom("t", {})) std::abort();
        Pump({master.get(), table.get()});
    }

    // The seated players both tables know: bots (the master's moves) and the table's own user.
    const int32_t seated = in.In(0, 4);
    for (Phone* p : {master.get(), table.get()}) {
        platform::PlayerScope scope(*p->player);
        p->game->EnterGameRoom();  // the round graph starts here
        p->data->SetGameId("20261228000000");
        p->data->SetGameRound(1);
        p->data->SetDealerSeatNo(1);
        for (int32_t s = 1; s <= seated; ++s) {
            auto r = std::make_shared<VORN_Player>();
            r->Id = s == 2 ? "u2" : "b" + std::to_string(s);
            r->SeatNo = s;
            r->IsNpc = s != 2;
            r->IsPlaying = true;
            r->BringInChipAmount = 100000;
            r->ChipAmount = 100000;
            r->GameServer = p->game;
            p->pm->InGamePlayers.push_back(r);
        }
    }

    // What the master publishes: the shape of every range the table reads.
    std::vector<std::pair<std::string, Value>> ranges;
    {
        platform::PlayerScope scope(*master->player);
        for (SyncDataRange r : {SyncDataRange::FLAGS, SyncDataRange::CARD, SyncDataRange::FSM_STATE})
            master->data->SyncGameData("fuzz", r);
        Pump({master.get(), table.get()});
        if (auto room = master->client->CurrentRoom())
            for (const auto& e : room->CustomProperties())
                if (const std::string* key = e.key.AsString()) ranges.emplace_back(*key, e.value);
    }
    const int32_t masterActor = master->client->LocalActorNumber();
    const int32_t ownActor = table->client->LocalActorNumber();

    static const uint8_t kCodes[] = {PunEventHandler::EvPlaceBet, PunEventHandler::EvPlayCard,
                                     PunEventHandler::EvCloseCards, PunEventHandler::EvUpdateDeckCards,
                                     PunEventHandler::EvRelayStateMachineEvent};
    // FUZZ_TABLE_TRACE=1: each step's state on stderr, to see where an input leads.
    static const bool trace = std::getenv("FUZZ_TABLE_TRACE") != nullptr;
    for (int step = 0; step < 64 && !in.Empty(); ++step) {
        platform::PlayerScope scope(*table->player);
        switch (in.In(0, 5)) {
            case 0:
            case 1:
            case 2: {
                const uint8_t code = kCodes[in.In(0, sizeof(kCodes) - 1)];
                const Value event = GameEvent(in, code);
                table->handler->ProcessOnEvent(code, event, in.Byte() < 200 ? masterActor : ownActor);
                break;
            }
            case 3: {
                if (ranges.empty()) break;
                const auto& [key, value] = ranges[in.In(0, 255) % ranges.size()];
                Table changed;
                changed.Set(key, BentRange(in, value));
                table->data->OnRoomPropertiesUpdate(changed, masterActor);
                break;
            }
            default: {
                // Frames: the graph's steps, the time-outs and the tweens run.
                const int32_t frames = in.In(1, 40);
                for (int32_t f = 0; f < frames; ++f) table->player->Step(0.25f);
                break;
            }
        }
        CheckTable(*table);
        if (trace) {
            std::string seats;
            for (const auto& r : table->pm->InGamePlayers)
                if (r) seats += " " + std::to_string(r->SeatNo) + ":" + std::to_string(r->ChipAmount);
            std::fprintf(stderr, "step %d: %s, round %s, dealer %d, seats%s\n", step,
                         table->game->ActiveStateName().c_str(), table->game->GameRoundId().c_str(),
                         table->game->DealerSeatNo(), seats.c_str());
        }
    }
    table.reset();
    master.reset();
    return 0;
}
